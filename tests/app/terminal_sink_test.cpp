#include "app/terminal_sink.h"

#include "bridge/bridge.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kelvor::app
