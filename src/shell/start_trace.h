// Where the desktop start-up spends its time: named marks in milliseconds
// since the process started, logged once when the page reports it is ready.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace kelvor::shell {

// Milliseconds since this process started (the kernel's start time, to 10 ms).
double msSinceProcessStart();
// Turns a wall-clock time in milliseconds since the epoch (as the page's
// performance.timeOrigin counts) into milliseconds since the process started.
double epochMsToProcessMs(double epochMs);

class StartTrace {
 public:
  // Records name at the current time; a name already marked keeps its first time. Any thread.
  void mark(const std::string& name);
  void markAt(const std::string& name, double ms);
  // "gtk 40, window 80, ..." in time order; empty when nothing was marked.
  std::string summary();

 private:
  std::mutex mu_;  // guards marks_
  std::vector<std::pair<std::string, double>> marks_;
};

}  // namespace kelvor::shell
