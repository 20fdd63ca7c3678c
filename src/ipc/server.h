// The loopback endpoint from which KelvorDB reads the saved SSH hosts:
// GET /v1/hosts with "Authorization: Bearer <sharedToken()>".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "build_config.h"

namespace kelvor::ipc {

// One saved host as KelvorDB sees it; no secrets.
struct HostEntry {
  std::string id;
  std::string name;
  std::string host;
  int64_t port = 0;
  std::string user;
  std::string keyFile;
};

// Keys id, name, host, port, user, keyFile, in that order, all present.
nlohmann::ordered_json toJson(const HostEntry& e);

// The current host list; nullopt when it could not be read. Called on a
// server thread, possibly from several at once.
using HostProvider = std::function<std::optional<std::vector<HostEntry>>()>;

class Server {
 public:
  // Computes the token; does not listen yet. Port 0 picks a free port at start().
  explicit Server(HostProvider provider, uint16_t port = static_cast<uint16_t>(build::kIntegrationPort),
                  std::string host = "127.0.0.1");
  // Stops the server.
  ~Server();

  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Listens and serves on background threads. When the address cannot be
  // bound (port taken) it returns quietly and the server stays idle. Only the
  // first call has an effect.
  void start();
  // Blocking: stops accepting, closes idle connections, waits for requests in
  // progress to be answered, joins the threads. Safe to repeat and on a server
  // that never listened.
  void stop();

  // True from a successful start() until stop().
  bool listening() const;
  // The bound port once listening (the chosen one when 0 was asked for), else the configured one.
  uint16_t port() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kelvor::ipc
