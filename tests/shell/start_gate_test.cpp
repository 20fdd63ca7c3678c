// The gate that holds the page's calls until the back end has started, and
// the start-up clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "shell/start_gate.h"
#include "shell/start_trace.h"

namespace kelvor::shell {
namespace {

using namespace std::chrono_literals;

TEST(StartGate, WaitersPassOnlyOnceOpenAndSeeTheOutcome) {
  StartGate gate;
  std::atomic<int> passed{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; i++)
    waiters.emplace_back([&] {
      Status st = gate.wait();
      EXPECT_TRUE(st.ok());
      passed++;
    });
  std::this_thread::sleep_for(50ms);  // give the waiters time to run into the gate
  EXPECT_EQ(passed.load(), 0);
  EXPECT_FALSE(gate.isOpen());
  gate.open({});
  for (auto& t : waiters) t.join();
  EXPECT_EQ(passed.load(), 4);
  EXPECT_TRUE(gate.wait().ok());  // later callers pass at once
}

TEST(StartGate, AFailedStartReachesEveryWaiterAndTheFirstOutcomeStays) {
  StartGate gate;
  std::thread waiter([&] { EXPECT_EQ(gate.wait().error(), "failed to open store: disk full"); });
  gate.open(Error{"failed to open store: disk full"});
  gate.open({});
  waiter.join();
  EXPECT_FALSE(gate.wait().ok());
}

TEST(StartTrace, MarksInTimeOrderAndTheFirstOfANameWins) {
  double before = msSinceProcessStart();
  EXPECT_GE(before, 0);
  EXPECT_LT(before, 600000);  // a test process is minutes old at most
  StartTrace trace;
  EXPECT_EQ(trace.summary(), "");
  trace.markAt("window", 80);
  trace.markAt("gtk", 40.4);
  trace.markAt("gtk", 90);
  EXPECT_EQ(trace.summary(), "gtk 40, window 80");
  // The page's wall-clock times land on the same scale.
  double wall = std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_NEAR(epochMsToProcessMs(wall), msSinceProcessStart(), 50);
}

}  // namespace
}  // namespace kelvor::shell
