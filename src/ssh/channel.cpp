// The thread-safe channel handle: every request is queued for the I/O thread.
#include "ssh/channel.h"

#include <future>

#include "ssh/engine.h"

namespace kelvor::ssh {

using detail::ChannelState;

namespace {

// Hands the queued bytes (and a pending end-of-input) to the I/O thread.
void schedulePull(const std::shared_ptr<ChannelState>& s) {
  s->core->post([s] { s->core->pullWrites(*s); },
                [s](const std::string&) {
                  // The connection has ended: nothing queued will ever go out.
                  std::lock_guard<std::mutex> lock(s->mu);
                  s->closed = true;
                  s->dropPendingLocked(lock);
                  s->pullScheduled = false;
                });
}

}  // namespace

Channel::Channel(std::shared_ptr<ChannelState> state) : state_(std::move(state)) {}

Channel::~Channel() { close(); }

Status Channel::write(std::string bytes) {
  bool schedule = false;
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    if (state_->closed) return Error{"channel is closed"};
    if (state_->eofRequested) return Error{"channel input is closed"};
    if (bytes.empty()) return {};
    state_->queued += bytes.size();
    state_->pending.push_back(std::move(bytes));
    if (!state_->pullScheduled) schedule = state_->pullScheduled = true;
  }
  if (schedule) schedulePull(state_);
  return {};
}

std::size_t Channel::queuedBytes() const { return state_->queued.load(); }

void Channel::holdOutput() { state_->held = true; }

void Channel::releaseOutput() {
  auto s = state_;
  s->core->post(
      [s] {
        s->held = false;
        if (!s->finished) s->core->releaseHeld(*s);
      },
      nullptr);
}

Status Channel::sendEof() {
  bool schedule = false;
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    if (state_->closed) return Error{"channel is closed"};
    if (state_->eofRequested) return {};
    state_->eofRequested = true;
    if (!state_->pullScheduled) schedule = state_->pullScheduled = true;
  }
  if (schedule) schedulePull(state_);
  return {};
}

Status Channel::resize(int cols, int rows) {
  if (closed()) return {};
  auto s = state_;
  if (s->core->onIoThread()) {
    // From a callback: queue it, do not wait for ourselves.
    s->core->post([s, cols, rows] { (void)s->core->resize(*s, cols, rows); }, nullptr);
    return {};
  }
  auto done = std::make_shared<std::promise<Status>>();
  auto result = done->get_future();
  s->core->post([s, cols, rows, done] { done->set_value(s->core->resize(*s, cols, rows)); },
                [done](const std::string& reason) { done->set_value(Error{reason}); });
  return result.get();
}

void Channel::close() {
  if (state_->userClosed.exchange(true)) return;
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->closed = true;
    state_->dropPendingLocked(lock);
  }
  auto s = state_;
  s->core->post([s] { s->core->requestClose(*s); }, nullptr);
}

std::uint32_t Channel::receiveWindow() const { return state_->window.load(); }

bool Channel::closed() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->closed;
}

}  // namespace kelvor::ssh
