/*
 * Checks with a hand-driven clock that limitProgress passes on the first report, drops those that
 * follow too soon, and lets the final one through exactly once. Each test collects what reaches
 * the inner callback and compares it.
 */
#include "sftp/progress_limit.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvor::sftp {
namespace {

struct FakeClock {
  using duration = std::chrono::steady_clock::duration;
  using time_point = std::chrono::steady_clock::time_point;
  // Shared by the tests and not reset between them, so expectations may rest only on time
  // differences.
  static inline time_point now_{};
  static time_point now() { return now_; }
  static void advance(std::chrono::milliseconds d) { now_ += d; }
};

TEST(ProgressLimitTest, FirstThenAtMostOnePerIntervalThenTheEnd) {
  std::vector<int64_t> seen;
  auto report = limitProgress<FakeClock>([&](int64_t done, int64_t) { seen.push_back(done); });
  report(1, 100);                 // the first: at once
  report(2, 100);                 // same moment: dropped
  FakeClock::advance(std::chrono::milliseconds(20));
  report(3, 100);                 // 20 ms: dropped
  FakeClock::advance(std::chrono::milliseconds(30));
  report(4, 100);                 // 50 ms after the first: shown
  report(100, 100);               // the end: always
  report(100, 100);               // but once
  EXPECT_EQ(seen, (std::vector<int64_t>{1, 4, 100}));
}

TEST(ProgressLimitTest, AnEmptyFileReportsItsEnd) {
  std::vector<int64_t> seen;
  // Folds both arguments into one number, so a single call with 0 and 0 gives {0}.
  auto report = limitProgress<FakeClock>([&](int64_t done, int64_t total) { seen.push_back(done * 10 + total); });
  report(0, 0);
  EXPECT_EQ(seen, (std::vector<int64_t>{0}));
}

TEST(ProgressLimitTest, AThousandChunksInOneIntervalGiveTwoReports) {
  int count = 0;
  auto report = limitProgress<FakeClock>([&](int64_t, int64_t) { count++; });
  // The clock stands still: 1 is shown, 2 to 999 are dropped, and 1000 equals the total.
  for (int i = 1; i <= 1000; ++i) report(i, 1000);
  EXPECT_EQ(count, 2);  // the first and the last
}

}  // namespace
}  // namespace kelvor::sftp
