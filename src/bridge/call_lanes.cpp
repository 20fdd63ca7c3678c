#include "bridge/call_lanes.h"

#include <string_view>
#include <thread>
#include <utility>

namespace kelvor::bridge {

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

void CallLanes::run(const nlohmann::json& request, Task task) {
  std::string lane = laneOf(request);
  {
    std::lock_guard<std::mutex> lock(queues_->mu);
    queues_->unfinished++;
  }
  if (lane.empty()) {
    std::thread([queues = queues_, task = std::move(task)]() mutable {
      task();
      task = nullptr;  // what the call holds goes before it counts as finished
      queues->finished();
    }).detach();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(queues_->mu);
    auto [it, fresh] = queues_->lanes.try_emplace(lane);
    it->second.push_back(std::move(task));
    if (!fresh) return;  // the lane's thread takes it in turn
  }
  std::thread([queues = queues_, lane = std::move(lane)] { drain(queues, lane); }).detach();
}

void CallLanes::drain(const std::shared_ptr<Queues>& queues, const std::string& lane) {
  for (;;) {
    Task task;
    {
      std::lock_guard<std::mutex> lock(queues->mu);
      auto it = queues->lanes.find(lane);
      if (it->second.empty()) {
        queues->lanes.erase(it);
        return;
      }
      task = std::move(it->second.front());
      it->second.pop_front();
    }
    task();
    task = nullptr;  // what the call holds goes before it counts as finished
    queues->finished();
  }
}

void CallLanes::Queues::finished() {
  std::lock_guard<std::mutex> lock(mu);
  if (--unfinished == 0) idle.notify_all();
}

bool CallLanes::waitIdle(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(queues_->mu);
  return queues_->idle.wait_for(lock, timeout, [this] { return queues_->unfinished == 0; });
}

}  // namespace kelvor::bridge
