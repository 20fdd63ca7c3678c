// The one way from back-end threads to the GTK main thread: work is queued
// and run by a single idle dispatch that drains the whole queue.
#pragma once

#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>

#include "common/result.h"

namespace kelvor::shell {

class MainDispatcher {
 public:
  MainDispatcher() = default;
  MainDispatcher(const MainDispatcher&) = delete;
  MainDispatcher& operator=(const MainDispatcher&) = delete;

  // Queues fn for the main loop; false (fn dropped) once closed. Any thread.
  bool post(std::function<void()> fn);
  // Refuses new work and drops what is queued (the window is gone). Main thread.
  void close();

  // Runs fn on the main loop and waits for its value; an error once closed.
  template <class T>
  Result<T> call(std::function<T()> fn) {
    auto done = std::make_shared<std::promise<T>>();
    auto answer = done->get_future();
    if (!post([done, fn = std::move(fn)] { done->set_value(fn()); })) return Error{"the window is closed"};
    try {
      return answer.get();
    } catch (const std::future_error&) {
      return Error{"the window is closed"};
    }
  }

 private:
  static int drain(void* self);
  std::mutex mu_;  // guards queue_, scheduled_, closed_
  std::deque<std::function<void()>> queue_;
  bool scheduled_ = false;
  bool closed_ = false;
};

}  // namespace kelvor::shell
