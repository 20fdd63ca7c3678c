#include "shell/start_trace.h"

#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace kelvor::shell {

namespace {

double clockMs(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The process's start in milliseconds of CLOCK_BOOTTIME, read once; 0 when unknown.
double processStartBootMs() {
  static const double start = [] {
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = stat.rfind(')');
    if (close == std::string::npos) return 0.0;
    // Fields after the command: state is field 3, starttime field 22.
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    for (int i = 3; i <= 22 && rest >> field; i++) {
      if (i == 22) return std::stod(field) * 1e3 / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    return 0.0;
  }();
  return start;
}

}  // namespace

double msSinceProcessStart() { return clockMs(CLOCK_BOOTTIME) - processStartBootMs(); }

double epochMsToProcessMs(double epochMs) {
  double now = msSinceProcessStart();
  return now - (clockMs(CLOCK_REALTIME) - epochMs);
}

void StartTrace::mark(const std::string& name) { markAt(name, msSinceProcessStart()); }

void StartTrace::markAt(const std::string& name, double ms) {
  std::lock_guard<std::mutex> lock(mu_);
  for (auto& m : marks_)
    if (m.first == name) return;
  marks_.emplace_back(name, ms);
}

std::string StartTrace::summary() {
  std::vector<std::pair<std::string, double>> marks;
  {
    std::lock_guard<std::mutex> lock(mu_);
    marks = marks_;
  }
  std::stable_sort(marks.begin(), marks.end(), [](auto& a, auto& b) { return a.second < b.second; });
  std::string out;
  for (auto& [name, ms] : marks) {
    if (!out.empty()) out += ", ";
    out += name + " " + std::to_string(std::lround(ms));
  }
  return out;
}

}  // namespace kelvor::shell
