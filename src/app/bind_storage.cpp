// Bound methods over the stored hosts, settings and snippets.
#include "app/app.h"
#include "app/bind_util.h"

namespace kelvor::app {

using bridge::json;

namespace {

// True for "" and for whitespace alone, since both give npos; " a" is not blank.
bool isBlank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

void App::bindStorage(bridge::Bridge& b) {
  bridge::Binder on(b);
  on.bind("SaveHost", [this](const host::HostConfig& cfg) -> Result<std::string> {
    // A record without these could be neither told apart nor dialled.
    if (isBlank(cfg.name)) return Error{"a host needs a name"};
    if (isBlank(cfg.host)) return Error{"a host needs an address"};
    // Saved as it came: the tests above trim nothing, so a name like " web " keeps its spaces.
    return hosts_->save(cfg);
  });
  on.bind("ListHosts", [this] { return hosts_->list(); });
  on.bind("GetHost", [this](const std::string& id) { return hosts_->get(id); });
  on.bind("DeleteHost", this, &App::deleteHost);

  on.bind("GetSetting", [this](const std::string& key) { return settings_->get(key); });
  on.bind("SetSetting", [this](const std::string& key, const std::string& value) { return settings_->set(key, value); });
  on.bind("GetAllSettings", [this] {
    // Starts as an object so that a store without settings answers {} and not null.
    json out = json::object();
    for (auto& [k, v] : settings_->getAll()) out[k] = v;
    return out;
  });

  on.bind("SaveSnippet", [this](const snippets::Snippet& sn) -> Result<std::string> {
    auto id = snippets_->save(sn);
    // Emitted only once the save has succeeded, so a failed one announces no change; the caller
    // gets the id or the error either way.
    if (id) events_.emit("snippets:changed");
    return id;
  });
  on.bind("ListSnippets", [this] { return snippets_->list(); });
  on.bind("DeleteSnippet", [this](const std::string& id) -> Status {
    auto st = snippets_->remove(id);
    // As for saving: a failed removal emits nothing and its status goes back to the caller.
    if (st) events_.emit("snippets:changed");
    return st;
  });
}

}  // namespace kelvor::app
