/*
 * Decodes terminal output and emits it as events, either directly on the source's thread or
 * through a pump thread shared by several sinks. With a pump, output() queues text and schedules
 * the sink, run() gives each scheduled sink a turn, and pump() empties its queue and calls the
 * room callback when a held source may go on. Text that comes before setId() waits in the same
 * queue. The sink's lock and the pump's lock are not held together, so neither side can block the
 * other in a cycle.
 */
#include "app/terminal_sink.h"

namespace kelvor::app {

TerminalPump::TerminalPump() : thread_([this] { run(); }) {}

TerminalPump::~TerminalPump() { stop(); }

void TerminalPump::schedule(std::shared_ptr<TerminalSink> sink) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (stopping_) return;
    ready_.push_back(std::move(sink));
  }
  wake_.notify_one();
}

void TerminalPump::stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void TerminalPump::run() {
  std::unique_lock<std::mutex> lock(mu_);
  while (true) {
    // The predicate is checked under the lock before sleeping, so a sink scheduled before the
    // thread got here is not missed.
    wake_.wait(lock, [this] { return stopping_ || !ready_.empty(); });
    if (stopping_) break;
    auto sink = std::move(ready_.front());
    ready_.pop_front();
    // Unlocked for the turn, since emitting can wait for a page and schedule() must not wait with
    // it.
    lock.unlock();
    bool more = sink->pump();
    lock.lock();
    // Terminals take turns: one that keeps printing goes to the back.
    if (more && !stopping_) ready_.push_back(std::move(sink));
  }
  ready_.clear();
}

bool TerminalSink::output(std::string_view bytes, bool isStderr) {
  std::unique_lock<std::mutex> lock(mu_);
  std::string text = (isStderr ? err_ : out_).feed(bytes);
  // Nothing to send yet, for instance when the chunk held only the first bytes of a split
  // character.
  if (text.empty()) return false;
  if (!pump_ && !event_.empty()) {
    std::deque<std::string> one;
    one.push_back(std::move(text));
    emit(event_, std::move(one));
    return false;
  }
  waitingBytes_ += text.size();
  waiting_.push_back(std::move(text));
  if (!pump_) return false;
  // scheduled_ keeps the sink in the pump's queue at most once; output that comes during a turn is
  // picked up through pump()'s result.
  bool schedule = !event_.empty() && !scheduled_;
  if (schedule) scheduled_ = true;
  bool hold = waitingBytes_ >= kHoldAt;
  if (hold) holding_ = true;
  lock.unlock();
  if (schedule) pump_->schedule(shared_from_this());
  return hold;
}

void TerminalSink::setId(const std::string& id) {
  std::unique_lock<std::mutex> lock(mu_);
  event_ = "terminal:data:" + id;
  if (waiting_.empty()) return;
  if (!pump_) {
    std::deque<std::string> chunks;
    chunks.swap(waiting_);
    waitingBytes_ = 0;
    emit(event_, std::move(chunks));
    return;
  }
  // The flag is set before unlocking, so an output() running at the same time does not schedule
  // the sink again.
  if (scheduled_) return;
  scheduled_ = true;
  lock.unlock();
  pump_->schedule(shared_from_this());
}

void TerminalSink::setOnRoom(std::function<void()> onRoom) {
  std::lock_guard<std::mutex> lock(mu_);
  onRoom_ = std::move(onRoom);
}

bool TerminalSink::pump() {
  std::string event;
  std::deque<std::string> chunks;
  {
    std::lock_guard<std::mutex> lock(mu_);
    event = event_;
    chunks.swap(waiting_);
    waitingBytes_ = 0;
  }
  // Only the pump emits this terminal's output, one turn at a time: in order.
  emit(event, std::move(chunks));
  std::function<void()> room;
  bool more = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    more = !waiting_.empty();
    if (!more) scheduled_ = false;
    // The count covers only what arrived during the emission. If 300 KiB came meanwhile, the
    // source stays held, and the next turn, due because more is true, checks again.
    if (holding_ && waitingBytes_ < kReleaseAt) {
      holding_ = false;
      room = onRoom_;
    }
  }
  // Called without mu_, so the callback may lead back into output().
  if (room) room();
  return more;
}

void TerminalSink::emit(const std::string& event, std::deque<std::string> chunks) {
  for (auto& text : chunks) {
    auto args = bridge::EventBus::json::array();
    args.push_back(std::move(text));
    events_.emit(event, args);
  }
}

}  // namespace kelvor::app
