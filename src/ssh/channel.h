// One SSH channel as its owner sees it: a thread-safe handle whose output
// arrives through callbacks on the connection's I/O thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/result.h"

namespace kelvor::ssh {

namespace detail {
struct ChannelState;
}

// Output chunks are at most this long, as a terminal reader's buffer.
inline constexpr std::size_t kMaxChunk = 4096;

// The receive window of a bulk channel (exec, subsystem, direct-tcpip,
// forwarded-tcpip) whose owner sets none: what the server may send ahead of
// what this side has taken. A long link carries at most one window per round
// trip, so 8 MiB keeps 400 MB/s going at 20 ms and 80 MB/s at 100 ms, where
// libssh's own 1.2 MB would cap it at 60 and 12. Memory stays bounded by it:
// an owner that holds its output (holdOutput) leaves at most this much in
// libssh's buffers. The SFTP client keeps its own, smaller bound of data
// in flight, sized to the link, inside it.
inline constexpr std::uint32_t kBulkReceiveWindow = 8 * 1024 * 1024;
// Terminals keep libssh's window (about 1.2 MB): their output goes to a page
// that may hold it back, and a flood never needs more in flight than that to
// fill a screen; interactive echo on other channels does not queue behind it.
inline constexpr std::uint32_t kTerminalReceiveWindow = 0;

// All called on the connection's I/O thread; they must not block and must not
// call the blocking Connection methods. Any may be empty.
struct ChannelCallbacks {
  // A chunk of at most maxChunk bytes of standard output or standard error.
  std::function<void(std::string_view bytes, bool isStderr)> onData;
  // The server will send no more data.
  std::function<void()> onEof;
  // Exactly once, last of all: the channel is gone (the remote end closed it,
  // close() was called, or the connection ended). -1: no exit status known.
  std::function<void(int exitStatus)> onClose;
  // Just before onClose when the server said which signal ended the command
  // ("KILL", "TERM", ...).
  std::function<void(const std::string& signal)> onExitSignal;
  // The write queue has just become empty (back-pressure for producers).
  std::function<void()> onDrain;
  // The I/O thread has taken everything the server has sent so far and is
  // about to wait for more; called once after one or more onData calls. An
  // owner that holds output back to pass it on in bigger pieces lets it go
  // here, so holding adds no delay.
  std::function<void()> onIdle;
  // onData's chunks are at most this long; 0: each arrival whole (a forward
  // hands it to its socket in one write).
  std::size_t maxChunk = kMaxChunk;
  // Bytes the server may send ahead of what onData has taken; 0: the
  // channel kind's default (kBulkReceiveWindow, kTerminalReceiveWindow,
  // where 0 is libssh's own, about 1.2 MB). Granted from the open on.
  std::uint32_t receiveWindow = 0;
};

class Channel {
 public:
  // Dropping the last handle closes the channel.
  ~Channel();
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Queues bytes for the server; they go out as the channel window allows.
  // Thread-safe; never blocks beyond queueing. Fails once the channel or the
  // connection is closed.
  Status write(std::string bytes);
  // Bytes accepted by write() and not yet handed to the connection. Thread-safe.
  std::size_t queuedBytes() const;
  // Holds the output back: onData is not called for what arrives from now
  // on. It waits in the channel's receive window, which is not topped up, so
  // the server stops sending once the window is full and the rest of the
  // connection carries on. Thread-safe; from onData it takes effect after
  // the chunk at hand.
  void holdOutput();
  // Lets held output go: all that waited comes first, in order (even if
  // held again meanwhile; at most a window's worth), and an end-of-output
  // that arrived meanwhile follows it. Thread-safe; does not wait. A channel
  // that ends while held still delivers all it received before onClose.
  void releaseOutput();
  // Sends end-of-input after everything queued so far. Thread-safe.
  Status sendEof();
  // Window-change request. Blocking (one hop to the I/O thread); succeeds and
  // does nothing once the channel is closed.
  Status resize(int cols, int rows);
  // Closes the channel: no more onData/onEof; onClose follows promptly with
  // the exit status if one has arrived, else -1. Queued bytes are dropped.
  // Idempotent; thread-safe; does not wait.
  void close();
  // True after close() or once the channel or connection has ended. Thread-safe.
  bool closed() const;
  // The receive window this channel keeps (ChannelCallbacks::receiveWindow
  // with the kind's default applied; 0: libssh's own). Thread-safe.
  std::uint32_t receiveWindow() const;

  explicit Channel(std::shared_ptr<detail::ChannelState> state);

 private:
  std::shared_ptr<detail::ChannelState> state_;
};

}  // namespace kelvor::ssh
