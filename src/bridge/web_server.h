// Browser mode: the page and the bridge served on loopback to an ordinary
// browser. GET / and the assets come from the binary; /bridge?token=T is a
// WebSocket carrying JSON calls, answers and events.
#pragma once

#include <chrono>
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
// before the terminals emitting more wait for it. They wait only while every
// such page is this far behind: a page slower than the others does not hold
// them back, it falls behind alone (kMaxBehind).
inline constexpr std::size_t kOutputWindow = 16 * 1024 * 1024;
// What one page may have outstanding: frames queued for it and not yet
// written, and binary output not yet acknowledged. A page further behind has
// lost its place: it is closed (code 1013, "try again later", with the reason)
// and the page connects again. A single frame is always taken when nothing
// else is outstanding, however large.
inline constexpr std::size_t kMaxBehind = 4 * kOutputWindow;
// A binary page that output waits for and that acknowledges nothing for this
// long has stopped taking output in: it is closed the same way.
inline constexpr std::chrono::seconds kStallLimit{5};
// Connections that have not become a page yet (assets, upgrades under way).
// Anyone on this machine can open them before showing a token: beyond this
// many, new ones are closed at once, so they cannot use up our descriptors.
inline constexpr int kMaxHttpConnections = 256;
// How long such a connection may take to send a request; one that sends
// nothing is closed after this long, so idle ones cannot hold the page out.
inline constexpr std::chrono::seconds kRequestTimeout{3};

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
