// Commands run on a connected server: the runner, archives and tmux.
#include "app/app.h"
#include "app/bind_util.h"
#include "ssh/shell_quote.h"
#include "tmux/commands.h"

namespace kelvor::app {

using bridge::Args;
using bridge::json;

Result<std::string> App::sftpRunCmd(const std::string& hostId, const std::string& command) {
  auto s = findSession(hostId);
  if (!s) return Error{"not connected to host " + hostId};
  if (!s->client) return Error{"the local connection has no SSH session"};
  auto r = s->client->run(command);
  if (!r) {
    // The SSH layer says what it could not open; the context is given once.
    std::string_view cause = r.error();
    constexpr std::string_view kSaid = "failed to open SSH session: ";
    if (cause.substr(0, kSaid.size()) == kSaid) cause.remove_prefix(kSaid.size());
    return wrapError("could not open SSH session", cause);
  }
  const ssh::RunResult& res = r.value();
  if (res.exitStatus != 0) return Error{"command failed: " + commandFailure(res) + " — " + res.output};
  return res.output;
}

Result<std::string> App::tmuxAttach(const std::string& hostId, const std::string& name, int cols, int rows) {
  if (Status ok = tmux::checkSessionName(name); !ok) return std::move(ok).takeError();
  auto s = findSession(hostId);
  if (!s) return Error{"not connected to host " + hostId};
  return openRemoteTerminal(*s, hostId, cols, rows, tmux::attachCommand(name));
}

namespace {

// A path for an archive tool: one typed as "-x" would be read as an option.
std::string archivePath(const std::string& path) {
  return ssh::shellQuote(!path.empty() && path[0] == '-' ? "./" + path : path);
}

// A bound method that runs one command built from string arguments 1..n and
// answers nothing: the output of a successful command is dropped.
using Builder = std::function<Result<std::string>(const Args&)>;

// The names a tmux method passes on, checked before any command is built.
Status checkNames(std::initializer_list<std::string_view> fresh, std::initializer_list<std::string_view> existing) {
  for (std::string_view n : fresh) {
    if (Status st = tmux::checkSessionName(n); !st) return st;
  }
  for (std::string_view n : existing) {
    if (Status st = tmux::checkSessionTarget(n); !st) return st;
  }
  return {};
}

}  // namespace

void App::bindRemoteCommands(bridge::Bridge& b) {
  auto runOnly = [this](Builder build) {
    return [this, build](const Args& a) -> Result<json> {
      auto host = a.string(0);
      if (!host) return std::move(host).takeError();
      auto cmd = build(a);
      if (!cmd) return std::move(cmd).takeError();
      auto out = sftpRunCmd(host.value(), cmd.value());
      if (!out) return std::move(out).takeError();
      return json(nullptr);
    };
  };
  auto strings = [](const Args& a, size_t from, size_t n) -> Result<std::vector<std::string>> {
    std::vector<std::string> out;
    for (size_t i = from; i < from + n; i++) {
      auto s = a.path(i);
      if (!s) return std::move(s).takeError();
      out.push_back(s.value());
    }
    return out;
  };

  b.bind("SFTPZip", runOnly([strings](const Args& a) -> Result<std::string> {
           auto v = strings(a, 1, 2);
           if (!v) return std::move(v).takeError();
           return "zip -r " + archivePath(v.value()[1]) + " " + archivePath(v.value()[0]);
         }));
  b.bind("SFTPGzip", runOnly([strings](const Args& a) -> Result<std::string> {
           auto v = strings(a, 1, 1);
           if (!v) return std::move(v).takeError();
           return "gzip " + archivePath(v.value()[0]);
         }));
  b.bind("SFTPUnzip", runOnly([strings](const Args& a) -> Result<std::string> {
           auto v = strings(a, 1, 2);
           if (!v) return std::move(v).takeError();
           auto overwrite = a.boolean(3);
           if (!overwrite) return std::move(overwrite).takeError();
           std::string dest = v.value()[1].empty() ? ssh::remoteDirOf(v.value()[0]) : v.value()[1];
           return std::string("unzip ") + (overwrite.value() ? "-o" : "-n") + " " + archivePath(v.value()[0]) +
                  " -d " + archivePath(dest);
         }));
  b.bind("SFTPGunzip", runOnly([strings](const Args& a) -> Result<std::string> {
           auto v = strings(a, 1, 1);
           if (!v) return std::move(v).takeError();
           auto keep = a.boolean(2);
           if (!keep) return std::move(keep).takeError();
           return std::string("gunzip ") + (keep.value() ? "-k " : "") + archivePath(v.value()[0]);
         }));
  b.bind("SFTPUntar", runOnly([strings](const Args& a) -> Result<std::string> {
           auto v = strings(a, 1, 2);
           if (!v) return std::move(v).takeError();
           auto overwrite = a.boolean(3);
           if (!overwrite) return std::move(overwrite).takeError();
           std::string dest = v.value()[1].empty() ? ssh::remoteDirOf(v.value()[0]) : v.value()[1];
           return "tar -xzf " + archivePath(v.value()[0]) + " -C " + archivePath(dest) +
                  (overwrite.value() ? "" : " --keep-old-files");
         }));

  b.bind("TmuxNewSession", runOnly([strings](const Args& a) -> Result<std::string> {
           auto v = strings(a, 1, 1);
           if (!v) return std::move(v).takeError();
           if (Status st = checkNames({v.value()[0]}, {}); !st) return std::move(st).takeError();
           return tmux::newSessionCommand(v.value()[0]);
         }));
  b.bind("TmuxKillSession", runOnly([strings](const Args& a) -> Result<std::string> {
           auto v = strings(a, 1, 1);
           if (!v) return std::move(v).takeError();
           if (Status st = checkNames({}, {v.value()[0]}); !st) return std::move(st).takeError();
           return tmux::killCommand(v.value()[0]);
         }));
  b.bind("TmuxRenameSession", runOnly([strings](const Args& a) -> Result<std::string> {
           auto v = strings(a, 1, 2);
           if (!v) return std::move(v).takeError();
           if (Status st = checkNames({v.value()[1]}, {v.value()[0]}); !st) return std::move(st).takeError();
           return tmux::renameCommand(v.value()[0], v.value()[1]);
         }));
  b.bind("TmuxSplitWindow", runOnly([strings](const Args& a) -> Result<std::string> {
           auto v = strings(a, 1, 1);
           if (!v) return std::move(v).takeError();
           // "session:window.pane": the session part is checked as a name.
           const std::string& target = v.value()[0];
           std::string_view session = std::string_view(target).substr(0, target.find(':'));
           if (Status st = checkNames({}, {session}); !st) return std::move(st).takeError();
           // The window and pane part may hold ":" and ".", but no format and no control character.
           for (unsigned char c : target) {
             if (c == '#' || c < 0x20 || c == 0x7f) return Error{"invalid tmux target " + json(target).dump()};
           }
           return tmux::splitWindowCommand(target);
         }));

  // Commands whose output is the answer.
  auto query = [this](std::function<Result<std::string>(const Args&)> build,
                      std::function<json(const std::string&)> parse) {
    return [this, build, parse](const Args& a) -> Result<json> {
      auto host = a.string(0);
      if (!host) return std::move(host).takeError();
      auto cmd = build(a);
      if (!cmd) return std::move(cmd).takeError();
      auto out = sftpRunCmd(host.value(), cmd.value());
      if (!out) return std::move(out).takeError();
      return parse(out.value());
    };
  };
  b.bind("TmuxAvailable",
         query([](const Args&) -> Result<std::string> { return std::string(tmux::kAvailabilityCommand); },
               [](const std::string& out) { return json(tmux::parseAvailable(out)); }));
  b.bind("TmuxListSessions",
         query([](const Args&) -> Result<std::string> { return std::string(tmux::kListSessionsCommand); },
               [](const std::string& out) { return tmux::toJson(tmux::parseSessions(out)); }));
  b.bind("TmuxGetActiveWindow", query(
                                    [strings](const Args& a) -> Result<std::string> {
                                      auto v = strings(a, 1, 1);
                                      if (!v) return std::move(v).takeError();
                                      if (Status st = checkNames({}, {v.value()[0]}); !st) {
                                        return std::move(st).takeError();
                                      }
                                      return tmux::activeWindowCommand(v.value()[0]);
                                    },
                                    [](const std::string& out) { return tmux::toJson(tmux::parseActiveWindow(out)); }));
  b.bind("TmuxAttachSession", [this](const Args& a) -> Result<json> {
    auto host = a.string(0);
    if (!host) return std::move(host).takeError();
    auto name = a.path(1);
    if (!name) return std::move(name).takeError();
    auto cols = a.integer(2);
    if (!cols) return std::move(cols).takeError();
    auto rows = a.integer(3);
    if (!rows) return std::move(rows).takeError();
    auto id = tmuxAttach(host.value(), name.value(), static_cast<int>(cols.value()), static_cast<int>(rows.value()));
    if (!id) return std::move(id).takeError();
    return json(id.value());
  });
}

}  // namespace kelvor::app
