// Where a page's calls run. Calls whose effects must land in the order the
// page sent them (a terminal's input, size and closing; the writes of one
// setting) run one after another on their lane's thread; every other call
// starts at once on a thread of its own, so a slow call (a connect, a
// transfer) holds up nothing but its own lane.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace kelvor::bridge {

class CallLanes {
 public:
  using Task = std::function<void()>;

  // The lane of a request {"method": ..., "args": [...]}; "" when the call
  // may run beside any other.
  static std::string laneOf(const nlohmann::json& request);

  // Runs task for request in its turn. Thread-safe; the lanes' threads hold
  // only the queue, never this object, so it may go before they end.
  void run(const nlohmann::json& request, Task task);

  // Waits until no call runs or waits in a lane; false when timeout passed first.
  bool waitIdle(std::chrono::milliseconds timeout);

 private:
  struct Queues {
    std::mutex mu;
    std::map<std::string, std::deque<Task>> lanes;  // a lane is here while its thread runs
    int unfinished = 0;                              // calls started and not yet returned
    std::condition_variable idle;
    void finished();
  };
  static void drain(const std::shared_ptr<Queues>& queues, const std::string& lane);

  std::shared_ptr<Queues> queues_ = std::make_shared<Queues>();
};

}  // namespace kelvor::bridge
