/*
 * Runs PageDialogs against an EventBus whose subscriber plays the page: a dialog call emits
 * "dialog:request" and blocks until respond, a timeout or cancelAll ends it. An answer yields the
 * path, while the other two endings yield an empty path.
 */
#include <gtest/gtest.h>

#include <future>

#include "bridge/dialogs.h"

namespace kelvor::bridge {
namespace {

// Answers every dialog request from a listener thread, as a page would.
TEST(PageDialogs, PageAnswersRequest) {
  EventBus events;
  PageDialogs dialogs(events);
  std::promise<EventBus::json> seen;
  events.subscribe([&](const std::string& name, const EventBus::json& args) {
    if (name != "dialog:request") return;
    // A promise can be set only once, so a second request in this test would throw here.
    seen.set_value(args[0]);
    std::string id = args[0]["requestId"];
    std::thread([&dialogs, id] { (void)dialogs.respond(id, "/tmp/out.json"); }).detach();
  });
  auto path = dialogs.saveFile("Export SSH Hosts", "kelvssh-hosts.json", {{"KelvorSSH Host Export (*.json)", "*.json"}});
  ASSERT_TRUE(path.ok());
  EXPECT_EQ(path.value(), "/tmp/out.json");
  auto req = seen.get_future().get();
  EXPECT_EQ(req["kind"], "save");
  EXPECT_EQ(req["title"], "Export SSH Hosts");
  EXPECT_EQ(req["defaultName"], "kelvssh-hosts.json");
  EXPECT_EQ(req["filters"][0]["pattern"], "*.json");
  // The id was used up by the first answer, so answering again must fail.
  EXPECT_FALSE(dialogs.respond(req["requestId"], "/again").ok());
}

TEST(PageDialogs, NoAnswerCountsAsCancelled) {
  EventBus events;
  PageDialogs dialogs(events, std::chrono::milliseconds(50));
  auto path = dialogs.openFile("Import SSH Hosts", {});
  ASSERT_TRUE(path.ok());
  // Cancelling is a successful result with an empty path, not an error.
  EXPECT_EQ(path.value(), "");
}

TEST(PageDialogs, CancelAllEndsWaitingDialogs) {
  EventBus events;
  PageDialogs dialogs(events);
  std::promise<void> asked;
  events.subscribe([&](const std::string&, const EventBus::json&) { asked.set_value(); });
  auto f = std::async(std::launch::async, [&] { return dialogs.chooseFolder("Select Directory"); });
  // Waits until the request has been emitted; cancelling earlier could find no dialog to end.
  asked.get_future().wait();
  dialogs.cancelAll();
  EXPECT_EQ(f.get().value(), "");
  EXPECT_FALSE(dialogs.respond("unknown", "/x").ok());
}

}  // namespace
}  // namespace kelvor::bridge
