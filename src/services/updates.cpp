/*
 * Asks the web service whether a newer release is offered and keeps the answer in settings, so
 * that it can be shown later without a request. checkForUpdate posts the version and machine id,
 * reads the reply leniently and stores the result; versionInfo reads that result back and doubles
 * as the fallback when a check fails. The settings are the only state that changes.
 */
#include "services/updates.h"

#include <chrono>

#include "common/timefmt.h"
#include "services/http_client.h"
#include "services/machine_id.h"

namespace kelvor::services {
namespace {

constexpr const char* kAvailableKey = "update_available";
constexpr const char* kLatestKey = "update_latest_version";
constexpr const char* kLastCheckKey = "update_last_check";
constexpr const char* kCheckPath = "/api/appstore/kelvor-ssh/beta/check";
// The check runs in the background at start-up; a slow service must not keep it busy.
constexpr std::chrono::seconds kCheckTimeout{10};

// A missing key or another type, such as the text "true", reads as false; the type test comes
// first because get would throw on a mismatch.
bool boolField(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_boolean() && it->get<bool>();
}

std::string textField(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

nlohmann::ordered_json toJson(const VersionInfo& v) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["updateAvailable"] = v.updateAvailable;
  j["latestVersion"] = v.latestVersion;
  return j;
}

// Keeps a reference to settings, which must outlive this object.
UpdateService::UpdateService(settings::Service& settings, std::string versionText, std::string baseUrl)
    : settings_(settings), version_(std::move(versionText)), baseUrl_(std::move(baseUrl)) {}

// Neither key has an entry in the defaults table, so before the first stored check this gives
// false and empty text.
VersionInfo UpdateService::versionInfo() {
  return VersionInfo{settings_.get(kAvailableKey) == "true", settings_.get(kLatestKey)};
}

VersionInfo UpdateService::checkForUpdate() {
  if (version_ == "dev") return VersionInfo{};
  std::string current = version_;
  // Drops a single leading "v": "v1.4.0" is sent as "1.4.0".
  if (!current.empty() && current[0] == 'v') current.erase(0, 1);
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  body["current_version"] = current;
  body["machine_id"] = machineId();

  HttpPost req;
  req.url = baseUrl_ + kCheckPath;
  req.body = body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  req.headers = {"Content-Type: application/json"};
  req.timeout = kCheckTimeout;
  auto reply = httpPost(req);
  if (!reply.ok() || reply.value().status != 200) return versionInfo();
  // With exceptions turned off, malformed JSON yields a discarded value, caught by the next line.
  nlohmann::json answer = nlohmann::json::parse(reply.value().body, nullptr, false);
  if (answer.is_discarded() || !answer.is_object() || !boolField(answer, "ok")) return versionInfo();

  bool stable = boolField(answer, "stable_available");
  bool available = boolField(answer, "update_required") || stable;
  std::string offered = textField(answer, "latest_version");
  std::string stableVersion = textField(answer, "stable_version");
  // A stable release wins over latest_version: with stable_available true, stable_version "1.5.0"
  // and latest_version "1.6.0-beta", "1.5.0" is offered. Without a stable_version, latest_version
  // stays.
  if (stable && !stableVersion.empty()) offered = stableVersion;

  // A failed write only means the next start shows the older answer.
  (void)settings_.set(kLastCheckKey, formatRfc3339Seconds(nowLocal()));
  (void)settings_.set(kAvailableKey, available ? "true" : "false");
  (void)settings_.set(kLatestKey, available ? offered : "");
  return VersionInfo{available, offered};
}

}  // namespace kelvor::services
