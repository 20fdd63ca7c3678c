// An SSH connection to a target reached through another connection (a jump
// host): a "direct-tcpip" channel of the jump connection, carried to one end
// of a local socket pair whose other end the target's dial uses instead of a
// TCP socket. One pump thread moves the bytes, with back-pressure both ways.
#pragma once

#include <memory>
#include <string>

#include "common/result.h"
#include "ssh/connection.h"

namespace kelvor::ssh {

class JumpTunnel {
 public:
  // Opens the channel to host:port as the jump server sees it. Blocking.
  // Errors: the cause alone; the caller says which jump host it was.
  static Result<std::unique_ptr<JumpTunnel>> open(Connection& jump, const std::string& host, int port);
  // Closes the channel and the socket pair, and joins the pump.
  ~JumpTunnel();
  JumpTunnel(const JumpTunnel&) = delete;
  JumpTunnel& operator=(const JumpTunnel&) = delete;

  // The target's end of the pair, once: hand it to DialConfig.socketFd
  // (the dial owns it from then on). -1 after the first call.
  int takeTargetFd();

  struct Impl;

 private:
  explicit JumpTunnel(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<Impl> impl_;
};

}  // namespace kelvor::ssh
