// Private to src/ssh: the I/O-thread core of a connection and the libssh
// owners. Nothing outside src/ssh includes this header (it pulls in libssh).
#pragma once

#include <libssh/callbacks.h>
#include <libssh/libssh.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/handle.h"
#include "common/result.h"
#include "common/unique_fd.h"
#include "ssh/channel.h"
#include "ssh/client.h"
#include "ssh/connection.h"

namespace kelvor::ssh::detail {

using Clock = std::chrono::steady_clock;

using SessionPtr = Handle<ssh_session_struct, ssh_free>;
using KeyPtr = Handle<ssh_key_struct, ssh_key_free>;
using EventPtr = Handle<ssh_event_struct, ssh_event_free>;

// The one authentication method of a dial, built before the server is dialled.
struct AuthMethod {
  enum class Kind { Password, PublicKey, Agent };
  Kind kind = Kind::Password;
  std::string password;
  KeyPtr key;        // PublicKey: the private key, with its certificate attached for "cert"
  UniqueFd agent;    // Agent: a connected socket to SSH_AUTH_SOCK
};

// Errors are the texts of the dial's step table, unwrapped.
Result<AuthMethod> buildAuthMethod(const DialConfig& config);

// "ssh-ed25519" etc. and the wire blob of a libssh public key.
Result<HostKey> hostKeyOf(ssh_key key);

class Core;

// One channel as the I/O thread and its handle share it.
struct ChannelState {
  explicit ChannelState(std::shared_ptr<Core> c) : core(std::move(c)) {}

  const std::shared_ptr<Core> core;

  // Shared with the handle, under mu.
  mutable std::mutex mu;
  std::deque<std::string> pending;  // written, not yet taken by the I/O thread
  bool pullScheduled = false;
  bool closed = false;  // the handle closed it, or the channel/connection ended
  bool eofRequested = false;
  std::atomic<std::size_t> queued{0};
  std::atomic<bool> userClosed{false};  // no callbacks but onClose after this
  std::atomic<bool> held{false};        // the owner holds its output (Channel::holdOutput)
  std::atomic<std::uint32_t> window{0};  // callbacks.receiveWindow once the channel is set up

  // Discards the not yet pulled bytes. Requires mu held.
  void dropPendingLocked(const std::lock_guard<std::mutex>&) {
    for (const auto& chunk : pending) queued -= chunk.size();
    pending.clear();
  }
  // Discards the bytes the I/O thread holds. I/O thread only.
  void dropOutq() {
    for (const auto& chunk : outq) queued -= chunk.size();
    if (!outq.empty()) queued += outOffset;
    outq.clear();
    outOffset = 0;
  }

  // I/O thread only.
  ChannelCallbacks callbacks;
  ssh_channel ch = nullptr;
  ssh_channel_callbacks_struct cb{};
  std::deque<std::string> outq;
  std::size_t outOffset = 0;
  bool eofWanted = false;
  bool eofSent = false;
  bool closeSent = false;
  bool remoteClosed = false;
  bool registered = false;
  bool finished = false;
  bool hadOutput = false;
  std::uint64_t takenSinceGrant = 0;  // received since the window was last topped up
  bool idleDue = false;  // onData ran since the last onIdle
  // Held output left in libssh's buffers, standard output and error; and an
  // end-of-output owed once they have been delivered.
  std::uint32_t heldOut = 0;
  std::uint32_t heldErr = 0;
  bool eofHeld = false;
  int exitStatus = -1;
  std::string exitSignal;  // the signal that ended the remote command, e.g. "KILL"
  int id = 0;
};

// A multi-step libssh request driven by the I/O loop until it is done. Its
// time limit runs from begin(): when it is started (a channel request) or when
// it reaches the front of the queue (a global request).
class Op {
 public:
  explicit Op(Clock::duration limit) : limit_(limit) {}
  virtual ~Op() = default;
  // True once finished (answered either way). I/O thread.
  virtual bool step(Core& core) = 0;
  // Answers with an error without touching the network further. I/O thread.
  virtual void fail(Core& core, const std::string& reason) = 0;
  void begin() { deadline_ = Clock::now() + limit_; }
  Clock::time_point deadline() const { return deadline_; }

 private:
  Clock::duration limit_;
  Clock::time_point deadline_ = Clock::time_point::max();
};

class Core : public std::enable_shared_from_this<Core> {
 public:
  Core(DialConfig config, HostKeyCheck check, AuthMethod auth);
  ~Core();

  // The I/O thread's body: dial, answer `dialed`, serve until stopped or lost.
  void threadMain(std::promise<Status> dialed);

  // Runs `run` on the I/O thread, or calls `fail` at once (on the caller's
  // thread) when the loop has ended. Thread-safe.
  void post(std::function<void()> run, std::function<void(const std::string&)> fail);
  // Asks the loop to close everything and end. Thread-safe.
  void requestStop();
  bool alive() const;
  bool onIoThread() const { return ioThread_.load() == std::this_thread::get_id(); }

  // The rest: I/O thread only.
  ssh_session session() const { return session_.get(); }
  std::string lastError() const;
  // A channel's open and requests: driven at once, side by side with every
  // other channel's (libssh keeps each channel's open and request state apart).
  void startOp(std::unique_ptr<Op> op);
  // A session-global request (tcpip-forward, cancel-tcpip-forward): libssh 0.10
  // keeps one global request state per session, so these run one at a time.
  void startGlobalOp(std::unique_ptr<Op> op);
  std::shared_ptr<ChannelState> newChannel(ChannelCallbacks callbacks);
  // Installs the libssh callbacks on st.ch (st.callbacks already set).
  void attachCallbacks(ChannelState& st);
  void registerChannel(const std::shared_ptr<ChannelState>& st);
  // Closes and frees a channel that never became registered. `opening`: its
  // open was sent and not answered yet; it is then kept (callbacks off) until
  // the answer comes, and closed if the server opened it after all.
  void discardChannel(ChannelState& st, bool opening = false);
  void pullWrites(ChannelState& st);
  void requestClose(ChannelState& st);
  // Delivers all the output held back by Channel::holdOutput, then an
  // end-of-output owed. All of it, even if held again on the way: each read
  // lets libssh offer the server a whole window again, so a partial release
  // would let the held bytes grow without bound.
  void releaseHeld(ChannelState& st);
  Status resize(ChannelState& st, int cols, int rows);
  // Tops up the receive window of a channel with callbacks.receiveWindow.
  void grantWindow(ChannelState& st);
  void addForward(std::string address, int port, ForwardAcceptor acceptor);
  void removeForward(const std::string& address, int port);

 private:
  Status connectAndAuth();
  Status waitFor(const std::function<int()>& call, int againCode, Clock::time_point deadline,
                 const std::string& timeoutText, int* result);
  void serve();
  void teardown();
  // Takes the wake-up fd and the session out of the event, then frees it.
  void dropEvent();
  bool sessionLost() const;
  // Sends a keepalive when the server has been silent for the interval;
  // false once kKeepaliveMisses in a row went unanswered.
  bool keepalive();
  int pollTimeoutMs() const;
  bool runTasks();
  bool flushAll();
  bool flush(ChannelState& st);
  bool acceptForwarded();
  // readScratch_, at least n bytes long.
  char* scratch(std::size_t n);
  bool grantWindows();
  // Calls onIdle of the channels that had data since their last one.
  void callIdle();
  bool driveOps();
  bool driveGlobalOps();
  bool settleOrphans();
  bool reap();
  void finish(ChannelState& st);

  static int onEventFd(socket_t fd, int revents, void* userdata);
  static int onData(ssh_session, ssh_channel, void* data, uint32_t len, int isStderr, void* userdata);
  // Hands bytes to the owner's onData in chunks of at most its maxChunk;
  // with stopWhenHeld, stops after the chunk during which the owner held its
  // output. Returns the bytes handed over.
  std::uint32_t deliver(ChannelState& st, const char* p, std::uint32_t len, bool isStderr, bool stopWhenHeld);
  static void onEof(ssh_session, ssh_channel, void* userdata);
  static void onClose(ssh_session, ssh_channel, void* userdata);
  static void onExitSignal(ssh_session, ssh_channel, const char* signal, int core, const char* errmsg,
                           const char* lang, void* userdata);
  static void onExitStatus(ssh_session, ssh_channel, int status, void* userdata);

  DialConfig config_;  // secrets wiped once authentication has ended
  const HostKeyCheck check_;
  AuthMethod auth_;
  std::atomic<std::thread::id> ioThread_{};

  // Shared, under mu_.
  mutable std::mutex mu_;
  struct Task {
    std::function<void()> run;
    std::function<void(const std::string&)> fail;
  };
  std::deque<Task> tasks_;
  bool stopRequested_ = false;
  bool ended_ = false;
  std::string endReason_;
  UniqueFd wakeFd_;  // eventfd; written by post(), read by the loop

  // I/O thread only.
  SessionPtr session_;
  EventPtr event_;
  int agentFd_ = -1;  // owned by libssh once handed over
  std::vector<std::unique_ptr<Op>> ops_;        // channel requests, all in flight
  std::deque<std::unique_ptr<Op>> globalOps_;   // the front one is in flight
  bool globalStale_ = false;  // a timed-out global request still holds libssh's state
  std::vector<ssh_channel> orphans_;  // opens given up on, awaiting the server's answer
  bool tearingDown_ = false;
  // libssh counts every packet it reads here: a pass of the loop that read
  // packets may have answered a request stepped earlier in the same pass.
  ssh_counter_struct received_{};
  // And every byte it reads from the socket, whole packets or not.
  ssh_counter_struct socketIn_{};
  std::vector<int> idleDue_;  // ids of the channels owed an onIdle
  // Keepalive state: when the next probe is due, the packet count when the
  // last one went out, and how many in a row went out without an answer.
  Clock::time_point nextKeepalive_ = Clock::time_point::max();
  uint64_t keepalivePackets_ = 0;
  int keepaliveMisses_ = 0;
  std::map<int, std::shared_ptr<ChannelState>> channels_;
  int nextChannelId_ = 1;
  bool needReap_ = false;
  bool needGrant_ = false;  // a channel has taken a quarter of its window
  // Inside a read of our own from a channel's buffer (a grant, a release):
  // data arriving meanwhile goes to the owner whole, held or not, since
  // whatever it left in libssh's buffer the read would copy out and lose.
  bool ownRead_ = false;
  // Where channel data is read out of libssh: held output, and the read that
  // grows a window (which copies nothing, as our callbacks take all data).
  // Grows to the largest read asked for; see scratch().
  std::vector<char> readScratch_;
  struct Forward {
    std::string address;
    int port;
    ForwardAcceptor acceptor;
  };
  std::vector<Forward> forwards_;
};

// Formats a limit for messages: "15s", "1.5s".
std::string secondsText(std::chrono::milliseconds d);

}  // namespace kelvor::ssh::detail
