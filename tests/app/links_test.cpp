// Links of the program's own scheme: what a link creates, and what it must not.
#include <gtest/gtest.h>

#include "app/app.h"
#include "app/fake_dialogs.h"
#include "app/test_config.h"
#include "support/event_recorder.h"
#include "support/temp_dir.h"

namespace kelvor::app {
namespace {

// Feeds links of the kelvor-ssh scheme to a started App and checks which hosts get stored and
// which events go out. SetUp remembers the id of the host present right after start-up, so
// imported() can leave it out and only() can insist on a single new host. The recorder listens on
// the same bus the App was given, which ties each stored host to its event. A separate test
// without the fixture hands links over before start-up, when they have to be parked. Members are
// destroyed in reverse order, so app goes before the bus and dialogs it was given.
class LinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("USER", "tester", 1);
    app = std::make_unique<App>(events, dialogs, kelvor::testing::testServiceConfig());
    auto st = app->startup();
    ASSERT_TRUE(st.ok()) << st.error();
    localId = app->hosts().list().value().at(0).id;
  }
  void TearDown() override { app->shutdown(); }

  // Every host but the built-in local one.
  std::vector<host::Host> imported() {
    std::vector<host::Host> out;
    auto list = app->hosts().list();
    EXPECT_TRUE(list.ok());
    if (!list) return out;
    for (const auto& h : list.value())
      if (h.id != localId) out.push_back(h);
    return out;
  }
  host::Host only() {
    auto list = imported();
    EXPECT_EQ(list.size(), 1u);
    // EXPECT_EQ does not stop the test, so an empty list yields a default Host and the caller's
    // checks fail instead of indexing past the end.
    return list.empty() ? host::Host{} : list[0];
  }

  kelvor::testing::UserEnv env;
  bridge::EventBus events;
  kelvor::testing::FakeDialogs dialogs;
  kelvor::testing::EventRecorder recorder{events};
  std::unique_ptr<App> app;
  std::string localId;
};

TEST_F(LinksTest, HostAndUserOnlyFillsTheRest) {
  app->processOpenURL("kelvor-ssh://import?host=db.example.com&user=alice");
  auto h = only();
  EXPECT_EQ(h.host, "db.example.com");
  EXPECT_EQ(h.name, "db.example.com");
  EXPECT_EQ(h.port, 22);
  EXPECT_EQ(h.username, "alice");
  EXPECT_EQ(h.password, "");
  EXPECT_EQ(h.authType, "password");
  EXPECT_EQ(h.keyFile, "");
  EXPECT_EQ(h.color, "");
  EXPECT_FALSE(h.favorite);
  auto ev = recorder.all();
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].first, "host:imported");
  EXPECT_EQ(ev[0].second, bridge::EventBus::json::array({h.id}));
}

TEST_F(LinksTest, EveryParameterWithDecoding) {
  // Escapes are decoded after the query is split: %26 and %3D become "&" and "=" inside the
  // password without starting a new parameter. A bare "+" is a blank while %2B is a real plus, and
  // %C3%A9 gives the two UTF-8 bytes of é.
  app->processOpenURL(
      "kelvor-ssh://import?host=10.0.0.5&port=2222&name=My+Box%20%C3%A9&user=bob&password=p%26ss+w%3Drd%2B");
  auto h = only();
  EXPECT_EQ(h.host, "10.0.0.5");
  EXPECT_EQ(h.port, 2222);
  EXPECT_EQ(h.name, "My Box \xC3\xA9");
  EXPECT_EQ(h.username, "bob");
  EXPECT_EQ(h.password, "p&ss w=rd+");
}

TEST_F(LinksTest, MissingUserIsRoot) {
  app->processOpenURL("kelvor-ssh://import?host=h1");
  EXPECT_EQ(only().username, "root");
}

TEST_F(LinksTest, UnusablePortIsTwentyTwo) {
  for (const char* port : {"abc", "0", "", "22x", "-5", "70000"}) {
    app->processOpenURL(std::string("kelvor-ssh://import?host=p&port=") + port);
  }
  auto list = imported();
  // A bad port does not reject the link: six links give six hosts. "22x" shows that trailing text
  // spoils a number, and 70000 is above the 65535 a port can hold.
  ASSERT_EQ(list.size(), 6u);
  for (auto& h : list) EXPECT_EQ(h.port, 22);
}

TEST_F(LinksTest, FirstValueWinsAndOtherParametersAreIgnored) {
  // The valueless "flag" and the broken escape in "bad" belong to parameters nobody reads, so
  // neither may spoil the import.
  app->processOpenURL("kelvor-ssh://import?x=1&host=first&host=second&user=u1&user=u2&flag&bad=%zz");
  auto h = only();
  EXPECT_EQ(h.host, "first");
  EXPECT_EQ(h.username, "u1");
}

TEST_F(LinksTest, SchemeIsComparedLowerCased) {
  app->processOpenURL("KELVOR-SSH://import?host=upper");
  EXPECT_EQ(only().host, "upper");
}

TEST_F(LinksTest, SameLinkTwiceMakesTwoHosts) {
  const std::string link = "kelvor-ssh://import?host=twice&user=u";
  app->processOpenURL(link);
  app->processOpenURL(link);
  auto list = imported();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_NE(list[0].id, list[1].id);
  auto ev = recorder.all();
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_NE(ev[0].second, ev[1].second);
}

TEST_F(LinksTest, OtherActionsSchemesAndGarbageDoNothing) {
  // Unlike the scheme, the action is compared with its case, so IMPORT is refused. A port after
  // the action, a missing "//" and a longer word such as "imports" are refused too.
  for (const char* link : {"kelvor-ssh://export?host=h", "kelvor-ssh://IMPORT?host=h", "kelvor-ssh://import:99?host=h",
                           "kelvor-ssh:import?host=h", "ssh://import?host=h", "https://import?host=h", "not a link",
                           "", "kelvor-ssh://", "kelvor-ssh://imports?host=h"}) {
    app->processOpenURL(link);
  }
  EXPECT_TRUE(imported().empty());
  EXPECT_TRUE(recorder.all().empty());
}

TEST(LinksBeforeStartup, OnlyTheLastParkedLinkIsProcessed) {
  setenv("USER", "tester", 1);
  kelvor::testing::UserEnv env;
  bridge::EventBus events;
  kelvor::testing::FakeDialogs dialogs;
  kelvor::testing::EventRecorder recorder(events);
  App app(events, dialogs, kelvor::testing::testServiceConfig());
  app.handleOpenURL("kelvor-ssh://import?host=early");
  app.handleOpenURL("kelvor-ssh://import?host=late");
  ASSERT_TRUE(app.startup().ok());
  ASSERT_TRUE(recorder.waitFor(1));
  auto id = recorder.all()[0].second[0].get<std::string>();
  EXPECT_EQ(app.hosts().get(id).value().host, "late");
  // After start-up a link is processed at once, on its own task.
  app.handleOpenURL("kelvor-ssh://import?host=after");
  ASSERT_TRUE(recorder.waitFor(2));
  app.shutdown();
  // Three links were handed over and two events came out, so "early" was replaced by "late" rather
  // than queued before it.
  EXPECT_EQ(recorder.all().size(), 2u);
}

}  // namespace
}  // namespace kelvor::app
