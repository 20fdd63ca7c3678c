// Which calls keep their order, and that a lane's calls run one at a time in
// order while calls outside it go on.
#include "bridge/call_lanes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

namespace kelvor::bridge {
namespace {

using nlohmann::json;

TEST(CallLanes, LaneOfARequest) {
  struct Case {
    const char* request;
    const char* lane;
  } cases[] = {
      {R"({"method":"TerminalInput","args":["t1","ls\r"]})", "terminal:t1"},
      {R"({"method":"TerminalResize","args":["t1",80,24]})", "terminal:t1"},
      {R"({"method":"CloseTerminal","args":["t2"]})", "terminal:t2"},
      {R"({"method":"SetSetting","args":["theme","light"]})", "setting:theme"},
      {R"({"method":"Connect","args":["h1"]})", ""},
      {R"({"method":"TerminalInput","args":[7,"x"]})", ""},
      {R"({"method":"TerminalInput","args":[]})", ""},
      {R"({"method":"TerminalInput"})", ""},
      {R"({"args":["t1"]})", ""},
      {R"([1,2])", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(CallLanes::laneOf(json::parse(c.request)), c.lane);
  }
  EXPECT_EQ(CallLanes::laneOf(json::parse("{", nullptr, false)), "");
}

TEST(CallLanes, ALaneRunsInOrderWhileOtherCallsGoOn) {
  const json input = json::parse(R"({"method":"TerminalInput","args":["t1","x"]})");
  const json other = json::parse(R"({"method":"TerminalInput","args":["t2","x"]})");
  const json plain = json::parse(R"({"method":"ListHosts","args":[]})");

  std::mutex mu;
  std::condition_variable cv;
  bool released = false;
  std::vector<int> order;
  std::promise<void> allDone;
  constexpr int kCalls = 200;

  CallLanes lanes;
  // The first call of lane t1 holds it until released.
  lanes.run(input, [&] {
    std::unique_lock<std::mutex> lock(mu);
    cv.wait(lock, [&] { return released; });
    order.push_back(0);
  });
  for (int i = 1; i < kCalls; i++) {
    lanes.run(input, [&, i] {
      std::lock_guard<std::mutex> lock(mu);
      order.push_back(i);
      if (i == kCalls - 1) allDone.set_value();
    });
  }
  // Another terminal's lane and a call with no lane are not held up.
  std::promise<void> otherRan, plainRan;
  lanes.run(other, [&] { otherRan.set_value(); });
  lanes.run(plain, [&] { plainRan.set_value(); });
  otherRan.get_future().wait();
  plainRan.get_future().wait();
  {
    std::lock_guard<std::mutex> lock(mu);
    EXPECT_TRUE(order.empty());
    EXPECT_FALSE(lanes.waitIdle(std::chrono::milliseconds(0)));  // the held lane is not done
    released = true;
  }
  cv.notify_all();
  allDone.get_future().wait();
  EXPECT_TRUE(lanes.waitIdle(std::chrono::seconds(30)));
  std::lock_guard<std::mutex> lock(mu);
  ASSERT_EQ(order.size(), static_cast<size_t>(kCalls));
  for (int i = 0; i < kCalls; i++) EXPECT_EQ(order[i], i);
}

}  // namespace
}  // namespace kelvor::bridge
