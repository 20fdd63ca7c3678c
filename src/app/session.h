// A live connection to one host and what runs on it.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/extra_connections.h"
#include "app/terminal_sink.h"
#include "common/result.h"
#include "forward/forward.h"
#include "host/types.h"
#include "ssh/channel.h"
#include "sftp/session.h"
#include "ssh/connection.h"
#include "ssh/jump_tunnel.h"

namespace kelvor::app {

// A shell (or command) on a pseudo-terminal channel of a connection.
class RemoteTerminal {
 public:
  // Opens the channel; output goes to sink from the first byte on. Blocking.
  static Result<std::shared_ptr<RemoteTerminal>> open(ssh::Connection& client, int cols, int rows,
                                                      const std::string& command, std::shared_ptr<TerminalSink> sink);
  // "terminal is closed" after close(); the library's error once the channel has ended.
  Status write(std::string_view bytes);
  // Succeeds and does nothing after close().
  Status resize(int cols, int rows);
  // Ends input and closes the channel. Idempotent.
  void close();

 private:
  explicit RemoteTerminal(std::shared_ptr<ssh::Channel> ch) : ch_(std::move(ch)) {}
  std::mutex mu_;  // serialises write, resize and close; guards closed_
  bool closed_ = false;
  std::shared_ptr<ssh::Channel> ch_;
};

// One per connected host. The local host's session has no client.
struct Session {
  // The channel of a jump host this connection runs over, if any. First, so
  // that it goes last: the client above it is closed before it.
  std::shared_ptr<ssh::JumpTunnel> tunnel;

  // Set once at creation and never replaced, so users may hold it without a
  // lock; after close its calls fail promptly.
  std::shared_ptr<ssh::Connection> client;

  // Further connections to the host for large transfers, dialled when one
  // first needs them (null for the local session). After the client, so that
  // they go first; closeSession closes them with it.
  std::shared_ptr<ExtraConnections> extras;

  // closeSession has begun. Set before any lock below is taken for the close,
  // and read under the lock of what is about to be added (sftpMu, fwdMu): an
  // addition either lands before the close sweeps that map, or sees the flag.
  std::atomic<bool> closed{false};

  std::mutex sftpMu;  // guards sftp; opening the SFTP session happens under it
  std::shared_ptr<sftp::SFTPSession> sftp;

  // The SFTP session whose further channels were last spread over `spreadCount`
  // connections, the session's own included (a fresh one starts on its own).
  // Taken alone; held while that session's channel opener is replaced.
  std::mutex spreadMu;
  std::weak_ptr<sftp::SFTPSession> spreadFor;  // under spreadMu
  std::size_t spreadCount = 1;                 // under spreadMu

  std::mutex termMu;  // guards terminals; taken after the registry lock, before a terminal's own
  std::unordered_map<std::string, std::shared_ptr<RemoteTerminal>> terminals;

  // A running forward and the definition it was started from, as passed.
  struct ForwardEntry {
    std::shared_ptr<forward::Forward> fwd;
    host::ForwardConfig config;
  };
  std::mutex fwdMu;  // guards forwards; taken after the registry lock
  std::unordered_map<std::string, ForwardEntry> forwards;
};

}  // namespace kelvor::app
