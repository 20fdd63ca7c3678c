// The protocol end of one SFTP stream: request ids, the table of requests in
// flight, and the reader that matches replies to them. Many threads may have
// requests outstanding at once; replies may arrive in any order.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/result.h"
#include "sftp/packet.h"

namespace kelvor::sftp {

// What the client needs from a transport (an SSH "sftp" subsystem channel, or
// a pipe to a local sftp-server). The transport calls Client::onData for every
// chunk received (from one thread, in order) and Client::onClosed once when the
// stream ends.
class ByteChannel {
 public:
  virtual ~ByteChannel() = default;
  // Thread-safe; queues the bytes. May block briefly for back-pressure.
  virtual Status write(std::string bytes) = 0;
  // Thread-safe; idempotent. The transport still reports onClosed afterwards.
  virtual void close() = 0;
};

class Client {
 public:
  // Runs exactly once per request with the reply or the failure, on the
  // transport's reader thread (or the thread that closes the client). Must not
  // block: hand the reply over and return.
  using Callback = std::function<void(Result<Reply>)>;
  // Builds a request packet for the id the client assigns.
  using Encoder = std::function<std::string(uint32_t id)>;

  Client() = default;
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Sends INIT and waits for the server's VERSION (3 required) or the deadline.
  // Blocking. Call once, after the transport is wired to onData/onClosed.
  Status start(std::shared_ptr<ByteChannel> channel, std::chrono::milliseconds timeout);

  // Sends one request; `done` runs once with its reply. Fails (and never calls
  // `done`) when the client is closed or the write fails. Thread-safe.
  Status submit(const Encoder& encode, Callback done);

  // Sends several complete request packets (framed and back to back, as the
  // encode* functions build them) with one write to the transport, after
  // stamping each with a fresh id: callbacks[i] gets the reply to the i-th.
  // Fails, calling none of them, when the client is closed or the packets do
  // not match the callbacks. Once the write is attempted every callback runs
  // exactly once, a failed write answering them with its error. Thread-safe.
  Status submitPackets(std::string packets, std::vector<Callback> callbacks);

  // Sends one request and waits for its reply. Blocking; thread-safe.
  Result<Reply> call(const Encoder& encode);

  // Closes the channel and fails every request in flight with `reason`;
  // later requests fail with it too. Idempotent; thread-safe.
  void close(const std::string& reason);

  // True once closed by close(), by the transport or by a protocol error. Thread-safe.
  bool closed() const;

  // Extensions the server announced in VERSION. Valid after start(). Thread-safe.
  std::vector<ExtensionPair> extensions() const;

  // Requests waiting for a reply. Thread-safe.
  std::size_t inFlight() const;

  // Transport side: a chunk of the server's output. Called from one thread.
  void onData(std::string_view bytes);
  // Transport side: the stream ended. Called once.
  void onClosed(const std::string& reason);

 private:
  void handlePacket(std::string_view body);
  // Marks the client closed and answers every request in flight with `reason`.
  void fail(const std::string& reason, bool closeChannel);

  mutable std::mutex mu_;
  std::condition_variable versionCv_;
  std::shared_ptr<ByteChannel> channel_;        // under mu_; kept until destruction
  std::unordered_map<uint32_t, Callback> pending_;  // under mu_
  uint32_t nextId_ = 1;                          // under mu_
  bool started_ = false;                         // under mu_: VERSION received
  bool closed_ = false;                          // under mu_
  bool finished_ = false;                        // under mu_: close has run to its end
  std::string closeReason_;                      // under mu_
  std::vector<ExtensionPair> extensions_;        // under mu_

  FrameReader frames_;  // reader thread only
};

}  // namespace kelvor::sftp
