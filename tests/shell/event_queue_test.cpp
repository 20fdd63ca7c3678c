// The queue of events on their way to the page: bounded hand-overs, a few in
// flight, the window's own events first, and emitters that wait while the
// page catches up.
#include "shell/event_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace kelvor::shell {
namespace {

using namespace std::chrono_literals;

std::string ev(int n) { return "{\"n\":" + std::to_string(n) + "}"; }  // 7 bytes
std::optional<std::string> batch(std::string text) { return text; }

TEST(EventQueue, BatchesAreBoundedAndTheFirstPushSchedulesOnce) {
  EventQueue q({20, 1, 1000});
  EXPECT_TRUE(q.push(ev(1), false));  // schedule
  EXPECT_FALSE(q.push(ev(2), false));  // already scheduled
  EXPECT_FALSE(q.push(ev(3), false));
  // Two 7-byte events and a comma fit in 20 bytes, three do not.
  EXPECT_EQ(q.take(), batch(ev(1) + "," + ev(2)));
  EXPECT_EQ(q.take(), std::nullopt);   // one batch in flight at most
  EXPECT_FALSE(q.push(ev(4), false));  // the end of the hand-over schedules the next
  EXPECT_TRUE(q.finished());
  EXPECT_EQ(q.take(), batch(ev(3) + "," + ev(4)));
  EXPECT_FALSE(q.finished());  // nothing left
  EXPECT_EQ(q.take(), std::nullopt);
  EXPECT_TRUE(q.push(ev(5), false));
}

TEST(EventQueue, SeveralBatchesGoInFlightUpToTheLimit) {
  EventQueue q({7, 2, 1000});  // one event a batch
  for (int i = 1; i <= 4; i++) q.push(ev(i), false);
  EXPECT_EQ(q.take(), batch(ev(1)));
  EXPECT_EQ(q.take(), batch(ev(2)));
  EXPECT_EQ(q.take(), std::nullopt);
  EXPECT_TRUE(q.finished());
  EXPECT_EQ(q.take(), batch(ev(3)));
  EXPECT_EQ(q.take(), std::nullopt);
}

TEST(EventQueue, AnEventLargerThanABatchGoesAlone) {
  EventQueue q({10, 1, 1000});
  std::string big(50, 'x');
  q.push(ev(1), false);
  q.push(big, false);
  q.push(ev(2), false);
  EXPECT_EQ(q.take(), batch(ev(1)));
  q.finished();
  EXPECT_EQ(q.take(), batch(big));
  q.finished();
  EXPECT_EQ(q.take(), batch(ev(2)));
}

TEST(EventQueue, UrgentEventsGoAheadAndDoNotWaitForBatchesInFlight) {
  EventQueue q({20, 1, 1000});
  q.push(ev(1), false);
  q.push(ev(2), false);
  q.push(ev(3), false);
  q.push("{\"m\":1}", true);
  q.push("{\"m\":2}", true);
  // Ahead of what was not handed over yet, in their own order.
  EXPECT_EQ(q.take(), batch("{\"m\":1},{\"m\":2}," + ev(1) + "," + ev(2)));
  // A batch is in flight: the next urgent event is handed over at once, alone.
  EXPECT_TRUE(q.push("{\"m\":3}", true));
  EXPECT_EQ(q.take(), batch("{\"m\":3}"));
  EXPECT_EQ(q.take(), std::nullopt);
  // Hand-overs end in the order they were given: the first one frees the batch's place.
  EXPECT_TRUE(q.finished());
  EXPECT_EQ(q.take(), batch(ev(3)));
  EXPECT_FALSE(q.finished());  // the urgent one
  EXPECT_EQ(q.take(), std::nullopt);
}

TEST(EventQueue, EmittersWaitWhileTooMuchWaitsAndUrgentOnesNever) {
  EventQueue q({16, 1, 16});
  q.push(ev(1), false);
  q.push(ev(2), false);
  EXPECT_EQ(q.queuedBytes(), 15u);
  q.push(ev(3), false);  // 15 < 16: room for one more
  std::atomic<bool> pushed{false};
  std::thread emitter([&] {
    q.push(ev(4), false);
    pushed = true;
  });
  std::this_thread::sleep_for(100ms);  // time for the emitter to run into the limit
  EXPECT_FALSE(pushed.load());
  q.push("{\"m\":1}", true);  // the main thread's event does not wait
  auto first = q.take();      // makes room
  emitter.join();
  EXPECT_TRUE(pushed.load());
  EXPECT_EQ(first, batch("{\"m\":1}," + ev(1) + "," + ev(2)));
  q.finished();
  EXPECT_EQ(q.take(), batch(ev(3) + "," + ev(4)));
}

TEST(EventQueue, StopLetsWaitingEmittersGoAndDropsEverything) {
  EventQueue q({8, 1, 8});
  q.push(ev(1), false);
  q.push(ev(2), false);
  std::thread emitter([&] { EXPECT_FALSE(q.push(ev(3), false)); });
  std::this_thread::sleep_for(50ms);
  q.stop();
  emitter.join();
  EXPECT_EQ(q.take(), std::nullopt);
  EXPECT_FALSE(q.push(ev(4), true));
  EXPECT_EQ(q.take(), std::nullopt);
  EXPECT_FALSE(q.finished());
}

// A page whose hand-overs never end (its script hangs) is not waited for for
// good: once it has taken nothing in for the stall limit, what waits for it
// is dropped and emitters go on, until it ends a hand-over again.
TEST(EventQueue, APageThatTakesNothingInLosesItsPlaceAndEmittersGoOn) {
  EventQueue q({8, 1, 8, 200ms});  // one event a batch
  q.push(ev(1), false);
  EXPECT_EQ(q.take(), batch(ev(1)));  // in flight, and it never ends
  q.push(ev(2), false);
  q.push(ev(3), false);  // 14 bytes wait: the next emitter waits
  auto emitter = std::async(std::launch::async, [&] { return q.push(ev(4), false); });
  if (emitter.wait_for(10s) != std::future_status::ready) {
    q.stop();
    FAIL() << "the emitter still waits for a page that takes nothing in";
  }
  EXPECT_FALSE(emitter.get());
  EXPECT_TRUE(q.lost());
  EXPECT_EQ(q.queuedBytes(), 0u);
  // Later events are dropped without waiting; the window's own still go.
  for (int i = 5; i < 20; i++) q.push(ev(i), false);
  EXPECT_EQ(q.queuedBytes(), 0u);
  EXPECT_TRUE(q.push("{\"m\":1}", true));
  EXPECT_EQ(q.take(), batch("{\"m\":1}"));
  // The page comes back: its hand-overs end, and it takes events again.
  q.finished();
  EXPECT_FALSE(q.lost());
  q.finished();
  EXPECT_TRUE(q.push(ev(20), false));
  EXPECT_EQ(q.take(), batch(ev(20)));
}

// An emitter that waits for a page taking its events in slowly is not cut
// off: each hand-over it ends counts as a sign of life.
TEST(EventQueue, APageThatTakesEventsInSlowlyKeepsItsPlace) {
  EventQueue q({8, 1, 8, 3s});
  q.push(ev(1), false);
  EXPECT_EQ(q.take(), batch(ev(1)));
  q.push(ev(2), false);
  q.push(ev(3), false);
  std::atomic<int> pushed{0};
  std::thread emitter([&] {
    for (int i = 4; i < 8; i++) {
      q.push(ev(i), false);
      pushed++;
    }
  });
  // Every event comes through, one hand-over at a time, each well within the limit.
  int seen = 1;
  while (seen < 7) {
    std::this_thread::sleep_for(10ms);
    q.finished();
    if (auto b = q.take()) {
      EXPECT_EQ(*b, ev(seen + 1));
      seen++;
    }
  }
  emitter.join();
  EXPECT_EQ(pushed.load(), 4);
  EXPECT_FALSE(q.lost());
}

}  // namespace
}  // namespace kelvor::shell
