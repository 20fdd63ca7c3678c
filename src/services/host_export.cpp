#include "services/host_export.h"

#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "common/ids.h"
#include "common/json_fields.h"
#include "host/fields.h"

namespace kelvor::services {
namespace {

using ojson = nlohmann::ordered_json;

// The file's keys for the host's fields, in table order.
ojson exportEntry(const host::Host& h, bool includeSecrets) {
  ojson j = ojson::object();
  for (const auto& f : host::kHostFields) {
    if (!f.exportKey || (f.secret && !includeSecrets)) continue;
    host::writeField(j, f.exportKey, f.exportOmit, f, h);
  }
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
      for (const auto& f : host::kHostFields) {
        if (f.exportKey) host::readField(in, f.exportKey, f, e.cfg);
      }
      if (!in.error().empty()) return invalid("host " + std::to_string(i) + ": " + in.error());
      // The file's own ids only link its entries; the hosts get new ones.
      e.exportedId = std::exchange(e.cfg.id, {});
      e.jumpExportedId = std::exchange(e.cfg.jumpHostId, {});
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
