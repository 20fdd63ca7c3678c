/*
 * Turns host and forward records into JSON and back, with one field table per record type driving
 * both directions; the timestamps are only written.
 */
#include "host/types.h"

#include "host/fields.h"

namespace kelvor::host {

using ojson = nlohmann::ordered_json;

ojson toJson(const HostConfig& h) { return fieldsToJson(kHostFields, h); }

ojson toJson(const Host& h) {
  // Without the cast this overload would pick itself and recurse forever.
  ojson j = toJson(static_cast<const HostConfig&>(h));
  j["created_at"] = formatRfc3339(h.createdAt);
  j["updated_at"] = formatRfc3339(h.updatedAt);
  return j;
}

ojson toJson(const ForwardConfig& f) { return fieldsToJson(kForwardFields, f); }

Result<HostConfig> hostConfigFromJson(const nlohmann::json& j) { return fieldsFromJson(kHostFields, j); }

Result<ForwardConfig> forwardConfigFromJson(const nlohmann::json& j) { return fieldsFromJson(kForwardFields, j); }

}  // namespace kelvor::host
