/*
 * Collects events under one mutex and gives them out as comma-joined text, urgent ones ahead of
 * the oldest batch. push() and finished() return true when the caller must arrange a take();
 * scheduled_ then stays set until that take(), so two hand-overs are not arranged at once. Each
 * text returned by take() must be matched by one finished(), which frees its batch slot and ends a
 * stall.
 */
#include "shell/event_queue.h"

#include <algorithm>

#include "common/log.h"

namespace kelvor::shell {

void EventQueue::append(std::string& batch, const std::string& text) {
  if (!batch.empty()) batch += ',';
  batch += text;
}

bool EventQueue::ready(const std::unique_lock<std::mutex>&) const {
  if (stopped_) return false;
  return !urgent_.empty() || (!batches_.empty() && runningBatches_ < limits_.inFlight);
}

bool EventQueue::push(std::string text, bool urgent) {
  using Clock = std::chrono::steady_clock;
  std::unique_lock<std::mutex> lock(mu_);
  if (!urgent) {
    const auto since = Clock::now();
    auto room = [this] { return stopped_ || lost_ || queued_ < limits_.queuedBytes; };
    // The stall is counted from the page's last sign of life, but never from
    // before this emitter came: an idle page is not a stalled one.
    auto stalledAt = [&] { return std::max(lastTaken_, since) + limits_.stallLimit; };
    while (!room()) {
      // The deadline is worked out again after a timeout: with a limit of 5000 ms, an emitter that
      // came at 0 s and a page that took a batch at 3 s, the wait goes on to 8 s.
      if (room_.wait_until(lock, stalledAt(), room) || Clock::now() < stalledAt()) continue;
      lost_ = true;
      lostBytes_ = queued_;
      batches_.clear();
      queued_ = 0;
      logLine("shell", "the page took no events in for " + std::to_string(limits_.stallLimit.count()) +
                           " ms: its events are dropped until it takes some again");
      room_.notify_all();
    }
  }
  if (stopped_) return false;
  if (!urgent && lost_) {
    lostBytes_ += text.size();
    return false;
  }
  if (urgent) {
    append(urgent_, text);
  } else {
    // The 1 is the comma. An oversized event still gets in, alone in a fresh batch.
    if (batches_.empty() || batches_.back().size() + 1 + text.size() > limits_.batchBytes) batches_.emplace_back();
    size_t before = batches_.back().size();
    append(batches_.back(), text);
    // Counts the comma too, so that take() can subtract the whole batch size and queued_ returns
    // exactly to 0.
    queued_ += batches_.back().size() - before;
  }
  if (scheduled_ || !ready(lock)) return false;
  scheduled_ = true;
  return true;
}

std::optional<std::string> EventQueue::take() {
  std::string body;
  {
    std::unique_lock<std::mutex> lock(mu_);
    // Cleared even when nothing is returned; otherwise no later push() could ask for a hand-over.
    scheduled_ = false;
    if (!ready(lock)) return std::nullopt;
    body.swap(urgent_);
    bool batch = !batches_.empty() && runningBatches_ < limits_.inFlight;
    if (batch) {
      lastTaken_ = std::chrono::steady_clock::now();
      queued_ -= batches_.front().size();
      append(body, batches_.front());
      batches_.pop_front();
      runningBatches_++;
    }
    running_.push_back(batch);
  }
  room_.notify_all();
  return body;
}

bool EventQueue::finished() {
  std::unique_lock<std::mutex> lock(mu_);
  lastTaken_ = std::chrono::steady_clock::now();
  if (lost_) {
    lost_ = false;
    logLine("shell", "the page takes events again; " + std::to_string(lostBytes_) + " bytes of them were dropped");
    lostBytes_ = 0;
  }
  // The page takes hand-overs in the order they were given.
  if (!running_.empty()) {
    // A hand-over of urgent events alone held no slot.
    if (running_.front()) runningBatches_--;
    running_.pop_front();
  }
  if (scheduled_ || !ready(lock)) return false;
  scheduled_ = true;
  return true;
}

void EventQueue::stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopped_ = true;
    urgent_.clear();
    batches_.clear();
    queued_ = 0;
  }
  room_.notify_all();
}

bool EventQueue::lost() {
  std::lock_guard<std::mutex> lock(mu_);
  return lost_;
}

size_t EventQueue::queuedBytes() {
  std::lock_guard<std::mutex> lock(mu_);
  return queued_;
}

}  // namespace kelvor::shell
