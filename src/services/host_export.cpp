#include "services/host_export.h"

#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>

#include "common/ids.h"
#include "common/json_fields.h"

namespace kelvor::services {
namespace {

using ojson = nlohmann::ordered_json;

void putIfSet(ojson& j, const char* key, const std::string& v) {
  if (!v.empty()) j[key] = v;
}

ojson exportEntry(const host::Host& h, bool includeSecrets) {
  ojson j = ojson::object();
  j["exported_id"] = h.id;
  j["name"] = h.name;
  j["host"] = h.host;
  j["port"] = h.port;
  j["username"] = h.username;
  j["auth_type"] = h.authType;
  if (includeSecrets) putIfSet(j, "password", h.password);
  putIfSet(j, "key_file", h.keyFile);
  if (includeSecrets) putIfSet(j, "key_passphrase", h.keyPassphrase);
  putIfSet(j, "cert_file", h.certFile);
  putIfSet(j, "jump_host_exported_id", h.jumpHostId);
  putIfSet(j, "color", h.color);
  putIfSet(j, "group", h.group);
  j["favorite"] = h.favorite;
  j["sort_order"] = h.sortOrder;
  return j;
}


// One entry as written in the file.
struct Entry {
  std::string exportedId;
  std::string jumpExportedId;
  host::HostConfig cfg;
};

Error invalid(const std::string& why) { return Error{"invalid export file: " + why}; }

}  // namespace

Result<std::string> buildExportFile(const std::vector<host::Host>& hosts, const std::vector<std::string>& ids,
                                    bool includeSecrets, const Timestamp& now) {
  std::unordered_set<std::string> wanted(ids.begin(), ids.end());
  ojson list = ojson::array();
  for (const auto& h : hosts) {
    if (h.authType == host::kAuthLocal) continue;
    if (!wanted.empty() && !wanted.count(h.id)) continue;
    list.push_back(exportEntry(h, includeSecrets));
  }
  if (list.empty()) return Error{"no hosts selected for export"};
  ojson file = ojson::object();
  file["version"] = kExportVersion;
  file["exported_at"] = formatRfc3339(now);
  file["hosts"] = std::move(list);
  // Invalid UTF-8 in a stored name becomes U+FFFD rather than failing the export.
  return file.dump(2, ' ', false, ojson::error_handler_t::replace);
}

Result<std::vector<host::HostConfig>> parseExportFile(const std::string& text) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    // Not only syntax: a number too large for a double ("1e4800") fails as out of range.
    return invalid(e.what());
  }
  if (!doc.is_object()) return invalid("top-level value is not an object");

  int64_t version = 0;
  JsonFields top(doc);
  top.integer("version", version);
  if (!top.error().empty()) return invalid(top.error());

  std::vector<Entry> entries;
  auto hostsIt = doc.find("hosts");
  if (hostsIt != doc.end() && !hostsIt->is_null()) {
    if (!hostsIt->is_array()) return invalid("hosts is not an array");
    entries.reserve(hostsIt->size());
    for (size_t i = 0; i < hostsIt->size(); i++) {
      const nlohmann::json& item = (*hostsIt)[i];
      if (!item.is_object()) return invalid("host " + std::to_string(i) + " is not an object");
      Entry e;
      JsonFields in(item);
      in.text("exported_id", e.exportedId);
      in.text("name", e.cfg.name);
      in.text("host", e.cfg.host);
      in.integer("port", e.cfg.port);
      in.text("username", e.cfg.username);
      in.text("auth_type", e.cfg.authType);
      in.text("password", e.cfg.password);
      in.text("key_file", e.cfg.keyFile);
      in.text("key_passphrase", e.cfg.keyPassphrase);
      in.text("cert_file", e.cfg.certFile);
      in.text("jump_host_exported_id", e.jumpExportedId);
      in.text("color", e.cfg.color);
      in.text("group", e.cfg.group);
      in.boolean("favorite", e.cfg.favorite);
      in.integer("sort_order", e.cfg.sortOrder);
      if (!in.error().empty()) return invalid("host " + std::to_string(i) + ": " + in.error());
      entries.push_back(std::move(e));
    }
  }
  if (version != kExportVersion) return Error{"unsupported export version " + std::to_string(version)};

  // Every entry gets its own fresh id, so entries that share an exported id (or
  // have none, as in a file written by hand) are all kept. Jump hosts are found
  // through the exported ids; a repeated one names the last entry that has it.
  std::unordered_map<std::string, std::string> newIds;
  newIds.reserve(entries.size());
  for (auto& e : entries) {
    e.cfg.id = newUUID();
    newIds[e.exportedId] = e.cfg.id;
  }

  std::vector<host::HostConfig> out;
  out.reserve(entries.size());
  for (auto& e : entries) {
    if (!e.jumpExportedId.empty()) {
      auto it = newIds.find(e.jumpExportedId);
      if (it != newIds.end()) e.cfg.jumpHostId = it->second;
    }
    out.push_back(std::move(e.cfg));
  }
  return out;
}

}  // namespace kelvor::services
