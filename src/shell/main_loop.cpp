#include "shell/main_loop.h"

#include <glib.h>

namespace kelvor::shell {

bool MainDispatcher::post(std::function<void()> fn) {
  bool schedule = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (closed_) return false;
    queue_.push_back(std::move(fn));
    schedule = !scheduled_;
    scheduled_ = true;
  }
  // Idle priority: input and drawing of the window go first.
  if (schedule) g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, &MainDispatcher::drain, this, nullptr);
  return true;
}

void MainDispatcher::close() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(mu_);
    closed_ = true;
    dropped.swap(queue_);
  }
  // Destroyed outside the lock: broken promises wake their waiters.
}

int MainDispatcher::drain(void* self) {
  auto* d = static_cast<MainDispatcher*>(self);
  std::deque<std::function<void()>> work;
  {
    std::lock_guard<std::mutex> lock(d->mu_);
    work.swap(d->queue_);
    d->scheduled_ = false;
  }
  for (auto& fn : work) fn();
  return G_SOURCE_REMOVE;
}

}  // namespace kelvor::shell
