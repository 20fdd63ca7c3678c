/*
 * Runs calls on background threads while keeping related ones in order. Tasks of one lane run one
 * after another as they arrived; tasks without a lane may run side by side. run queues a task and
 * wakes a waiting thread or starts a new one, and serve is the loop of those threads. They are
 * detached and share ownership of the queues, so they can outlive the CallLanes object.
 */
#include "bridge/call_lanes.h"

#include <string_view>
#include <thread>
#include <utility>

namespace kelvor::bridge {

// TerminalInput with first argument "h1-term-7" gives "terminal:h1-term-7", the same lane as a
// resize or close of that terminal. An empty result means no order is kept.
std::string CallLanes::laneOf(const nlohmann::json& request) {
  static const std::pair<std::string_view, std::string_view> kLanes[] = {
      {"TerminalInput", "terminal"},
      {"TerminalResize", "terminal"},
      {"CloseTerminal", "terminal"},
      {"SetSetting", "setting"},
  };
  if (!request.is_object()) return "";
  auto method = request.find("method");
  auto args = request.find("args");
  if (method == request.end() || !method->is_string() || args == request.end() || !args->is_array() ||
      args->empty() || !(*args)[0].is_string()) {
    return "";
  }
  const std::string& name = method->get_ref<const std::string&>();
  for (const auto& [m, family] : kLanes) {
    if (name == m) return std::string(family) + ":" + (*args)[0].get<std::string>();
  }
  return "";
}

CallLanes::~CallLanes() {
  std::lock_guard<std::mutex> lock(queues_->mu);
  // Does not wait for the threads. Work already queued still runs, since serve looks at closed
  // only when work is empty.
  queues_->closed = true;
  queues_->workCame.notify_all();
}

void CallLanes::run(const nlohmann::json& request, Task task) {
  std::string lane = laneOf(request);
  {
    std::lock_guard<std::mutex> lock(queues_->mu);
    queues_->unfinished++;
    if (lane.empty()) {
      queues_->work.push_back({"", std::move(task)});
    } else {
      // An entry in lanes means the lane is already queued or being served, so a second piece of
      // work for it would let two threads run its tasks at once.
      auto [it, fresh] = queues_->lanes.try_emplace(lane);
      it->second.push_back(std::move(task));
      if (!fresh) return;  // the lane's thread takes it in turn
      queues_->work.push_back({std::move(lane), nullptr});
    }
    // Each waiting thread takes one piece of work; past them a thread starts.
    if (queues_->work.size() <= static_cast<size_t>(queues_->waitingThreads)) {
      queues_->workCame.notify_one();
      return;
    }
  }
  std::thread(serve, queues_).detach();
}

void CallLanes::serve(const std::shared_ptr<Queues>& queues) {
  Queues& q = *queues;
  std::unique_lock<std::mutex> lock(q.mu);
  // Runs task without the lock; what it holds goes before it counts as finished.
  auto call = [&](Task task) {
    lock.unlock();
    task();
    task = nullptr;
    lock.lock();
    if (--q.unfinished == 0) q.idle.notify_all();
  };
  for (;;) {
    if (q.work.empty()) {
      if (q.closed || q.waitingThreads >= kKeptIdle) return;
      q.waitingThreads++;
      q.workCame.wait_for(lock, kIdleFor, [&] { return !q.work.empty() || q.closed; });
      q.waitingThreads--;
      if (q.work.empty()) return;  // nothing came in time, or no more will
    }
    Work work = std::move(q.work.front());
    q.work.pop_front();
    if (work.lane.empty()) {
      call(std::move(work.task));
      continue;
    }
    // Other lanes come and go meanwhile; this one stays while it runs.
    auto lane = q.lanes.find(work.lane);
    while (!lane->second.empty()) {
      Task task = std::move(lane->second.front());
      lane->second.pop_front();
      call(std::move(task));
    }
    // The lock has been held since the queue was found empty, so no task can slip in before the
    // erase; the next one makes the lane anew.
    q.lanes.erase(lane);
  }
}

bool CallLanes::waitIdle(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(queues_->mu);
  return queues_->idle.wait_for(lock, timeout, [this] { return queues_->unfinished == 0; });
}

}  // namespace kelvor::bridge
