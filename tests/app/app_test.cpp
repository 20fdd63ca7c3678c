#include "app/app.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <thread>

#include "app/fake_dialogs.h"
#include "app/test_config.h"
#include "common/paths.h"
#include "support/temp_dir.h"

namespace kelvor::app {
namespace {

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("USER", "tester", 1); }
  std::unique_ptr<App> start() {
    auto a = std::make_unique<App>(events, dialogs, kelvor::testing::testServiceConfig());
    auto st = a->startup();
    EXPECT_TRUE(st.ok()) << st.error();
    return a;
  }
  kelvor::testing::UserEnv env;
  bridge::EventBus events;
  kelvor::testing::FakeDialogs dialogs;
};

TEST_F(AppTest, FirstStartCreatesLocalHostOnce) {
  {
    auto app = start();
    auto list = app->hosts().list().value();
    ASSERT_EQ(list.size(), 1u);
    const auto& h = list[0];
    EXPECT_EQ(h.authType, "local");
    EXPECT_EQ(h.host, "localhost");
    EXPECT_EQ(h.port, 22);
    EXPECT_EQ(h.color, "#22c55e");
    EXPECT_EQ(h.sortOrder, -1);
    EXPECT_EQ(h.username, "tester");
    EXPECT_EQ(h.name, hostName().empty() ? "localhost" : hostName());
    app->shutdown();
  }
  auto again = start();
  EXPECT_EQ(again->hosts().list().value().size(), 1u);
  again->shutdown();
}

TEST_F(AppTest, ExistingLoopbackHostBecomesLocal) {
  {
    auto app = start();
    auto local = app->hosts().list().value()[0];
    ASSERT_TRUE(app->hosts().remove(local.id).ok());
    host::HostConfig h;
    h.name = "my box";
    h.host = "127.0.0.1";
    h.port = 2222;
    h.username = "me";
    h.authType = "password";
    h.password = "pw";
    ASSERT_TRUE(app->hosts().save(h).ok());
    app->shutdown();
  }
  auto app = start();
  auto list = app->hosts().list().value();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "my box");
  EXPECT_EQ(list[0].authType, "local");
  EXPECT_EQ(list[0].port, 22);
  EXPECT_EQ(list[0].password, "pw");
  app->shutdown();
}

TEST_F(AppTest, LocalHostCannotBeDeleted) {
  auto app = start();
  bridge::Bridge b;
  app->bindMethods(b);
  auto local = app->hosts().list().value()[0];
  auto r = b.call("DeleteHost", bridge::json::array({local.id}));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "the local connection cannot be deleted");
  EXPECT_TRUE(b.call("DeleteHost", bridge::json::array({"missing"})).ok());
  app->shutdown();
}

TEST_F(AppTest, UniqueIdCountsFromOneAcrossThreads) {
  auto app = start();
  EXPECT_EQ(app->uniqueID(), 1);
  std::vector<std::thread> ts;
  for (int i = 0; i < 4; i++) ts.emplace_back([&] {
      for (int k = 0; k < 1000; k++) (void)app->uniqueID();
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(app->uniqueID(), 4002);
  app->shutdown();
}

TEST_F(AppTest, BadKeyFileStopsStartup) {
  ASSERT_TRUE(makeDirs(env.dataDir(), 0700).ok());
  ASSERT_TRUE(writeFileWithMode(env.dataDir() + "/.key", "short", 0600).ok());
  App app(events, dialogs, kelvor::testing::testServiceConfig());
  auto st = app.startup();
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "failed to init encryption: encryption key has unexpected length 5 (want 32)");
}

TEST_F(AppTest, IntegrationFollowsSetting) {
  {
    auto app = start();
    EXPECT_FALSE(app->integrationRunning());
    ASSERT_TRUE(app->setKelvorDBIntegration(true).ok());
    ASSERT_TRUE(app->setKelvorDBIntegration(true).ok());
    EXPECT_TRUE(app->integrationRunning());
    app->shutdown();
  }
  {
    auto app = start();
    EXPECT_TRUE(app->integrationRunning());
    ASSERT_TRUE(app->setKelvorDBIntegration(false).ok());
    EXPECT_FALSE(app->integrationRunning());
    EXPECT_EQ(app->settings().get("kelvor_db_integration"), "false");
    app->shutdown();
  }
}

TEST_F(AppTest, SnippetEventsFollowSuccessOnly) {
  auto app = start();
  bridge::Bridge b;
  app->bindMethods(b);
  int changed = 0;
  events.subscribe([&](const std::string& name, const bridge::json&) { changed += name == "snippets:changed"; });
  auto id = b.call("SaveSnippet", bridge::json::array({{{"trigger", "ll"}, {"command", "ls -l"}}}));
  ASSERT_TRUE(id.ok());
  EXPECT_EQ(changed, 1);
  EXPECT_FALSE(b.call("SaveSnippet", bridge::json::array({{{"trigger", "ll"}, {"command", "x"}}})).ok());
  EXPECT_EQ(changed, 1);
  EXPECT_TRUE(b.call("DeleteSnippet", bridge::json::array({"nope"})).ok());
  EXPECT_EQ(changed, 2);
  app->shutdown();
}

}  // namespace
}  // namespace kelvor::app

namespace kelvor::app {
namespace {

TEST_F(AppTest, LocalListingAndDialogs) {
  auto app = start();
  bridge::Bridge b;
  app->bindMethods(b);
  const std::string dir = env.homeDir() + "/files";
  ASSERT_TRUE(makeDirs(dir + "/sub", 0755).ok());
  ASSERT_TRUE(writeFileWithMode(dir + "/b.txt", "12345", 0640).ok());
  ASSERT_TRUE(writeFileWithMode(dir + "/B.txt", "", 0600).ok());
  ASSERT_EQ(symlink("b.txt", (dir + "/link").c_str()), 0);
  auto r = b.call("LocalListDir", bridge::json::array({dir + "/./"}));
  ASSERT_TRUE(r.ok()) << r.error();
  const auto& list = r.value();
  ASSERT_EQ(list.size(), 4u);
  std::vector<std::string> names;
  for (auto& e : list) names.push_back(e["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"B.txt", "b.txt", "link", "sub"}));
  EXPECT_EQ(list[1]["path"], dir + "/b.txt");
  EXPECT_EQ(list[1]["size"], 5);
  EXPECT_EQ(list[1]["mode"], "-rw-r-----");
  EXPECT_EQ(list[2]["mode"].get<std::string>().substr(0, 1), "L");
  EXPECT_EQ(list[2]["isDir"], false);
  EXPECT_EQ(list[3]["isDir"], true);
  auto missing = b.call("LocalListDir", bridge::json::array({dir + "/nope"}));
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("No such file or directory"), std::string::npos) << missing.error();
  EXPECT_EQ(b.call("LocalGetHome", bridge::json::array()).value(), env.homeDir());

  dialogs.answers = {"/picked/key"};
  EXPECT_EQ(b.call("BrowseKeyFile", bridge::json::array()).value(), "/picked/key");
  EXPECT_EQ(dialogs.lastTitle, "Select SSH Key File");
  EXPECT_EQ(b.call("BrowseLocalDir", bridge::json::array()).value(), "");
  EXPECT_EQ(dialogs.lastTitle, "Select Directory");
  EXPECT_EQ(b.call("SaveFileDialog", bridge::json::array({"notes.txt"})).value(), "");
  EXPECT_EQ(dialogs.lastDefaultName, "notes.txt");
  app->shutdown();
}

}  // namespace
}  // namespace kelvor::app
