// The I/O loop of a connection: posted work, multi-step requests, window-aware
// writes, channel callbacks and teardown — all on the connection's own thread.
#include "ssh/connection.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "common/log.h"
#include "ssh/engine.h"

// ssh_send_keepalive is declared with the server API but serves clients too.
#include <libssh/server.h>

namespace kelvor::ssh {

namespace detail {

namespace {

// Bytes one channel may write per pass, so that a busy channel cannot hold up
// the others on the same connection.
constexpr std::size_t kWriteSlice = 256 * 1024;

// A double-quoted, escaped text, as "%q" prints it in messages.
std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

struct OpenRequest {
  enum class Kind { Terminal, Exec, Subsystem, DirectTcpip };
  Kind kind = Kind::Exec;
  int cols = 80;
  int rows = 24;
  std::string term;
  std::string command;  // Terminal (empty: login shell), Exec; subsystem name for Subsystem
  std::string host;     // DirectTcpip target and origin
  int port = 0;
  std::string originHost;
  int originPort = 0;
};

using ChannelPromise = std::promise<Result<std::shared_ptr<Channel>>>;

class OpenChannelOp : public Op {
 public:
  OpenChannelOp(OpenRequest req, std::shared_ptr<ChannelState> st, std::shared_ptr<ChannelPromise> done)
      : Op(kChannelOpenTimeout), req_(std::move(req)), st_(std::move(st)), done_(std::move(done)) {}

  bool step(Core& core) override {
    for (;;) {
      int rc = SSH_OK;
      switch (stage_) {
        case Stage::New:
          st_->ch = ssh_channel_new(core.session());
          if (st_->ch == nullptr) return finishError(core, core.lastError());
          core.attachCallbacks(*st_);
          stage_ = Stage::Open;
          continue;
        case Stage::Open:
          rc = req_.kind == OpenRequest::Kind::DirectTcpip
                   ? ssh_channel_open_forward(st_->ch, req_.host.c_str(), req_.port, req_.originHost.c_str(),
                                              req_.originPort)
                   : ssh_channel_open_session(st_->ch);
          if (rc == SSH_AGAIN) {
            opening_ = true;  // the open is on the wire; its answer is pending
            return false;
          }
          opening_ = false;
          if (rc != SSH_OK) return finishError(core, core.lastError());
          if (st_->callbacks.receiveWindow == 0 && req_.kind != OpenRequest::Kind::Terminal) {
            st_->callbacks.receiveWindow = kBulkReceiveWindow;
          }
          if (req_.kind == OpenRequest::Kind::Terminal && st_->callbacks.receiveWindow == 0) {
            st_->callbacks.receiveWindow = kTerminalReceiveWindow;
          }
          st_->window = st_->callbacks.receiveWindow;
          // Before the command starts: its first output already has the whole window.
          core.grantWindow(*st_);
          stage_ = req_.kind == OpenRequest::Kind::Terminal ? Stage::Pty : Stage::Start;
          continue;
        case Stage::Pty:
          // libssh 0.10 cannot send terminal modes: the size only.
          rc = ssh_channel_request_pty_size(st_->ch, req_.term.c_str(), req_.cols, req_.rows);
          if (rc == SSH_AGAIN) return false;
          if (rc != SSH_OK) return finishError(core, core.lastError());
          stage_ = Stage::Start;
          continue;
        case Stage::Start:
          switch (req_.kind) {
            case OpenRequest::Kind::Terminal:
              rc = req_.command.empty() ? ssh_channel_request_shell(st_->ch)
                                        : ssh_channel_request_exec(st_->ch, req_.command.c_str());
              break;
            case OpenRequest::Kind::Exec:
              rc = ssh_channel_request_exec(st_->ch, req_.command.c_str());
              break;
            case OpenRequest::Kind::Subsystem:
              rc = ssh_channel_request_subsystem(st_->ch, req_.command.c_str());
              break;
            case OpenRequest::Kind::DirectTcpip:
              break;
          }
          if (rc == SSH_AGAIN) return false;
          if (rc != SSH_OK) return finishError(core, core.lastError());
          core.registerChannel(st_);
          done_->set_value(std::make_shared<Channel>(st_));
          return true;
      }
    }
  }

  void fail(Core& core, const std::string& reason) override { finishError(core, reason, opening_); }

 private:
  enum class Stage { New, Open, Pty, Start };

  std::string context() const {
    switch (stage_) {
      case Stage::New:
      case Stage::Open:
        if (req_.kind == OpenRequest::Kind::DirectTcpip)
          return "direct-tcpip " + req_.host + ":" + std::to_string(req_.port);
        return "failed to open SSH session";
      case Stage::Pty:
        return "failed to request PTY";
      case Stage::Start:
        break;
    }
    switch (req_.kind) {
      case OpenRequest::Kind::Terminal:
      case OpenRequest::Kind::Exec:
        return req_.command.empty() ? "failed to start shell" : "failed to start command " + quoted(req_.command);
      case OpenRequest::Kind::Subsystem:
        return "failed to start subsystem " + quoted(req_.command);
      case OpenRequest::Kind::DirectTcpip:
        break;
    }
    return "direct-tcpip " + req_.host + ":" + std::to_string(req_.port);
  }

  bool finishError(Core& core, const std::string& cause, bool opening = false) {
    std::string ctx = context();
    core.discardChannel(*st_, opening);
    st_->callbacks = {};
    done_->set_value(wrapError(ctx, cause));
    return true;
  }

  OpenRequest req_;
  std::shared_ptr<ChannelState> st_;
  std::shared_ptr<ChannelPromise> done_;
  Stage stage_ = Stage::New;
  bool opening_ = false;
};

class ListenForwardOp : public Op {
 public:
  ListenForwardOp(std::string address, int port, ForwardAcceptor acceptor, std::shared_ptr<std::promise<Result<int>>> done)
      : Op(kForwardRequestTimeout),
        address_(std::move(address)),
        port_(port),
        acceptor_(std::move(acceptor)),
        done_(std::move(done)) {}

  bool step(Core& core) override {
    int bound = 0;
    int rc = ssh_channel_listen_forward(core.session(), address_.empty() ? nullptr : address_.c_str(), port_, &bound);
    if (rc == SSH_AGAIN) return false;
    if (rc != SSH_OK) {
      done_->set_value(Error{core.lastError()});
      return true;
    }
    // The server names the port only when it chose one.
    int port = (port_ == 0 && bound > 0) ? bound : port_;
    core.addForward(address_, port, std::move(acceptor_));
    done_->set_value(port);
    return true;
  }
  void fail(Core&, const std::string& reason) override { done_->set_value(Error{reason}); }

 private:
  std::string address_;
  int port_;
  ForwardAcceptor acceptor_;
  std::shared_ptr<std::promise<Result<int>>> done_;
};

class CancelForwardOp : public Op {
 public:
  CancelForwardOp(std::string address, int port, std::shared_ptr<std::promise<Status>> done)
      : Op(kForwardRequestTimeout), address_(std::move(address)), port_(port), done_(std::move(done)) {}

  bool step(Core& core) override {
    int rc = ssh_channel_cancel_forward(core.session(), address_.empty() ? nullptr : address_.c_str(), port_);
    if (rc == SSH_AGAIN) return false;
    core.removeForward(address_, port_);
    done_->set_value(rc == SSH_OK ? Status() : Status(Error{core.lastError()}));
    return true;
  }
  void fail(Core& core, const std::string& reason) override {
    core.removeForward(address_, port_);
    done_->set_value(Error{reason});
  }

 private:
  std::string address_;
  int port_;
  std::shared_ptr<std::promise<Status>> done_;
};

}  // namespace

// ---- posting work (any thread) ----

void Core::post(std::function<void()> run, std::function<void(const std::string&)> fail) {
  std::unique_lock<std::mutex> lock(mu_);
  if (ended_ || stopRequested_) {
    std::string reason = ended_ ? endReason_ : std::string("ssh connection closed");
    lock.unlock();
    if (fail) fail(reason);
    return;
  }
  tasks_.push_back(Task{std::move(run), std::move(fail)});
  lock.unlock();
  uint64_t one = 1;
  (void)!::write(wakeFd_.get(), &one, sizeof one);
}

void Core::requestStop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (ended_ || stopRequested_) return;
    stopRequested_ = true;
  }
  uint64_t one = 1;
  (void)!::write(wakeFd_.get(), &one, sizeof one);
}

bool Core::alive() const {
  std::lock_guard<std::mutex> lock(mu_);
  return !ended_ && !stopRequested_;
}

int Core::onEventFd(socket_t fd, int, void*) {
  // Only drains the counter: this may run inside any libssh call the loop
  // makes, so the work itself waits for the loop (see pollTimeoutMs).
  uint64_t n;
  (void)!::read(fd, &n, sizeof n);
  return 0;
}

// ---- the loop (I/O thread) ----

void Core::serve() {
  if (config_.keepaliveInterval.count() > 0) {
    keepalivePackets_ = received_.in_packets;
    nextKeepalive_ = Clock::now() + config_.keepaliveInterval;
  }
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (stopRequested_) {
        endReason_ = "ssh connection closed";
        return;
      }
    }
    if (!keepalive()) {
      std::lock_guard<std::mutex> lock(mu_);
      endReason_ = "ssh connection lost: no answer to " + std::to_string(kKeepaliveMisses) + " keepalives in " +
                   secondsText(std::chrono::duration_cast<std::chrono::milliseconds>(config_.keepaliveInterval *
                                                                                    kKeepaliveMisses));
      return;
    }
    // Any libssh call may consume packets meant for another step (an op's
    // answer read while stepping another one), so repeat the steps until one
    // whole pass changes nothing and reads no packet.
    bool again = true;
    while (again) {
      const uint64_t packetsBefore = received_.in_packets;
      again = runTasks();
      again |= flushAll();
      again |= acceptForwarded();
      again |= grantWindows();
      again |= driveOps();
      again |= reap();
      again |= received_.in_packets != packetsBefore;
      if (sessionLost()) {
        std::lock_guard<std::mutex> lock(mu_);
        endReason_ = "ssh connection lost: " + lastError();
        return;
      }
    }
    if (!idleDue_.empty()) {
      // Channels that had data are told before the loop waits; first look
      // whether more has already arrived, so that they hear it once per burst
      // rather than once per packet.
      const uint64_t bytesBefore = socketIn_.in_bytes;
      ssh_event_dopoll(event_.get(), 0);
      if (sessionLost()) {
        std::lock_guard<std::mutex> lock(mu_);
        endReason_ = "ssh connection lost: " + lastError();
        return;
      }
      if (socketIn_.in_bytes != bytesBefore) continue;
      callIdle();
    }
    ssh_event_dopoll(event_.get(), pollTimeoutMs());
    if (sessionLost()) {
      std::lock_guard<std::mutex> lock(mu_);
      endReason_ = "ssh connection lost: " + lastError();
      return;
    }
  }
}

bool Core::keepalive() {
  if (config_.keepaliveInterval.count() <= 0) return true;
  const auto now = Clock::now();
  if (received_.in_packets != keepalivePackets_) {
    // Heard from the server since the last probe: silence starts again now.
    keepalivePackets_ = received_.in_packets;
    keepaliveMisses_ = 0;
    nextKeepalive_ = now + config_.keepaliveInterval;
    return true;
  }
  if (now < nextKeepalive_) return true;
  if (keepaliveMisses_ >= kKeepaliveMisses) return false;
  // keepalive@openssh.com with a reply asked for; any packet counts as the answer.
  ssh_send_keepalive(session_.get());
  keepaliveMisses_++;
  nextKeepalive_ = now + config_.keepaliveInterval;
  return true;
}

bool Core::sessionLost() const {
  ssh_session s = session_.get();
  if (!ssh_is_connected(s)) return true;
  return (ssh_get_status(s) & (SSH_CLOSED | SSH_CLOSED_ERROR)) != 0;
}

int Core::pollTimeoutMs() const {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!tasks_.empty() || stopRequested_) return 0;
  }
  if (needReap_) return 0;
  // Orphaned opens need no time limit: only a packet settles them.
  Clock::time_point next = Clock::time_point::max();
  for (const auto& op : ops_) next = std::min(next, op->deadline());
  if (!globalOps_.empty()) next = std::min(next, globalOps_.front()->deadline());
  next = std::min(next, nextKeepalive_);
  if (next == Clock::time_point::max()) return -1;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
  if (left <= 0) return 0;
  return static_cast<int>(std::min<long long>(left + 1, 1000000));
}

bool Core::runTasks() {
  std::unique_lock<std::mutex> lock(mu_);
  if (tasks_.empty()) return false;  // the common case, once per socket read
  std::deque<Task> batch;
  batch.swap(tasks_);
  lock.unlock();
  for (auto& t : batch) t.run();
  return !batch.empty();
}

void Core::startOp(std::unique_ptr<Op> op) {
  op->begin();
  ops_.push_back(std::move(op));
}

void Core::startGlobalOp(std::unique_ptr<Op> op) {
  globalOps_.push_back(std::move(op));
  if (globalOps_.size() == 1) globalOps_.front()->begin();
}

bool Core::driveOps() {
  bool progress = false;
  // Every channel's request moves on its own: a slow one (a direct-tcpip
  // whose target never answers) holds up nobody else. Ops started while
  // stepping land at the end and are stepped in this pass too.
  for (std::size_t i = 0; i < ops_.size(); ++i) {
    Op& op = *ops_[i];
    if (!op.step(*this)) {
      if (Clock::now() < op.deadline()) continue;
      op.fail(*this, "timed out");
    }
    ops_[i].reset();
    progress = true;
  }
  if (progress) std::erase_if(ops_, [](const std::unique_ptr<Op>& op) { return !op; });
  progress |= driveGlobalOps();
  progress |= settleOrphans();
  return progress;
}

bool Core::driveGlobalOps() {
  bool progress = false;
  while (!globalOps_.empty()) {
    Op& op = *globalOps_.front();
    if (globalStale_) {
      // A request that timed out still holds libssh's one global request
      // state; any global call would only go on waiting for its answer. Wait
      // for that answer (and drop it) before sending the next request.
      if (ssh_channel_cancel_forward(session_.get(), nullptr, 0) != SSH_AGAIN) {
        globalStale_ = false;
        progress = true;
      }
    }
    if (globalStale_ || !op.step(*this)) {
      if (Clock::now() < op.deadline()) break;
      op.fail(*this, "timed out");
      globalStale_ = true;  // its request (or the older one) is still pending
    }
    globalOps_.pop_front();
    if (!globalOps_.empty()) globalOps_.front()->begin();
    progress = true;
  }
  return progress;
}

bool Core::settleOrphans() {
  bool progress = false;
  for (auto it = orphans_.begin(); it != orphans_.end();) {
    // The channel is still "opening": this only looks for the server's answer.
    int rc = ssh_channel_open_session(*it);
    if (rc == SSH_AGAIN) {
      ++it;
      continue;
    }
    // Opened after we gave up on it: close it at once, nobody reads it.
    if (rc == SSH_OK && !sessionLost()) ssh_channel_close(*it);
    ssh_channel_free(*it);
    it = orphans_.erase(it);
    progress = true;
  }
  return progress;
}

std::shared_ptr<ChannelState> Core::newChannel(ChannelCallbacks callbacks) {
  auto st = std::make_shared<ChannelState>(shared_from_this());
  st->callbacks = std::move(callbacks);
  st->id = nextChannelId_++;
  return st;
}

void Core::attachCallbacks(ChannelState& st) {
  st.cb = {};
  st.cb.userdata = &st;
  st.cb.channel_data_function = &Core::onData;
  st.cb.channel_eof_function = &Core::onEof;
  st.cb.channel_close_function = &Core::onClose;
  st.cb.channel_exit_status_function = &Core::onExitStatus;
  st.cb.channel_exit_signal_function = &Core::onExitSignal;
  ssh_callbacks_init(&st.cb);
  ssh_set_channel_callbacks(st.ch, &st.cb);
}

void Core::registerChannel(const std::shared_ptr<ChannelState>& st) {
  st->registered = true;
  channels_[st->id] = st;
}

void Core::discardChannel(ChannelState& st, bool opening) {
  if (st.ch == nullptr) return;
  ssh_remove_channel_callbacks(st.ch, &st.cb);
  if (opening && !tearingDown_ && !sessionLost()) {
    // Freed now, libssh would forget the channel and the server's late
    // confirmation would leave it open on the server for good.
    orphans_.push_back(st.ch);
    st.ch = nullptr;
    return;
  }
  if (!sessionLost() && ssh_channel_is_open(st.ch)) ssh_channel_close(st.ch);
  ssh_channel_free(st.ch);
  st.ch = nullptr;
}

int Core::onData(ssh_session, ssh_channel, void* data, uint32_t len, int isStderr, void* userdata) {
  auto* st = static_cast<ChannelState*>(userdata);
  if (st->userClosed.load() || !st->callbacks.onData) return static_cast<int>(len);
  // len is all libssh has buffered for this stream, held bytes first. What is
  // not taken stays there, and libssh tops the window up only as far as it
  // is taken.
  const bool own = st->core->ownRead_;
  std::uint32_t taken = st->held.load() && !own
                            ? 0
                            : st->core->deliver(*st, static_cast<const char*>(data), len, isStderr != 0, !own);
  (isStderr != 0 ? st->heldErr : st->heldOut) = len - taken;
  return static_cast<int>(taken);
}

std::uint32_t Core::deliver(ChannelState& st, const char* p, std::uint32_t len, bool isStderr, bool stopWhenHeld) {
  if (st.callbacks.onIdle && !st.idleDue) {
    st.idleDue = true;
    idleDue_.push_back(st.id);
  }
  const std::size_t most = st.callbacks.maxChunk == 0 ? len : st.callbacks.maxChunk;
  std::uint32_t off = 0;
  while (off < len && !st.userClosed.load()) {
    std::size_t n = std::min<std::size_t>(most, len - off);
    st.callbacks.onData(std::string_view(p + off, n), isStderr);
    off += static_cast<uint32_t>(n);
    if (stopWhenHeld && st.held.load()) break;
  }
  if (st.callbacks.receiveWindow != 0) {
    st.takenSinceGrant += off;
    if (st.takenSinceGrant >= st.callbacks.receiveWindow / 4) needGrant_ = true;
  }
  return st.userClosed.load() ? len : off;
}

void Core::releaseHeld(ChannelState& st) {
  constexpr std::uint32_t kSlice = 64 * 1024;
  for (int isStderr = 0; isStderr < 2; ++isStderr) {
    std::uint32_t& left = isStderr != 0 ? st.heldErr : st.heldOut;
    while (left > 0 && st.ch != nullptr && !st.userClosed.load()) {
      // Asking for no more than is buffered reads it without touching the
      // network; the read tops the window up again.
      char* buf = scratch(kSlice);
      ownRead_ = true;
      int n = ssh_channel_read_nonblocking(st.ch, buf, std::min(left, kSlice), isStderr);
      ownRead_ = false;
      if (n <= 0) {
        left = 0;  // the session failed: what was held cannot be read any more
        break;
      }
      left -= static_cast<std::uint32_t>(n);
      deliver(st, buf, static_cast<std::uint32_t>(n), isStderr != 0, false);
    }
  }
  if (st.heldOut == 0 && st.heldErr == 0 && st.eofHeld) {
    st.eofHeld = false;
    if (!st.userClosed.load() && st.callbacks.onEof) st.callbacks.onEof();
  }
  // A grant skipped while the output was held is due now.
  if (st.callbacks.receiveWindow != 0 && st.takenSinceGrant >= st.callbacks.receiveWindow / 4) needGrant_ = true;
}

void Core::onEof(ssh_session, ssh_channel, void* userdata) {
  auto* st = static_cast<ChannelState*>(userdata);
  if (st->heldOut != 0 || st->heldErr != 0) {
    st->eofHeld = true;  // after the held output
    return;
  }
  if (!st->userClosed.load() && st->callbacks.onEof) st->callbacks.onEof();
}

void Core::onClose(ssh_session, ssh_channel, void* userdata) {
  auto* st = static_cast<ChannelState*>(userdata);
  // Only flags: the channel is freed by reap(), outside libssh's call stack.
  st->remoteClosed = true;
  st->core->needReap_ = true;
}

void Core::onExitStatus(ssh_session, ssh_channel, int status, void* userdata) {
  static_cast<ChannelState*>(userdata)->exitStatus = status;
}

void Core::onExitSignal(ssh_session, ssh_channel, const char* signal, int, const char*, const char*, void* userdata) {
  if (signal != nullptr) static_cast<ChannelState*>(userdata)->exitSignal = signal;
}

void Core::pullWrites(ChannelState& st) {
  {
    std::lock_guard<std::mutex> lock(st.mu);
    for (auto& chunk : st.pending) st.outq.push_back(std::move(chunk));
    st.pending.clear();
    st.pullScheduled = false;
    if (st.eofRequested) st.eofWanted = true;
  }
  if (!st.outq.empty()) st.hadOutput = true;
}

bool Core::flushAll() {
  bool wrote = false;
  for (auto& entry : channels_) {
    ChannelState& st = *entry.second;
    if (!st.outq.empty() || (st.eofWanted && !st.eofSent)) wrote |= flush(st);
  }
  return wrote;
}

bool Core::flush(ChannelState& st) {
  if (st.finished || st.ch == nullptr || st.userClosed.load()) return false;
  bool wrote = false;
  std::size_t slice = 0;
  while (!st.outq.empty() && slice < kWriteSlice) {
    uint32_t window = ssh_channel_window_size(st.ch);
    if (window == 0) break;  // resumed when the server adjusts the window
    std::string& front = st.outq.front();
    std::size_t n = std::min({front.size() - st.outOffset, static_cast<std::size_t>(window), kWriteSlice - slice});
    int w = ssh_channel_write(st.ch, front.data() + st.outOffset, static_cast<uint32_t>(n));
    if (w == SSH_ERROR) {
      logLine("ssh", "channel write failed: " + lastError());
      {
        std::lock_guard<std::mutex> lock(st.mu);
        st.closed = true;
        st.dropPendingLocked(lock);
      }
      st.dropOutq();
      return wrote;
    }
    if (w <= 0) break;
    st.outOffset += static_cast<std::size_t>(w);
    st.queued -= static_cast<std::size_t>(w);
    slice += static_cast<std::size_t>(w);
    wrote = true;
    if (st.outOffset == front.size()) {
      st.outq.pop_front();
      st.outOffset = 0;
    }
  }
  if (st.outq.empty()) {
    if (st.eofWanted && !st.eofSent) {
      ssh_channel_send_eof(st.ch);
      st.eofSent = true;
    }
    if (st.hadOutput && st.queued.load() == 0) {
      st.hadOutput = false;
      if (st.callbacks.onDrain) st.callbacks.onDrain();
    }
  }
  return wrote;
}

void Core::requestClose(ChannelState& st) {
  st.dropOutq();
  needReap_ = true;
}

Status Core::resize(ChannelState& st, int cols, int rows) {
  if (st.finished || st.ch == nullptr || st.userClosed.load()) return {};
  if (ssh_channel_change_pty_size(st.ch, cols, rows) == SSH_ERROR) return Error{lastError()};
  return {};
}

bool Core::reap() {
  if (!needReap_) return false;
  needReap_ = false;
  std::vector<std::shared_ptr<ChannelState>> done;
  for (auto& entry : channels_) {
    // A channel the owner closed ends now: sshd answers our close only once
    // the command has exited, and libssh frees it when that answer comes.
    if (entry.second->remoteClosed || entry.second->userClosed.load()) done.push_back(entry.second);
  }
  for (auto& st : done) finish(*st);
  return !done.empty();
}

void Core::finish(ChannelState& st) {
  if (st.finished) return;
  // What the server sent before it closed is the owner's, held or not (a
  // lost session can no longer give it; the end-of-output still comes).
  releaseHeld(st);
  st.finished = true;
  {
    std::lock_guard<std::mutex> lock(st.mu);
    st.closed = true;
    st.dropPendingLocked(lock);
  }
  st.dropOutq();
  if (st.ch != nullptr) {
    // Our callbacks point into st, which may not outlive libssh's channel.
    ssh_remove_channel_callbacks(st.ch, &st.cb);
    if (!st.closeSent && !sessionLost()) ssh_channel_close(st.ch);
    ssh_channel_free(st.ch);
    st.ch = nullptr;
  }
  channels_.erase(st.id);
  // Dropped here: the owner's callbacks often hold its handle.
  ChannelCallbacks callbacks = std::move(st.callbacks);
  st.callbacks = {};
  if (callbacks.onExitSignal && !st.exitSignal.empty()) callbacks.onExitSignal(st.exitSignal);
  if (callbacks.onClose) callbacks.onClose(st.exitStatus);
}

void Core::addForward(std::string address, int port, ForwardAcceptor acceptor) {
  forwards_.push_back(Forward{std::move(address), port, std::move(acceptor)});
}

void Core::removeForward(const std::string& address, int port) {
  std::erase_if(forwards_, [&](const Forward& f) { return f.address == address && f.port == port; });
}

bool Core::acceptForwarded() {
  if (forwards_.empty()) return false;
  bool any = false;
  for (;;) {
    int destPort = 0;
    int originPort = 0;
    char* origin = nullptr;
    ssh_channel ch = ssh_channel_open_forward_port(session_.get(), 0, &destPort, &origin, &originPort);
    if (ch == nullptr) break;
    any = true;
    std::string originText = origin ? origin : "";
    ssh_string_free_char(origin);
    auto it = std::find_if(forwards_.begin(), forwards_.end(), [&](const Forward& f) { return f.port == destPort; });
    if (it == forwards_.end() || !it->acceptor) {
      ssh_channel_close(ch);
      ssh_channel_free(ch);
      continue;
    }
    auto st = newChannel({});
    st->ch = ch;
    // No data can have arrived yet: the server waits for our confirmation,
    // sent just now, and no packet is read before the callbacks are in place.
    auto handle = std::make_shared<Channel>(st);
    st->callbacks = it->acceptor(handle, ForwardedConnection{destPort, originText, originPort});
    if (st->callbacks.receiveWindow == 0) st->callbacks.receiveWindow = kBulkReceiveWindow;
    st->window = st->callbacks.receiveWindow;
    attachCallbacks(*st);
    registerChannel(st);
    grantWindow(*st);
  }
  return any;
}

void Core::grantWindow(ChannelState& st) {
  const std::uint32_t window = st.callbacks.receiveWindow;
  if (window == 0 || st.finished || st.ch == nullptr || st.remoteClosed || st.userClosed.load()) return;
  // The read below would take held output out of libssh's buffer: what is
  // there, and what arrives during the read (the callback leaves it in the
  // buffer while held, and the read would then copy it out and lose it).
  // A held channel's window is not topped up anyway; releaseHeld asks for
  // the grant again.
  if (st.heldOut != 0 || st.heldErr != 0 || st.held.load()) return;
  st.takenSinceGrant = 0;
  // libssh 0.10 offers no call to set a window: a read asking for more than
  // the window allows grows it to that size (and libssh on its own only keeps
  // it near 1.2 MB). The read takes nothing, as the callbacks take all data.
  ownRead_ = true;
  (void)ssh_channel_read_timeout(st.ch, scratch(window), window, 0, 0);
  ownRead_ = false;
}

char* Core::scratch(std::size_t n) {
  if (readScratch_.size() < n) readScratch_.resize(n);
  return readScratch_.data();
}

void Core::callIdle() {
  std::vector<int> due;
  due.swap(idleDue_);
  for (int id : due) {
    auto it = channels_.find(id);
    if (it == channels_.end()) continue;  // finished meanwhile
    auto st = it->second;
    st->idleDue = false;
    if (!st->userClosed.load() && st->callbacks.onIdle) st->callbacks.onIdle();
  }
}

bool Core::grantWindows() {
  if (!needGrant_) return false;
  needGrant_ = false;
  std::vector<std::shared_ptr<ChannelState>> due;
  for (auto& entry : channels_) {
    ChannelState& st = *entry.second;
    if (st.callbacks.receiveWindow != 0 && st.takenSinceGrant >= st.callbacks.receiveWindow / 4)
      due.push_back(entry.second);
  }
  for (auto& st : due) grantWindow(*st);
  return !due.empty();
}

void Core::teardown() {
  tearingDown_ = true;
  std::deque<Task> batch;
  std::string reason;
  {
    std::lock_guard<std::mutex> lock(mu_);
    ended_ = true;
    if (endReason_.empty()) endReason_ = "ssh connection closed";
    reason = endReason_;
    batch.swap(tasks_);
  }
  for (auto& t : batch)
    if (t.fail) t.fail(reason);
  batch.clear();
  for (auto& op : ops_) op->fail(*this, reason);
  ops_.clear();
  while (!globalOps_.empty()) {
    globalOps_.front()->fail(*this, reason);
    globalOps_.pop_front();
  }
  for (ssh_channel ch : orphans_) ssh_channel_free(ch);
  orphans_.clear();
  auto channels = channels_;
  for (auto& entry : channels) finish(*entry.second);
  channels_.clear();
  forwards_.clear();
  bool lost = sessionLost();
  dropEvent();
  if (!lost) ssh_disconnect(session_.get());
  session_.reset();
  logLine("ssh", "connection to " + config_.host + ":" + std::to_string(config_.port) + " ended: " + reason);
}

}  // namespace detail

// ---- Connection (caller threads) ----

namespace {

using detail::ChannelPromise;
using detail::Core;
using detail::OpenRequest;

constexpr const char* kOnIoThread = "ssh: blocking call made on the connection's I/O thread";

// The core is held by value: a forward's dial may still wait here after its
// forward is gone.
Result<std::shared_ptr<Channel>> openChannel(std::shared_ptr<Core> core, OpenRequest req,
                                             ChannelCallbacks callbacks, const std::string& failContext) {
  if (core->onIoThread()) return Error{kOnIoThread};
  auto done = std::make_shared<ChannelPromise>();
  auto result = done->get_future();
  core->post(
      [core, req = std::move(req), callbacks = std::move(callbacks), done]() mutable {
        auto st = core->newChannel(std::move(callbacks));
        core->startOp(std::make_unique<detail::OpenChannelOp>(std::move(req), std::move(st), done));
      },
      [done, failContext](const std::string& reason) { done->set_value(wrapError(failContext, reason)); });
  return result.get();
}

}  // namespace

Connection::Connection(std::shared_ptr<detail::Core> core, std::thread thread)
    : core_(std::move(core)), thread_(std::move(thread)) {}

Connection::~Connection() { close(); }

Result<std::shared_ptr<Channel>> Connection::openTerminal(int cols, int rows, const std::string& term,
                                                          const std::string& command, ChannelCallbacks callbacks) {
  OpenRequest req;
  req.kind = OpenRequest::Kind::Terminal;
  req.cols = cols;
  req.rows = rows;
  req.term = term;
  req.command = command;
  return openChannel(core_, std::move(req), std::move(callbacks), "failed to open SSH session");
}

Result<std::shared_ptr<Channel>> Connection::openExec(const std::string& command, ChannelCallbacks callbacks) {
  OpenRequest req;
  req.kind = OpenRequest::Kind::Exec;
  req.command = command;
  return openChannel(core_, std::move(req), std::move(callbacks), "failed to open SSH session");
}

Result<std::shared_ptr<Channel>> Connection::openSubsystem(const std::string& name, ChannelCallbacks callbacks) {
  OpenRequest req;
  req.kind = OpenRequest::Kind::Subsystem;
  req.command = name;
  return openChannel(core_, std::move(req), std::move(callbacks), "failed to open SSH session");
}

Result<std::shared_ptr<Channel>> Connection::openDirectTcpip(const std::string& host, int port,
                                                             const std::string& originHost, int originPort,
                                                             ChannelCallbacks callbacks) {
  return directTcpipOpener()(host, port, originHost, originPort, std::move(callbacks));
}

Connection::DirectTcpipOpener Connection::directTcpipOpener() const {
  return [core = core_](const std::string& host, int port, const std::string& originHost, int originPort,
                        ChannelCallbacks callbacks) {
    OpenRequest req;
    req.kind = OpenRequest::Kind::DirectTcpip;
    req.host = host;
    req.port = port;
    req.originHost = originHost;
    req.originPort = originPort;
    return openChannel(core, std::move(req), std::move(callbacks), "direct-tcpip " + host + ":" + std::to_string(port));
  };
}

Result<RunResult> Connection::run(const std::string& command) {
  struct Collected {
    std::mutex mu;
    std::string output;
    std::string signal;
    std::promise<int> closed;
  };
  auto c = std::make_shared<Collected>();
  auto closed = c->closed.get_future();
  ChannelCallbacks callbacks;
  callbacks.onData = [c](std::string_view bytes, bool) {
    std::lock_guard<std::mutex> lock(c->mu);
    c->output.append(bytes);
  };
  callbacks.onExitSignal = [c](const std::string& signal) {
    std::lock_guard<std::mutex> lock(c->mu);
    c->signal = signal;
  };
  callbacks.onClose = [c](int status) { c->closed.set_value(status); };
  auto channel = openExec(command, std::move(callbacks));
  if (!channel) return std::move(channel).takeError();
  (void)channel.value()->sendEof();
  int status = closed.get();
  std::lock_guard<std::mutex> lock(c->mu);
  RunResult r{std::move(c->output), status, std::move(c->signal), {}};
  // The command ran; how it ended is its result, as for any other failure.
  if (status == -1 && r.exitSignal.empty() && !alive()) r.failure = "ssh connection lost";
  return r;
}

Result<int> Connection::listenForward(const std::string& address, int port, ForwardAcceptor acceptor) {
  if (core_->onIoThread()) return Error{kOnIoThread};
  auto done = std::make_shared<std::promise<Result<int>>>();
  auto result = done->get_future();
  auto core = core_;
  core_->post(
      [core, address, port, acceptor = std::move(acceptor), done]() mutable {
        core->startGlobalOp(std::make_unique<detail::ListenForwardOp>(address, port, std::move(acceptor), done));
      },
      [done](const std::string& reason) { done->set_value(Error{reason}); });
  return result.get();
}

Status Connection::cancelForward(const std::string& address, int port) {
  if (core_->onIoThread()) return Error{kOnIoThread};
  auto done = std::make_shared<std::promise<Status>>();
  auto result = done->get_future();
  auto core = core_;
  core_->post(
      [core, address, port, done] {
        core->startGlobalOp(std::make_unique<detail::CancelForwardOp>(address, port, done));
      },
      [done](const std::string& reason) { done->set_value(Error{reason}); });
  return result.get();
}

void Connection::close() {
  core_->requestStop();
  if (!thread_.joinable()) return;
  if (core_->onIoThread()) {
    thread_.detach();  // the thread holds the core and ends on its own
  } else {
    thread_.join();
  }
}

bool Connection::alive() const { return core_->alive(); }

}  // namespace kelvor::ssh
