// Bound methods over the stored hosts, settings and snippets.
#include "app/app.h"
#include "app/bind_util.h"

namespace kelvor::app {

using bridge::Args;
using bridge::json;

namespace {

bool isBlank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

template <class T>
Result<json> jsonList(const Result<std::vector<T>>& r) {
  if (!r) return Error{r.error()};
  json out = json::array();
  for (const auto& item : r.value()) out.push_back(toJson(item));
  return out;
}

}  // namespace

void App::bindStorage(bridge::Bridge& b) {
  b.bind("SaveHost", [this](const Args& a) -> Result<json> {
    auto obj = a.object(0);
    if (!obj) return std::move(obj).takeError();
    auto cfg = host::hostConfigFromJson(obj.value());
    if (!cfg) return a.argError(0, cfg.error());
    // A record without these could be neither told apart nor dialled.
    if (isBlank(cfg.value().name)) return Error{"a host needs a name"};
    if (isBlank(cfg.value().host)) return Error{"a host needs an address"};
    auto id = hosts_->save(cfg.value());
    if (!id) return std::move(id).takeError();
    return json(id.value());
  });
  b.bind("ListHosts", [this](const Args&) -> Result<json> { return jsonList(hosts_->list()); });
  b.bind("GetHost", [this](const Args& a) -> Result<json> {
    auto id = a.string(0);
    if (!id) return std::move(id).takeError();
    auto h = hosts_->get(id.value());
    if (!h) return std::move(h).takeError();
    return host::toJson(h.value());
  });
  b.bind("DeleteHost", [this](const Args& a) -> Result<json> {
    auto id = a.string(0);
    if (!id) return std::move(id).takeError();
    return noResult(deleteHost(id.value()));
  });

  b.bind("GetSetting", [this](const Args& a) -> Result<json> {
    auto key = a.string(0);
    if (!key) return std::move(key).takeError();
    return json(settings_->get(key.value()));
  });
  b.bind("SetSetting", [this](const Args& a) -> Result<json> {
    auto key = a.string(0);
    if (!key) return std::move(key).takeError();
    auto value = a.string(1);
    if (!value) return std::move(value).takeError();
    return noResult(settings_->set(key.value(), value.value()));
  });
  b.bind("GetAllSettings", [this](const Args&) -> Result<json> {
    json out = json::object();
    for (auto& [k, v] : settings_->getAll()) out[k] = v;
    return out;
  });

  b.bind("SaveSnippet", [this](const Args& a) -> Result<json> {
    auto obj = a.object(0);
    if (!obj) return std::move(obj).takeError();
    auto sn = snippets::snippetFromJson(obj.value());
    if (!sn) return a.argError(0, sn.error());
    auto id = snippets_->save(sn.value());
    if (!id) return std::move(id).takeError();
    events_.emit("snippets:changed");
    return json(id.value());
  });
  b.bind("ListSnippets", [this](const Args&) -> Result<json> { return jsonList(snippets_->list()); });
  b.bind("DeleteSnippet", [this](const Args& a) -> Result<json> {
    auto id = a.string(0);
    if (!id) return std::move(id).takeError();
    auto st = snippets_->remove(id.value());
    if (!st) return std::move(st).takeError();
    events_.emit("snippets:changed");
    return json(nullptr);
  });
}

}  // namespace kelvor::app
