// Host and forward records as they cross the bridge and live in the store.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "common/result.h"
#include "common/timefmt.h"

namespace kelvor::host {

// Authentication methods; the store accepts any text.
inline constexpr const char* kAuthPassword = "password";
inline constexpr const char* kAuthKey = "key";
inline constexpr const char* kAuthCert = "cert";
inline constexpr const char* kAuthAgent = "agent";
inline constexpr const char* kAuthLocal = "local";

struct HostConfig {
  std::string id;
  std::string name;
  std::string host;
  int64_t port = 0;
  std::string username;
  std::string authType;
  std::string password;
  std::string keyFile;
  std::string keyPassphrase;
  std::string certFile;
  std::string jumpHostId;
  std::string color;
  std::string group;
  bool favorite = false;
  int64_t sortOrder = 0;
  bool locked = false;
  bool tmuxAutoAttach = false;
  std::string tmuxSessionName;
  // A connection that drops by itself is dialled again with back-off.
  bool autoReconnect = false;
};

// A stored host: the record plus its timestamps.
struct Host : HostConfig {
  Timestamp createdAt;
  Timestamp updatedAt;
};

struct ForwardConfig {
  std::string id;
  std::string hostId;
  std::string label;
  std::string direction;  // "local" or "remote"
  std::string localHost;
  int64_t localPort = 0;
  std::string remoteHost;
  int64_t remotePort = 0;
  bool autoStart = false;
};

// JSON with the bridge's keys; empty optional texts are left out.
nlohmann::ordered_json toJson(const HostConfig& h);
nlohmann::ordered_json toJson(const Host& h);
nlohmann::ordered_json toJson(const ForwardConfig& f);

// Missing keys read as empty, 0 or false; a key of the wrong type is an error
// naming it ("field port: expected integer").
Result<HostConfig> hostConfigFromJson(const nlohmann::json& j);
Result<ForwardConfig> forwardConfigFromJson(const nlohmann::json& j);

}  // namespace kelvor::host
