/*
 * Keeps the first start-up outcome under a mutex and gives a copy to each waiter, whether it came
 * before or after open().
 */
#include "shell/start_gate.h"

namespace kelvor::shell {

void StartGate::open(Status started) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (started_) return;
    started_ = std::move(started);
  }
  cv_.notify_all();
}

Status StartGate::wait() {
  std::unique_lock<std::mutex> lock(mu_);
  cv_.wait(lock, [this] { return started_.has_value(); });
  return *started_;
}

bool StartGate::isOpen() {
  std::lock_guard<std::mutex> lock(mu_);
  return started_.has_value();
}

}  // namespace kelvor::shell
