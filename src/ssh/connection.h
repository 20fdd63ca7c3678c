// One authenticated SSH connection and its channels. A single I/O thread per
// connection owns the libssh session; every method here posts work to it.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "common/result.h"
#include "ssh/channel.h"
#include "ssh/client.h"

namespace kelvor::ssh {

namespace detail {
class Core;
}

// The output and exit status of a finished command.
struct RunResult {
  std::string output;  // standard output and standard error, interleaved as they arrived
  int exitStatus = -1;  // -1 when the server sent none (killed by a signal, lost connection)
  std::string exitSignal;  // the signal that ended the command, when the server said so
  std::string failure;     // why the command ended without either, when known
};

// A connection on the remote side that arrived through a remote forward.
struct ForwardedConnection {
  int boundPort = 0;          // the server-side port it arrived on
  std::string originAddress;  // the remote peer, as the server reports it
  int originPort = 0;
};

// Called on the I/O thread for each connection a remote forward accepts; the
// answered callbacks are installed before any data is delivered. Keep the
// handle: dropping it closes the channel.
using ForwardAcceptor = std::function<ChannelCallbacks(std::shared_ptr<Channel> channel,
                                                       const ForwardedConnection& from)>;

// A remote-forward request (or its cancellation) with no answer by then fails.
inline constexpr std::chrono::seconds kForwardRequestTimeout{15};
// A channel that has not opened and started by then fails.
inline constexpr std::chrono::seconds kChannelOpenTimeout{30};

class Connection {
 public:
  // Closes the connection (see close()).
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // A pty (size only) and the login shell, or `command` when not empty.
  // Errors: "failed to open SSH session: ...", "failed to request PTY: ...",
  // "failed to start shell: ...", "failed to start command \"...\": ...".
  // Blocking; never call from a channel callback.
  Result<std::shared_ptr<Channel>> openTerminal(int cols, int rows, const std::string& term,
                                                const std::string& command, ChannelCallbacks callbacks);
  // A command without a pty. Blocking; never call from a channel callback.
  Result<std::shared_ptr<Channel>> openExec(const std::string& command, ChannelCallbacks callbacks);
  // Runs a short command with empty input and collects its combined output.
  // Blocking until the command ends; never call from a channel callback.
  // Fails only when no channel could be opened: once the command has run,
  // how it ended (status, signal, lost connection) is in the result.
  Result<RunResult> run(const std::string& command);
  // A subsystem such as "sftp". Blocking; never call from a channel callback.
  Result<std::shared_ptr<Channel>> openSubsystem(const std::string& name, ChannelCallbacks callbacks);
  // A "direct-tcpip" channel to host:port as seen from the server.
  // Blocking; never call from a channel callback.
  Result<std::shared_ptr<Channel>> openDirectTcpip(const std::string& host, int port, const std::string& originHost,
                                                   int originPort, ChannelCallbacks callbacks);
  // openDirectTcpip as a function that holds the connection's state, not this
  // object: a dial still running when its owner lets go of the Connection
  // then fails instead of using a destroyed object.
  using DirectTcpipOpener = std::function<Result<std::shared_ptr<Channel>>(
      const std::string& host, int port, const std::string& originHost, int originPort, ChannelCallbacks callbacks)>;
  DirectTcpipOpener directTcpipOpener() const;

  // Asks the server to listen on address:port (0 picks a port) and answers the
  // bound port. Blocking, at most kForwardRequestTimeout.
  Result<int> listenForward(const std::string& address, int port, ForwardAcceptor acceptor);
  // Stops a remote forward; channels it accepted stay open. Blocking.
  Status cancelForward(const std::string& address, int port);

  // Closes every channel (each gets onClose), disconnects and joins the I/O
  // thread. Idempotent; blocking; safe from any thread (from a callback it
  // does not wait for the thread).
  void close();
  // False once closed or once the server or network has dropped the connection.
  // Thread-safe.
  bool alive() const;

 private:
  friend Result<std::unique_ptr<Connection>> dial(const DialConfig& config, HostKeyCheck check);
  Connection(std::shared_ptr<detail::Core> core, std::thread thread);

  std::shared_ptr<detail::Core> core_;
  std::thread thread_;
};


}  // namespace kelvor::ssh
