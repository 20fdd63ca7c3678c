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
  // that arrived from channels for local sockets. Thread-safe, lock-free.
  struct Stats {
    std::int64_t connections = 0;
    std::uint64_t bytesOut = 0;
    std::uint64_t bytesIn = 0;
  };
  Stats stats() const;

  struct Impl;

 private:
  explicit Forward(std::unique_ptr<Impl> impl);
  static void stopOnce(Impl& impl);  // stop()'s work, done once
  std::unique_ptr<Impl> impl_;
};

}  // namespace kelvor::forward
