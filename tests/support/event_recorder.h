// Records the events of a bus and waits for them with a deadline.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "bridge/events.h"

namespace kelvor::testing {

class EventRecorder {
 public:
  explicit EventRecorder(bridge::EventBus& bus) : bus_(bus) {
    sub_ = bus_.subscribe([this](const std::string& name, const bridge::EventBus::json& args) {
      std::lock_guard<std::mutex> lock(mu_);
      events_.emplace_back(name, args);
      cv_.notify_all();
    });
  }
  ~EventRecorder() { bus_.unsubscribe(sub_); }

  std::vector<std::pair<std::string, bridge::EventBus::json>> all() {
    std::lock_guard<std::mutex> lock(mu_);
    return events_;
  }
  // True once at least n events arrived, false when the deadline passed first.
  bool waitFor(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, timeout, [&] { return events_.size() >= n; });
  }

 private:
  bridge::EventBus& bus_;
  int sub_ = 0;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::pair<std::string, bridge::EventBus::json>> events_;
};

}  // namespace kelvor::testing
