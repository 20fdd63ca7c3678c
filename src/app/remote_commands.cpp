// Commands run on a connected server: the runner, archives and tmux.
#include "app/app.h"
#include "app/bind_util.h"
#include "ssh/shell_quote.h"
#include "tmux/commands.h"

namespace kelvor::app {

using bridge::json;

// Runs one command to its end and answers its output. A missing session, a session without a
// client, a failure to run and a nonzero exit status all come back as errors, so a caller that
// gets a value knows the command exited with 0.
Result<std::string> App::sftpRunCmd(const std::string& hostId, const std::string& command) {
  auto s = findSession(hostId);
  if (!s) return Error{"not connected to host " + hostId};
  if (!s->client) return Error{"the local connection has no SSH session"};
  auto r = s->client->run(command);
  if (!r) {
    // The SSH layer says what it could not open; the context is given once.
    std::string_view cause = r.error();
    constexpr std::string_view kSaid = "failed to open SSH session: ";
    // Drops the SSH layer's own opening words so they don't appear twice: "failed to open SSH
    // session: timed out" leaves "timed out" to be wrapped. The view points into r, which lives
    // until the return.
    if (cause.substr(0, kSaid.size()) == kSaid) cause.remove_prefix(kSaid.size());
    return wrapError("could not open SSH session", cause);
  }
  const ssh::RunResult& res = r.value();
  // The output goes into the error too, as it may be the only place the tool says what went wrong.
  if (res.exitStatus != 0) return Error{"command failed: " + commandFailure(res) + " — " + res.output};
  return res.output;
}

// The name is checked before the session is looked up, so a bad one is refused even when the host
// is not connected, and attachCommand only sees names that passed.
Result<std::string> App::tmuxAttach(const std::string& hostId, const std::string& name, int cols, int rows) {
  if (Status ok = tmux::checkSessionName(name); !ok) return std::move(ok).takeError();
  auto s = findSession(hostId);
  if (!s) return Error{"not connected to host " + hostId};
  return openRemoteTerminal(*s, hostId, cols, rows, tmux::attachCommand(name));
}

namespace {

// A path for an archive tool: one typed as "-x" would be read as an option.
std::string archivePath(const std::string& path) {
  // Quoting alone would not help, since the shell removes the quotes before the tool reads its
  // arguments. "-x.zip" becomes "./-x.zip", the same file. The prefix is added before quoting so
  // that both form one argument.
  return ssh::shellQuote(!path.empty() && path[0] == '-' ? "./" + path : path);
}

// A bound method (host id, P...) that builds one command from P... and runs
// it on the host with Run (output → answer).
template <class Build, class Run, class Ps = bridge::ParamsOf<Build>>
struct OnHost;
// Unpacks the builder's parameter list so that operator() has a concrete signature: a builder
// taking (Path, bool) gives a method taking (host, Path, bool).
template <class Build, class Run, class... P>
struct OnHost<Build, Run, bridge::ParamList<P...>> {
  Build build;
  Run run;
  Result<json> operator()(const std::string& host, P... p) const {
    // A builder that refuses its arguments ends the call here, and nothing is sent to the host.
    Result<std::string> cmd = build(std::move(p)...);
    if (!cmd) return std::move(cmd).takeError();
    return run(host, cmd.value());
  }
};

// The names a tmux method passes on, checked before any command is built.
Status checkNames(std::initializer_list<std::string_view> fresh, std::initializer_list<std::string_view> existing) {
  // The first name that fails decides the error, and new names come before existing ones. An empty
  // list passes.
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
  using bridge::Path;
  bridge::Binder on(b);
  // Commands whose output is the answer, read by parse.
  auto query = [this](auto build, auto parse) {
    // Holds this, so the bound methods must not be called once the App is gone. parse only sees
    // the output of a command that succeeded; errors pass by it unchanged.
    auto run = [this, parse](const std::string& host, const std::string& cmd) -> Result<json> {
      auto out = sftpRunCmd(host, cmd);
      if (!out) return std::move(out).takeError();
      return parse(out.value());
    };
    return OnHost<decltype(build), decltype(run)>{std::move(build), std::move(run)};
  };
  // Commands whose output, once they succeed, is dropped.
  auto runOnly = [query](auto build) {
    // The answer is null on success, while a nonzero exit still reaches the page as an error
    // through sftpRunCmd.
    return query(std::move(build), [](const std::string&) { return json(nullptr); });
  };

  // The method takes source then destination, but zip wants the archive first, so the two are
  // swapped here.
  on.bind("SFTPZip", runOnly([](const Path& src, const Path& dest) -> Result<std::string> {
            return "zip -r " + archivePath(dest) + " " + archivePath(src);
          }));
  on.bind("SFTPGzip", runOnly([](const Path& path) -> Result<std::string> { return "gzip " + archivePath(path); }));
  // One of -o (replace) and -n (skip existing files) is given each time, because without them
  // unzip asks about each clash and nobody is there to answer.
  on.bind("SFTPUnzip", runOnly([](const Path& archive, const Path& destDir, bool overwrite) -> Result<std::string> {
            // An empty destination falls back to the archive's own directory, so -d is passed in
            // either case.
            std::string dest = destDir.value.empty() ? ssh::remoteDirOf(archive.value) : destDir.value;
            return std::string("unzip ") + (overwrite ? "-o" : "-n") + " " + archivePath(archive) + " -d " +
                   archivePath(dest);
          }));
  // gunzip removes the compressed file once it is unpacked, unless -k is given.
  on.bind("SFTPGunzip", runOnly([](const Path& path, bool keep) -> Result<std::string> {
            return std::string("gunzip ") + (keep ? "-k " : "") + archivePath(path);
          }));
  // Reads gzip-compressed archives only through -z. As with SFTPUnzip, an empty destination means
  // the archive's directory; -C makes tar change there before it extracts.
  on.bind("SFTPUntar", runOnly([](const Path& archive, const Path& destDir, bool overwrite) -> Result<std::string> {
            std::string dest = destDir.value.empty() ? ssh::remoteDirOf(archive.value) : destDir.value;
            return "tar -xzf " + archivePath(archive) + " -C " + archivePath(dest) +
                   (overwrite ? "" : " --keep-old-files");
          }));

  on.bind("TmuxNewSession", runOnly([](const Path& name) -> Result<std::string> {
            if (Status st = checkNames({name.value}, {}); !st) return std::move(st).takeError();
            return tmux::newSessionCommand(name.value);
          }));
  on.bind("TmuxKillSession", runOnly([](const Path& name) -> Result<std::string> {
            if (Status st = checkNames({}, {name.value}); !st) return std::move(st).takeError();
            return tmux::killCommand(name.value);
          }));
  // The two names go through different checks: the new one must be fit for creating a session, the
  // old one only for naming an existing session.
  on.bind("TmuxRenameSession", runOnly([](const Path& from, const Path& to) -> Result<std::string> {
            if (Status st = checkNames({to.value}, {from.value}); !st) return std::move(st).takeError();
            return tmux::renameCommand(from.value, to.value);
          }));
  on.bind("TmuxSplitWindow", runOnly([](const Path& targetArg) -> Result<std::string> {
            // "session:window.pane": the session part is checked as a name.
            const std::string& target = targetArg.value;
            // "work:1.0" gives "work". Without a colon find returns npos and substr takes the
            // whole target, so a bare session name is checked in full.
            std::string_view session = std::string_view(target).substr(0, target.find(':'));
            if (Status st = checkNames({}, {session}); !st) return std::move(st).takeError();
            // The window and pane part may hold ":" and ".", but no format and no control character.
            for (unsigned char c : target) {
              // c is unsigned so that bytes of non-ASCII names pass: 0xC3 is 195 here, but as a
              // signed char it would be negative and count as below 0x20. The target is dumped as
              // JSON so that control characters show up escaped in the message.
              if (c == '#' || c < 0x20 || c == 0x7f) return Error{"invalid tmux target " + json(target).dump()};
            }
            return tmux::splitWindowCommand(target);
          }));

  // The command is fixed, so the builder takes no parameters and the method needs only the host
  // id.
  on.bind("TmuxAvailable", query([]() -> Result<std::string> { return std::string(tmux::kAvailabilityCommand); },
                                 [](const std::string& out) { return json(tmux::parseAvailable(out)); }));
  on.bind("TmuxListSessions",
          query([]() -> Result<std::string> { return std::string(tmux::kListSessionsCommand); },
                [](const std::string& out) { return tmux::toJson(tmux::parseSessions(out)); }));
  on.bind("TmuxGetActiveWindow", query(
                                     [](const Path& name) -> Result<std::string> {
                                       if (Status st = checkNames({}, {name.value}); !st) return std::move(st).takeError();
                                       return tmux::activeWindowCommand(name.value);
                                     },
                                     [](const std::string& out) { return tmux::toJson(tmux::parseActiveWindow(out)); }));
  // Bound without query, since attaching opens a terminal that stays open instead of running a
  // command to its end and reading its output.
  on.bind("TmuxAttachSession", [this](const std::string& host, const Path& name, int cols, int rows) {
    return tmuxAttach(host, name, cols, rows);
  });
}

}  // namespace kelvor::app
