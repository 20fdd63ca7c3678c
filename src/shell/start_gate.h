// Holds the page's calls until the back end has started: start-up runs on
// its own thread while the window and the page come up.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>

#include "common/result.h"

namespace kelvor::shell {

class StartGate {
 public:
  // Lets every waiter through with start-up's outcome. Once; any thread.
  void open(Status started);
  // Blocks until open() and returns its outcome. Any thread but the one that opens.
  Status wait();
  // True once open() was called.
  bool isOpen();

 private:
  std::mutex mu_;  // guards started_
  std::condition_variable cv_;
  std::optional<Status> started_;
};

}  // namespace kelvor::shell
