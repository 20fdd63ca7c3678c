// Which calls keep their order, that a lane's calls run one at a time in
// order while calls outside it go on, and that threads are taken again for
// later calls without ever making a call wait for a free one.
#include "bridge/call_lanes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

namespace kelvor::bridge {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// How many calls of these tests the current thread has run.
thread_local int callsOnThisThread = 0;

// Counts the threads that ran calls and the ones of them that have ended.
struct ThreadEnds {
  std::mutex mu;
  std::condition_variable cv;
  int started = 0;
  int ended = 0;
};
struct EndWatch {
  std::shared_ptr<ThreadEnds> ends;
  ~EndWatch() {
    if (!ends) return;
    std::lock_guard<std::mutex> lock(ends->mu);
    ends->ended++;
    ends->cv.notify_all();
  }
};
thread_local EndWatch endWatch;

// Counts the calling thread in ends, once; its end is counted when it exits.
void watchThisThread(const std::shared_ptr<ThreadEnds>& ends) {
  if (endWatch.ends) return;
  endWatch.ends = ends;
  std::lock_guard<std::mutex> lock(ends->mu);
  ends->started++;
}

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

TEST(CallLanes, AThreadThatFinishedACallRunsTheNext) {
  // Lane-less calls and lanes' calls one after another, as a user types.
  const json calls[] = {
      json::parse(R"({"method":"ListHosts","args":[]})"),
      json::parse(R"({"method":"TerminalInput","args":["t1","l"]})"),
      json::parse(R"({"method":"TerminalInput","args":["t1","s"]})"),
      json::parse(R"({"method":"SetSetting","args":["theme","dark"]})"),
      json::parse(R"({"method":"ListHosts","args":[]})"),
      json::parse(R"({"method":"TerminalResize","args":["t2",80,24]})"),
      json::parse(R"({"method":"TerminalInput","args":["t1","\r"]})"),
  };
  std::mutex mu;
  std::vector<int> seen;  // for each call, the calls its thread had run with it
  CallLanes lanes;
  for (const json& call : calls) {
    lanes.run(call, [&] {
      std::lock_guard<std::mutex> lock(mu);
      seen.push_back(++callsOnThisThread);
    });
    ASSERT_TRUE(lanes.waitIdle(30s));
  }
  std::lock_guard<std::mutex> lock(mu);
  ASSERT_EQ(seen.size(), std::size(calls));
  for (size_t i = 1; i < seen.size(); i++) {
    SCOPED_TRACE(calls[i].dump());
    EXPECT_GT(seen[i], 1);  // not a fresh thread
  }
}

TEST(CallLanes, EveryCallStartsWhileOthersWaitAndFewThreadsAreKept) {
  // More calls block at once than threads are kept idle: each still starts.
  constexpr int kBlocked = CallLanes::kKeptIdle + 2;
  const json plain = json::parse(R"({"method":"Connect","args":[]})");
  auto inLane = [](int n) {
    return json{{"method", "TerminalInput"}, {"args", {"t" + std::to_string(n), "x"}}};
  };

  CallLanes lanes;
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    std::mutex mu;
    std::condition_variable cv;
    int running = 0;
    int reused = 0;  // blocked calls that ran on a thread that had run one before
    bool lateRan = false;
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();

    for (int i = 0; i < kBlocked; i++) {
      // Half have no lane, half hold a lane of their own.
      lanes.run(i % 2 ? plain : inLane(i), [&, gate] {
        {
          std::lock_guard<std::mutex> lock(mu);
          running++;
          if (++callsOnThisThread > 1) reused++;
        }
        cv.notify_all();
        gate.wait();
      });
    }
    {
      std::unique_lock<std::mutex> lock(mu);
      ASSERT_TRUE(cv.wait_for(lock, 30s, [&] { return running == kBlocked; }));
    }
    // Behind a held lane a call waits; beside them a lane-less call and
    // another lane's call run.
    lanes.run(inLane(0), [&] {
      std::lock_guard<std::mutex> lock(mu);
      lateRan = true;
    });
    std::promise<void> plainRan, otherRan;
    lanes.run(plain, [&] { plainRan.set_value(); });
    lanes.run(inLane(kBlocked), [&] { otherRan.set_value(); });
    plainRan.get_future().wait();
    otherRan.get_future().wait();
    {
      std::lock_guard<std::mutex> lock(mu);
      EXPECT_FALSE(lateRan);
    }
    release.set_value();
    ASSERT_TRUE(lanes.waitIdle(30s));
    std::lock_guard<std::mutex> lock(mu);
    EXPECT_TRUE(lateRan);
    if (round == 0) {
      EXPECT_EQ(reused, 0);  // nothing to reuse yet
    } else {
      // The second round finds the threads the first one left idle, but only
      // the few that are kept: the others ended when their call did.
      EXPECT_GE(reused, 1);
      EXPECT_LE(reused, CallLanes::kKeptIdle);
    }
  }
}

TEST(CallLanes, GoesWhileCallsRunAndThreadsIdle) {
  const json input = json::parse(R"({"method":"TerminalInput","args":["t1","x"]})");
  const json plain = json::parse(R"({"method":"ListHosts","args":[]})");
  auto ends = std::make_shared<ThreadEnds>();
  std::mutex mu;
  std::condition_variable cv;
  std::vector<int> order;
  bool held = false;
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  {
    CallLanes lanes;
    // A few threads that ran calls and now wait for more.
    for (int i = 0; i < 3; i++) lanes.run(plain, [&] { watchThisThread(ends); });
    ASSERT_TRUE(lanes.waitIdle(30s));
    // A lane held by its first call, with two more waiting behind it.
    lanes.run(input, [&, gate] {
      watchThisThread(ends);
      {
        std::lock_guard<std::mutex> lock(mu);
        held = true;
      }
      cv.notify_all();
      gate.wait();
      std::lock_guard<std::mutex> lock(mu);
      order.push_back(0);
    });
    for (int i = 1; i < 3; i++) {
      lanes.run(input, [&, i] {
        watchThisThread(ends);
        std::lock_guard<std::mutex> lock(mu);
        order.push_back(i);
      });
    }
    std::unique_lock<std::mutex> lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, 30s, [&] { return held; }));
  }
  // The calls already given still run, in order, and then every thread ends.
  release.set_value();
  std::unique_lock<std::mutex> lock(ends->mu);
  ASSERT_TRUE(ends->cv.wait_for(lock, 60s, [&] { return ends->started > 0 && ends->ended == ends->started; }));
  std::lock_guard<std::mutex> orderLock(mu);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

}  // namespace
}  // namespace kelvor::bridge
