#include "app/terminal_sink.h"

#include "bridge/bridge.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace kelvor::app {
namespace {

TEST(TerminalSink, HoldsOutputUntilNamedAndJoinsSplitCharacters) {
  bridge::EventBus bus;
  std::vector<std::pair<std::string, std::string>> seen;
  bus.subscribe([&](const std::string& name, const bridge::json& args) {
    seen.emplace_back(name, args[0].get<std::string>());
  });
  TerminalSink sink(bus);
  sink.output("prompt \xE2\x82");  // "€" cut after two bytes
  EXPECT_TRUE(seen.empty());
  sink.setId("h-term-1");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], (std::pair<std::string, std::string>{"terminal:data:h-term-1", "prompt "}));
  sink.output("\xAC!");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].second, "€!");
  // Standard error is decoded on its own: its bytes do not complete stdout's.
  sink.output("\xC3", false);
  sink.output("\xA9", true);
  sink.output("\xA9", false);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[2].second, "\xEF\xBF\xBD");
  EXPECT_EQ(seen[3].second, "é");
}

// While emitting waits for a page, output piles up in the sink only up to
// kHoldAt before the source is told to hold; it is let go once the page has
// taken it, and all of it arrives in order, each chunk its own event.
TEST(TerminalSink, WithAPumpAsksTheSourceToHoldWhileThePageIsBehind) {
  bridge::EventBus bus;
  std::mutex mu;
  std::condition_variable cv;
  bool open = false;
  int emissions = 0;
  std::vector<std::string> seen;
  int rooms = 0;
  bus.subscribe([&](const std::string& name, const bridge::json& args) {
    std::unique_lock<std::mutex> lock(mu);
    EXPECT_EQ(name, "terminal:data:t");
    seen.push_back(args[0].get<std::string>());
    ++emissions;
    cv.notify_all();
    cv.wait(lock, [&] { return open; });
  });
  auto pump = std::make_shared<TerminalPump>();
  auto sink = std::make_shared<TerminalSink>(bus, pump);
  sink->setOnRoom([&] {
    std::lock_guard<std::mutex> lock(mu);
    ++rooms;
    cv.notify_all();
  });
  EXPECT_FALSE(sink->output("first;"));
  sink->setId("t");
  {
    std::unique_lock<std::mutex> lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return emissions == 1; }));
  }
  // The page is stalled on the first emission: the rest waits in the sink.
  std::vector<std::string> sent{"first;"};
  std::size_t sentBytes = 0;
  const std::string chunk(4096, 'x');
  std::size_t firstHold = 0;
  for (std::size_t i = 1; i <= TerminalSink::kHoldAt / chunk.size() + 8; ++i) {
    std::string piece = std::to_string(i) + chunk;
    sent.push_back(piece);
    sentBytes += piece.size();
    bool hold = sink->output(piece);
    if (hold && firstHold == 0) firstHold = sentBytes;
    if (firstHold != 0) {
      EXPECT_TRUE(hold) << "chunk " << i;
    }
  }
  EXPECT_GE(firstHold, TerminalSink::kHoldAt);
  EXPECT_LT(firstHold, TerminalSink::kHoldAt + chunk.size() + 8);
  {
    std::lock_guard<std::mutex> lock(mu);
    EXPECT_EQ(rooms, 0);
    open = true;
    cv.notify_all();
  }
  std::unique_lock<std::mutex> lock(mu);
  ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return rooms == 1 && seen.size() == sent.size(); }));
  EXPECT_TRUE(seen == sent);
  lock.unlock();
  pump->stop();
}

}  // namespace
}  // namespace kelvor::app
