#include "shell/event_queue.h"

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
  std::unique_lock<std::mutex> lock(mu_);
  if (!urgent) room_.wait(lock, [this] { return stopped_ || queued_ < limits_.queuedBytes; });
  if (stopped_) return false;
  if (urgent) {
    append(urgent_, text);
  } else {
    if (batches_.empty() || batches_.back().size() + 1 + text.size() > limits_.batchBytes) batches_.emplace_back();
    size_t before = batches_.back().size();
    append(batches_.back(), text);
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
    scheduled_ = false;
    if (!ready(lock)) return std::nullopt;
    body.swap(urgent_);
    bool batch = !batches_.empty() && runningBatches_ < limits_.inFlight;
    if (batch) {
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
  // The page takes hand-overs in the order they were given.
  if (!running_.empty()) {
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

size_t EventQueue::queuedBytes() {
  std::lock_guard<std::mutex> lock(mu_);
  return queued_;
}

}  // namespace kelvor::shell
