// Browser mode: the page and the bridge served on loopback to an ordinary
// browser. GET / and the assets come from the binary; /bridge?token=T is a
// WebSocket carrying JSON calls, answers and events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "bridge/bridge.h"
#include "bridge/events.h"
#include "common/result.h"

namespace kelvor::bridge {

// Terminal output a page that takes it as binary records ("&binary=1") may
// have received and not yet acknowledged ({"ack": N}, N more bytes taken in)
// before the terminals emitting more wait for it.
inline constexpr std::size_t kOutputWindow = 16 * 1024 * 1024;

class WebServer {
 public:
  WebServer(const Bridge& bridge, EventBus& events, std::string token);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Binds 127.0.0.1:port (0 picks a free port) and starts serving on
  // background threads. Returns the bound port.
  Result<uint16_t> start(uint16_t port);
  // Closes the listener and every connection and joins the I/O threads.
  // Calls still running finish on their own threads; waitCalls() waits for
  // them, and so does the destructor (for a few seconds).
  void stop();
  // Blocks until no call is running or the deadline passes; true when idle.
  bool waitCalls(std::chrono::milliseconds deadline);

  struct Impl;  // shared with the connection objects in the .cpp

 private:
  std::unique_ptr<Impl> impl_;
};

// 64 hex characters from the system's random source.
std::string newSessionToken();

}  // namespace kelvor::bridge
