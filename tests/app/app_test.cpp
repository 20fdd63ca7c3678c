/*
 * Runs a whole App against a temporary user environment and checks what survives a restart, what
 * the bridge methods answer and what reaches the log. Tests of saved state start one App in an
 * inner scope, shut it down, and start another on the same data. Tests of page calls bind the
 * methods of a started App to a local Bridge and call them by name with a JSON array of arguments.
 * Dialogs are faked, so no window opens, and events are observed through the shared bus.
 */
#include "app/app.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include <thread>

#include "app/fake_dialogs.h"
#include "app/test_config.h"
#include "common/log.h"
#include "common/paths.h"
#include "support/temp_dir.h"

namespace kelvor::app {
namespace {

// The environment, event bus and dialogs belong to the fixture and so outlive every App made in a
// test body, including the second one after a restart.
class AppTest : public ::testing::Test {
 protected:
  // Overwrites USER, because the local host's username is expected to be exactly "tester".
  void SetUp() override { setenv("USER", "tester", 1); }
  // Uses EXPECT and not ASSERT, since a fatal assertion can only return from a void function. A
  // failed startup is therefore reported, and the test goes on with the App.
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

// The second start must find the stored record and not add another, so the count stays 1.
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
    // A machine without a host name falls back to "localhost", so the test mirrors that choice.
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
  // Still one record: the converted host takes the role, and no fresh local host is added beside
  // it.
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
  // Deleting an unknown id succeeds; only the local record is refused.
  EXPECT_TRUE(b.call("DeleteHost", bridge::json::array({"missing"})).ok());
  app->shutdown();
}

// The first call takes 1, four threads of 1000 calls take 2 to 4001, and the next gets 4002. An
// increment lost to a race would make the last number smaller.
TEST_F(AppTest, UniqueIdCountsFromOneAcrossThreads) {
  auto app = start();
  EXPECT_EQ(app->uniqueID(), 1);
  std::vector<std::thread> ts;
  for (int i = 0; i < 4; i++) ts.emplace_back([&] {
      for (int k = 0; k < 1000; k++) (void)app->uniqueID();
    });
  // Joining first makes sure that all 4000 calls are done before the final number is read.
  for (auto& t : ts) t.join();
  EXPECT_EQ(app->uniqueID(), 4002);
  app->shutdown();
}

TEST_F(AppTest, BadKeyFileStopsStartup) {
  // The directory has to be made by hand, as no App has run yet to create it.
  ASSERT_TRUE(makeDirs(env.dataDir(), 0700).ok());
  ASSERT_TRUE(writeFileWithMode(env.dataDir() + "/.key", "short", 0600).ok());
  // Built directly because start() expects success. The five bytes of "short" give the length 5 in
  // the error.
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
    // Enabling twice on purpose: the second call must succeed and leave the integration running.
    ASSERT_TRUE(app->setKelvorDBIntegration(true).ok());
    EXPECT_TRUE(app->integrationRunning());
    app->shutdown();
  }
  {
    auto app = start();
    // Nothing switches it on in this run, so it can only come from the setting saved by the first
    // one.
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
  // The comparison adds 1 for the snippet event and 0 for others, so unrelated events do not
  // disturb the count.
  events.subscribe([&](const std::string& name, const bridge::json&) { changed += name == "snippets:changed"; });
  auto id = b.call("SaveSnippet", bridge::json::array({{{"trigger", "ll"}, {"command", "ls -l"}}}));
  ASSERT_TRUE(id.ok());
  EXPECT_EQ(changed, 1);
  // The trigger "ll" is already taken, so the save fails and no event may follow.
  EXPECT_FALSE(b.call("SaveSnippet", bridge::json::array({{{"trigger", "ll"}, {"command", "x"}}})).ok());
  EXPECT_EQ(changed, 1);
  // Deleting an unknown id counts as success, and the event is sent even though nothing was
  // removed.
  EXPECT_TRUE(b.call("DeleteSnippet", bridge::json::array({"nope"})).ok());
  EXPECT_EQ(changed, 2);
  app->shutdown();
}

// Text from the page reaches the log escaped and cut: it can neither forge a
// line nor fill the log.
TEST_F(AppTest, PageTextIsLoggedEscapedAndCut) {
  auto app = start();
  bridge::Bridge b;
  app->bindMethods(b);
  kelvor::testing::TempDir tmp;
  const std::string capture = tmp.path() + "/stderr";
  // Text buffered before the switch must go to the old stderr, or it would land in the capture and
  // upset the line count.
  std::fflush(stderr);
  // Keeps a second descriptor for the real stderr, the only way back once descriptor 2 is
  // replaced.
  int saved = ::dup(2);
  int fd = ::open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ::dup2(fd, 2);
  ::close(fd);
  // Holds a newline, a carriage return, an escape sequence and a two-byte UTF-8 control character,
  // each of which must come out as \x text.
  const std::string forged = "x\n2026/01/01 00:00:00 [app] forged\r\x1b[2J\xc2\x9b";
  auto r = b.call("StopForward", bridge::json::array({forged + std::string(1 << 20, 'y')}));
  // The first two bytes are never valid in UTF-8 and must be escaped, while the well-formed "é"
  // stays as it is.
  auto r2 = b.call("StopForward", bridge::json::array({"\xff\xfe é"}));
  // Flushes into the capture file, then restores stderr before the next ASSERT, since a failing
  // one leaves the test at once and would keep stderr redirected.
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_TRUE(r2.ok()) << r2.error();
  std::ifstream in(capture);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u);  // "StopForward" and "StopForward done" for each call
  const std::string value = "x\\x0a2026/01/01 00:00:00 [app] forged\\x0d\\x1b[2J\\xc2\\x9b";
  for (int i : {0, 1}) {
    EXPECT_NE(lines[i].find(value), std::string::npos) << lines[i].substr(0, 300);
    // The count is of the raw argument, before escaping and cutting: 41 + 1048576 = 1048617 bytes.
    EXPECT_NE(lines[i].find("…(" + std::to_string(forged.size() + (1 << 20)) + " bytes)"), std::string::npos);
    EXPECT_LT(lines[i].size(), 400u);
  }
  EXPECT_NE(lines[2].find("fwdID=\\xff\\xfe é"), std::string::npos) << lines[2];
  for (const std::string& line : lines) EXPECT_EQ(line.find('\x1b'), std::string::npos);
  // The limit itself: 200 bytes pass whole, and 201 are cut to 200 with the full length appended.
  EXPECT_EQ(logValue(std::string(200, 'a')), std::string(200, 'a'));
  EXPECT_EQ(logValue(std::string(201, 'a')), std::string(200, 'a') + "…(201 bytes)");
  app->shutdown();
}

// The page's form requires a name and an address; a call without them stores nothing.
TEST_F(AppTest, SaveHostRefusesARecordWithoutNameOrAddress) {
  auto app = start();
  bridge::Bridge b;
  app->bindMethods(b);
  const size_t before = app->hosts().list().value().size();
  // The name is checked before the address, so the empty record complains of the name alone.
  // Blanks and tabs count as missing.
  const std::vector<std::pair<bridge::json, std::string>> cases = {
      {bridge::json::object(), "a host needs a name"},
      {{{"host", "example.com"}}, "a host needs a name"},
      {{{"name", "  "}, {"host", "example.com"}}, "a host needs a name"},
      {{{"name", "web"}}, "a host needs an address"},
      {{{"name", "web"}, {"host", "\t"}}, "a host needs an address"},
  };
  for (const auto& [record, error] : cases) {
    // Adds the record to a failure message, which otherwise would not tell which case failed.
    SCOPED_TRACE(record.dump());
    auto r = b.call("SaveHost", bridge::json::array({record}));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), error);
  }
  EXPECT_EQ(app->hosts().list().value().size(), before);
  // The same call with both fields is stored, so the refusals above come from the records and not
  // from the call's form.
  auto ok = b.call("SaveHost", bridge::json::array({{{"name", "web"}, {"host", "example.com"}}}));
  ASSERT_TRUE(ok.ok()) << ok.error();
  EXPECT_EQ(app->hosts().list().value().size(), before + 1);
  app->shutdown();
}

}  // namespace
}  // namespace kelvor::app

namespace kelvor::app {
namespace {

// The names come back in byte order, capitals first: "B.txt" before "b.txt". The "/./" in the
// request must not show up in the returned paths.
TEST_F(AppTest, LocalListingAndDialogs) {
  auto app = start();
  bridge::Bridge b;
  app->bindMethods(b);
  const std::string dir = env.homeDir() + "/files";
  ASSERT_TRUE(makeDirs(dir + "/sub", 0755).ok());
  ASSERT_TRUE(writeFileWithMode(dir + "/b.txt", "12345", 0640).ok());
  ASSERT_TRUE(writeFileWithMode(dir + "/B.txt", "", 0600).ok());
  // The link target is relative and so resolves inside the listed directory.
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
  // A symbolic link is marked with a capital "L", unlike the "l" that ls prints.
  EXPECT_EQ(list[2]["mode"].get<std::string>().substr(0, 1), "L");
  EXPECT_EQ(list[2]["isDir"], false);
  EXPECT_EQ(list[3]["isDir"], true);
  auto missing = b.call("LocalListDir", bridge::json::array({dir + "/nope"}));
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("No such file or directory"), std::string::npos) << missing.error();
  EXPECT_EQ(b.call("LocalGetHome", bridge::json::array()).value(), env.homeDir());

  // One answer for three dialogs: the first call takes it, and the later two return "", as when
  // the user cancels.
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
