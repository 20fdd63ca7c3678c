// ImportSSHConfig: the hosts of the user's ~/.ssh/config become stored hosts.
#include <pwd.h>
#include <unistd.h>

#include "app/app.h"
#include "app/bind_util.h"
#include "common/log.h"
#include "common/paths.h"
#include "host/ssh_config.h"

namespace kelvor::app {

using bridge::json;

namespace {

// Who ssh logs in as when a block names no User.
std::string loginName() {
  // Goes by the effective user's account entry first and turns to the environment only when there
  // is none. The name is copied into the returned string, as getpwuid's result may be overwritten
  // by a later call.
  if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) return pw->pw_name;
  const char* v = std::getenv("USER");
  return v ? v : "";
}

// Gives "file:line: what: reason", or just "what: reason" for a note that belongs to no file.
std::string noteText(const host::SSHConfigNote& n) {
  std::string where = n.file.empty() ? "" : n.file + ":" + std::to_string(n.line) + ": ";
  return where + n.what + ": " + n.reason;
}

}  // namespace

Result<json> App::importSSHConfig() {
  const std::string home = userHomeDir();
  const std::string path = home + "/.ssh/config";
  auto files = host::readIncludedFiles(path);
  if (files.empty()) return wrapError("read ssh config", "no readable file at " + path);
  // The first entry is the config itself. The reader is passed along so that the parser can fetch
  // included files the same way.
  auto cfg = host::parseSSHConfig(files.front().text, path, home, host::readIncludedFiles);
  auto existing = hosts_->list();
  if (!existing) return std::move(existing).takeError();
  auto plan = host::planSSHConfigImport(cfg, existing.value(), loginName());

  json skipped = json::array();
  for (const auto& n : cfg.notes) skipped.push_back(noteText(n));
  for (const auto& n : plan.skipped) skipped.push_back(noteText(n));

  // Hosts first, then the jump links between them, once every id is known.
  std::vector<std::string> ids(plan.hosts.size());
  int64_t imported = 0;
  for (size_t i = 0; i < plan.hosts.size(); ++i) {
    auto& item = plan.hosts[i];
    item.host.jumpHostId = item.jumpHostId;
    auto id = hosts_->save(item.host);
    if (!id) {
      skipped.push_back(item.host.name + ": " + id.error());
      // One host that fails is reported and the rest still go in.
      continue;
    }
    ids[i] = id.value();
    // The second save must carry the new id to refer to the host just stored.
    item.host.id = id.value();
    imported++;
  }
  for (size_t i = 0; i < plan.hosts.size(); ++i) {
    auto& item = plan.hosts[i];
    // jumpItem is an index into plan.hosts. If host 0 jumps through host 2, ids[2] is still empty
    // while host 0 is first saved, hence this second pass. The link is left out when either end
    // was not saved.
    if (ids[i].empty() || !item.jumpItem || ids[*item.jumpItem].empty()) continue;
    item.host.jumpHostId = ids[*item.jumpItem];
    // A failure here is only logged: the host itself is stored and stays counted as imported.
    if (auto st = hosts_->save(item.host); !st) logLine("app", "ImportSSHConfig: jump host of " + item.host.name + ": " + st.error());
  }
  if (imported > 0) events_.emit("hosts:imported", json::array({imported}));
  return json{{"imported", imported}, {"skipped", skipped}};
}

void App::bindSSHConfig(bridge::Bridge& b) {
  bridge::Binder(b).bind("ImportSSHConfig", this, &App::importSSHConfig);
}

}  // namespace kelvor::app
