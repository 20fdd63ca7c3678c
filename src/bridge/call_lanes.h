// Where a page's calls run. Calls whose effects must land in the order the
// page sent them (a terminal's input, size and closing; the writes of one
// setting) run one after another in their lane; every other call starts at
// once beside the rest, so a slow call (a connect, a transfer) holds up
// nothing but its own lane. A thread whose work is done waits a while for
// more instead of ending, so a key typed into a terminal costs no thread
// start; when no thread waits, a new one starts, so a call never waits for
// a busy thread.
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

  // Threads kept waiting for work; more whose work is done end at once.
  static constexpr int kKeptIdle = 4;
  // How long a thread waits for work before it ends.
  static constexpr std::chrono::seconds kIdleFor{10};

  CallLanes() = default;
  CallLanes(const CallLanes&) = delete;
  CallLanes& operator=(const CallLanes&) = delete;
  // The threads waiting for work end; calls already given still run.
  ~CallLanes();

  // The lane of a request {"method": ..., "args": [...]}; "" when the call
  // may run beside any other.
  static std::string laneOf(const nlohmann::json& request);

  // Runs task for request in its turn. Thread-safe; the threads hold only
  // the queues, never this object, so it may go before they end.
  void run(const nlohmann::json& request, Task task);

  // Waits until no call runs or waits in a lane; false when timeout passed first.
  bool waitIdle(std::chrono::milliseconds timeout);

 private:
  // What a thread takes on: a call with no lane, or a lane to run until it is empty.
  struct Work {
    std::string lane;
    Task task;
  };
  struct Queues {
    std::mutex mu;
    std::map<std::string, std::deque<Task>> lanes;  // a lane is here while it has or waits for a thread
    std::deque<Work> work;                          // waiting for a thread
    int waitingThreads = 0;                         // threads waiting for work
    int unfinished = 0;                             // calls given and not yet returned
    bool closed = false;                            // the CallLanes is gone: no more work comes
    std::condition_variable workCame;
    std::condition_variable idle;
  };
  static void serve(const std::shared_ptr<Queues>& queues);

  std::shared_ptr<Queues> queues_ = std::make_shared<Queues>();
};

}  // namespace kelvor::bridge
