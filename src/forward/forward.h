// TCP port forwards over one SSH connection: a local forward listens on this
// computer and carries each connection through a "direct-tcpip" channel; a
// remote forward has the server listen and carries each arriving channel to
// a target reachable from this computer.
//
// Each forward runs one poll thread that owns its listener and every carried
// socket (non-blocking), plus one short-lived dial thread per connection that
// is being opened; channel output is written to the socket from the SSH
// connection's own thread as it arrives. A carried connection passes a half-close on in both
// directions and ends when both directions have ended, on an error, or on
// stop().
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/result.h"
#include "ssh/connection.h"

namespace kelvor::forward {

// A channel that has not opened by then closes its local connection.
inline constexpr int kDialTimeoutSeconds = 30;
// A remote forward's connect to its local target fails after this.
inline constexpr int kConnectTimeoutSeconds = 10;
// startRemote fails when the server has not answered by then.
inline constexpr int kRemoteBindTimeoutSeconds = 15;

// Channel output that waits for a local socket slow to read it. Once a
// connection has kQueueHighWater bytes queued, its channel's output is held:
// the channel's receive window is no longer topped up, so the server stops
// sending once the window is used up, and the rest waits on the far side.
// When the socket has taken the queue down to kQueueLowWater the held output
// comes again. Nothing is dropped.
// The high-water mark lets a peer that reads late find what the far end
// wrote meanwhile waiting here and in the window, more than twice a window in
// all; the low-water mark leaves the socket a good piece to write while the
// held output comes again.
inline constexpr std::size_t kQueueHighWater = 10 * 1024 * 1024;
inline constexpr std::size_t kQueueLowWater = 2 * 1024 * 1024;
// What one arrival from the channel may add at most: a whole packet of the
// largest size libssh accepts.
inline constexpr std::size_t kMaxArrival = 256 * 1024;
// The most channel output one carried connection ever has queued in the
// forward: output is held only once the queue is past the high-water mark,
// and on release everything held (at most one receive window) joins what is
// left of the queue. libssh's buffers keep at most one more window for it
// while it is held, so a connection costs at most kQueueBound plus
// ssh::kBulkReceiveWindow (about 18 MiB) whatever its local peer does.
inline constexpr std::size_t kQueueBound =
    std::max(kQueueHighWater, kQueueLowWater + std::size_t{ssh::kBulkReceiveWindow}) + kMaxArrival;

class Forward {
 public:
  // Listens on localHost:localPort at once and carries every accepted
  // connection to remoteHost:remotePort as seen from the server.
  // Error: "local forward: bind <host>:<port>: <cause>". Blocking only for
  // the bind. `conn` must outlive the returned object.
  static Result<std::unique_ptr<Forward>> startLocal(ssh::Connection& conn, const std::string& localHost,
                                                     int64_t localPort, const std::string& remoteHost, int64_t remotePort);
  // Asks the server to listen on 0.0.0.0:remotePort (0: the server picks) and
  // carries every connection it receives to localHost:localPort. Blocking
  // until the server answers, at most kRemoteBindTimeoutSeconds (plus the
  // moment the connection needs to give up the request). Errors: "remote
  // forward: server rejected port <port>: <cause>", "remote forward: timed out
  // binding port <port> on server". `conn` must outlive the returned object.
  static Result<std::unique_ptr<Forward>> startRemote(ssh::Connection& conn, int64_t remotePort,
                                                      const std::string& localHost, int64_t localPort);

  // Stops the forward without waiting for channels still opening on the
  // server: their threads end in the background once the server answers or
  // the connection closes (they hold the connection's state, nothing of this
  // object, and fail once the connection is gone).
  ~Forward();
  Forward(const Forward&) = delete;
  Forward& operator=(const Forward&) = delete;

  // Stops accepting, closes every carried connection at once and closes the
  // listener (a remote forward is cancelled on the server, which waits for
  // the server's answer). Idempotent and thread-safe: a call made while the
  // first is at work returns when that work is done. Never call from a
  // channel callback.
  void stop();

  // "host:port" of the listener: this computer's bound address for a local
  // forward, "0.0.0.0:<server port>" for a remote one. Still answers after
  // stop(). Thread-safe.
  std::string localAddr() const;

  // Traffic so far: carried connections open now, bytes read from local
  // sockets and written into channels (toward the server side), and bytes
  // that arrived from channels for local sockets; connections whose channel
  // output is held now because their local peer is behind, how often output
  // was held, and the most channel output one connection has had queued at
  // once (never above kQueueBound). Thread-safe, lock-free.
  struct Stats {
    std::int64_t connections = 0;
    std::uint64_t bytesOut = 0;
    std::uint64_t bytesIn = 0;
    std::int64_t held = 0;
    std::uint64_t holds = 0;
    std::uint64_t queuedPeak = 0;
  };
  Stats stats() const;

  struct Impl;

 private:
  explicit Forward(std::unique_ptr<Impl> impl);
  static void stopOnce(Impl& impl);  // stop()'s work, done once
  std::unique_ptr<Impl> impl_;
};

}  // namespace kelvor::forward
