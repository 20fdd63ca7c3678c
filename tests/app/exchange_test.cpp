/*
 * Drives host and shortcode export and import through bridge calls by method name, with a fake
 * dialog supplying the file path. Each test queues a path, makes the call, then checks the
 * returned count or error, the file on disk, the stored entries and the events sent. Queue order
 * matters, because each dialog uses up one path and an empty queue counts as a cancelled dialog.
 * Expected host totals include one entry that is there after startup, before a test adds its own.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/app.h"
#include "app/fake_dialogs.h"
#include "app/test_config.h"
#include "common/paths.h"
#include "support/temp_dir.h"

namespace kelvor::app {
namespace {

// Gives each test a fresh App wired to a bridge, an event bus and fake dialogs. Tests steer the
// app by changing dialogs.answers between calls, so the fixture's own dialogs object must be the
// one the app asks.
class ExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = std::make_unique<App>(events, dialogs, kelvor::testing::testServiceConfig());
    ASSERT_TRUE(app->startup().ok());
    app->bindMethods(bridge);
    // Keeps the count from each import event, so a test can check both that exactly one was sent
    // and what it said.
    events.subscribe([this](const std::string& name, const bridge::json& args) {
      if (name == "hosts:imported") imported.push_back(args[0].get<int64_t>());
    });
  }
  // Runs even when an assertion in SetUp fails; app is assigned before the first assertion there,
  // so the pointer is set.
  void TearDown() override { app->shutdown(); }

  // Saves a password host and returns its id, which can serve as the jump of a later host. The
  // password is derived from the name, so a test can search an export for it: "inner" gets
  // "pw-inner".
  std::string addHost(const std::string& name, const std::string& jump = "") {
    host::HostConfig h;
    h.name = name;
    h.host = name + ".example";
    h.username = "u";
    h.authType = "password";
    h.password = "pw-" + name;
    h.jumpHostId = jump;
    return app->hosts().save(h).value();
  }

  // Declared first, so it is built before app and destroyed after it; events and dialogs likewise
  // outlive app.
  kelvor::testing::UserEnv env;
  bridge::EventBus events;
  kelvor::testing::FakeDialogs dialogs;
  std::unique_ptr<App> app;
  bridge::Bridge bridge;
  std::vector<int64_t> imported;
};

TEST_F(ExchangeTest, ExportThenImportRoundTrip) {
  std::string bastion = addHost("bastion");
  addHost("inner", bastion);
  const std::string file = env.homeDir() + "/export.json";
  dialogs.answers = {file};
  // The null selection exports both added hosts, and true puts their passwords into the file in
  // plain text.
  auto r = bridge.call("ExportHosts", bridge::json::array({nullptr, true}));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(dialogs.lastTitle, "Export SSH Hosts");
  EXPECT_EQ(dialogs.lastDefaultName, "kelvssh-hosts.json");
  ASSERT_EQ(dialogs.lastFilters.size(), 1u);
  EXPECT_EQ(dialogs.lastFilters[0].displayName, "KelvorSSH Host Export (*.json)");
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // The mask drops the file type bits; what remains must be read and write for the owner alone,
  // since the file holds passwords.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto text = readWholeFile(file).value();
  EXPECT_NE(text.find("\"password\": \"pw-inner\""), std::string::npos);
  // The startup entry of type "local" must stay out of the export, or the import below would count
  // 3.
  EXPECT_EQ(text.find("\"auth_type\": \"local\""), std::string::npos);

  // The export consumed the first answer, so the import needs the path queued again.
  dialogs.answers = {file};
  auto n = bridge.call("ImportHosts", bridge::json::array());
  ASSERT_TRUE(n.ok()) << n.error();
  EXPECT_EQ(n.value(), 2);
  EXPECT_EQ(imported, std::vector<int64_t>{2});
  auto hosts = app->hosts().list().value();
  // One startup entry, two originals and two imported copies: an import adds hosts even when the
  // names exist already.
  ASSERT_EQ(hosts.size(), 5u);
  // The imported inner host points at the imported bastion, not the original.
  std::string newBastion, newInnerJump;
  // Names now occur twice, so ids tell the copies apart: the new bastion has another id, and the
  // new inner has a jump other than the old bastion.
  for (auto& h : hosts) {
    if (h.name == "bastion" && h.id != bastion) newBastion = h.id;
    if (h.name == "inner" && h.jumpHostId != bastion) newInnerJump = h.jumpHostId;
  }
  EXPECT_FALSE(newBastion.empty());
  EXPECT_EQ(newInnerJump, newBastion);
}

TEST_F(ExchangeTest, SealedExportImportsOnlyWithItsPassphrase) {
  addHost("vault");
  const std::string file = env.homeDir() + "/sealed.json";
  dialogs.answers = {file};
  auto r = bridge.call("ExportHostsSealed", bridge::json::array({nullptr, "correct horse"}));
  ASSERT_TRUE(r.ok()) << r.error();
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto text = readWholeFile(file).value();
  // Neither the password nor a readable trace of it may appear, unlike in the plain export.
  EXPECT_EQ(text.find("pw-vault"), std::string::npos);
  EXPECT_NE(text.find("\"sealed\""), std::string::npos);

  // Nothing waits yet; then ImportHosts asks for the passphrase and imports nothing.
  auto early = bridge.call("ImportSealedHosts", bridge::json::array({"correct horse"}));
  ASSERT_FALSE(early.ok());
  dialogs.answers = {file};
  auto asked = bridge.call("ImportHosts", bridge::json::array());
  ASSERT_FALSE(asked.ok());
  EXPECT_EQ(asked.error(), "passphrase required");
  // No path is queued here: the call works on the file that ImportHosts picked. A wrong passphrase
  // leaves that file waiting, so the right one below succeeds without another dialog.
  auto wrong = bridge.call("ImportSealedHosts", bridge::json::array({"wrong horse"}));
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error(), "wrong passphrase");
  EXPECT_EQ(app->hosts().list().value().size(), 2u);
  EXPECT_TRUE(imported.empty());

  auto n = bridge.call("ImportSealedHosts", bridge::json::array({"correct horse"}));
  ASSERT_TRUE(n.ok()) << n.error();
  EXPECT_EQ(n.value(), 1);
  EXPECT_EQ(imported, std::vector<int64_t>{1});
  int withPassword = 0;
  const auto hosts = app->hosts().list().value();
  // Adds 1 for each match; the original and the imported copy make 2, which shows the password
  // survived sealing.
  for (auto& h : hosts) withPassword += h.name == "vault" && h.password == "pw-vault";
  EXPECT_EQ(withPassword, 2);
  // The file is spent: a second try has nothing to open.
  EXPECT_FALSE(bridge.call("ImportSealedHosts", bridge::json::array({"correct horse"})).ok());
}

TEST_F(ExchangeTest, CancelledDialogsAndErrors) {
  // With no answers queued, both dialogs that follow count as cancelled.
  addHost("a");
  // Cancelled export writes nothing and succeeds; cancelled import sends no event.
  EXPECT_TRUE(bridge.call("ExportHosts", bridge::json::array({bridge::json::array(), false})).ok());
  auto n = bridge.call("ImportHosts", bridge::json::array());
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(n.value(), 0);
  EXPECT_TRUE(imported.empty());

  // The startup entry is listed first. Selecting only it leaves nothing to export, which is an
  // error even though the dialog queue is empty.
  auto local = app->hosts().list().value()[0].id;
  auto none = bridge.call("ExportHosts", bridge::json::array({bridge::json::array({local}), false}));
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "no hosts selected for export");

  struct Case {
    std::string content, error;
  };
  // Errors are compared by prefix, as the parser's own text may follow. A file without a version
  // is reported as version 0.
  const Case cases[] = {
      {"not json", "invalid export file: "},
      {R"({"version":2,"hosts":[]})", "unsupported export version 2"},
      {R"({"hosts":[]})", "unsupported export version 0"},
  };
  for (const auto& c : cases) {
    const std::string file = env.homeDir() + "/bad.json";
    ASSERT_TRUE(writeFileWithMode(file, c.content, 0600).ok());
    dialogs.answers = {file};
    auto r = bridge.call("ImportHosts", bridge::json::array());
    ASSERT_FALSE(r.ok()) << c.content;
    EXPECT_EQ(r.error().rfind(c.error, 0), 0u) << r.error();
  }
  dialogs.answers = {env.homeDir() + "/missing.json"};
  auto missing = bridge.call("ImportHosts", bridge::json::array());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().rfind("read file: ", 0), 0u);
  // Still the startup entry and "a": none of the failed imports left a host behind.
  EXPECT_EQ(app->hosts().list().value().size(), 2u);
}

// Ten thousand hosts with distinct exported ids must all be stored and counted, giving 10001 with
// the startup entry.
TEST_F(ExchangeTest, LargeImportCountsRight) {
  std::string text = R"({"version":1,"hosts":[)";
  for (int i = 0; i < 10000; i++) {
    if (i) text += ",";
    text += R"({"exported_id":"e)" + std::to_string(i) + R"(","name":"h)" + std::to_string(i) +
            R"(","host":"10.0.0.1","username":"u","auth_type":"password"})";
  }
  text += "]}";
  const std::string file = env.homeDir() + "/many.json";
  ASSERT_TRUE(writeFileWithMode(file, text, 0600).ok());
  dialogs.answers = {file};
  auto n = bridge.call("ImportHosts", bridge::json::array());
  ASSERT_TRUE(n.ok()) << n.error();
  EXPECT_EQ(n.value(), 10000);
  EXPECT_EQ(app->hosts().list().value().size(), 10001u);
}

TEST_F(ExchangeTest, SnippetsRoundTripKeepingExistingTriggers) {
  int changed = 0;
  // Counts change events; saving directly through the store below must not raise it, as the later
  // check for 0 covers those saves too.
  events.subscribe([&](const std::string& name, const bridge::json&) { changed += name == "snippets:changed"; });
  for (auto [t, c] : {std::pair{"deploy", "make deploy"}, {"up", "uptime"}}) {
    snippets::Snippet s;
    s.trigger = t;
    s.command = c;
    s.description = std::string("about ") + t;
    ASSERT_TRUE(app->snippets().save(s).ok());
  }
  const std::string file = env.homeDir() + "/snippets.json";
  dialogs.answers = {file};
  auto n = bridge.call("ExportSnippets", bridge::json::array());
  ASSERT_TRUE(n.ok()) << n.error();
  EXPECT_EQ(n.value(), 2);
  EXPECT_EQ(dialogs.lastTitle, "Export Shortcodes");
  EXPECT_EQ(dialogs.lastDefaultName, "kelvssh-snippets.json");
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto doc = bridge::json::parse(readWholeFile(file).value());
  EXPECT_EQ(doc["kind"], "kelvssh-snippets");
  ASSERT_EQ(doc["snippets"].size(), 2u);
  // Whole-object equality, so any extra field in an exported entry, such as an id, would fail
  // here.
  EXPECT_EQ(doc["snippets"][0], (bridge::json{{"trigger", "deploy"}, {"command", "make deploy"}, {"description", "about deploy"}}));

  // Cancelled dialogs do nothing.
  EXPECT_EQ(bridge.call("ExportSnippets", bridge::json::array()).value(), 0);
  EXPECT_EQ(bridge.call("ImportSnippets", bridge::json::array()).value(),
            (bridge::json{{"imported", 0}, {"skipped", 0}, {"invalid", 0}}));

  // The same file again: every trigger exists already.
  dialogs.answers = {file};
  EXPECT_EQ(bridge.call("ImportSnippets", bridge::json::array()).value(),
            (bridge::json{{"imported", 0}, {"skipped", 2}, {"invalid", 0}}));
  EXPECT_EQ(changed, 0);

  // A file of someone else's: new triggers come in, trimmed, once; the rest is counted.
  const std::string other = env.homeDir() + "/other.json";
  ASSERT_TRUE(writeFileWithMode(other, R"({"kind":"kelvssh-snippets","version":1,"snippets":[
    {"trigger":" #logs ","command":" journalctl -f ","description":"follow"},
    {"trigger":"logs","command":"tail -f /var/log/syslog"},
    {"trigger":"up","command":"w"},
    {"trigger":"","command":"ls"},
    {"trigger":"x","command":"   "},
    42]})", 0600).ok());
  dialogs.answers = {other};
  auto r = bridge.call("ImportSnippets", bridge::json::array());
  ASSERT_TRUE(r.ok()) << r.error();
  // Of six entries, " #logs " is stored as "logs"; the second "logs" and the existing "up" are
  // skipped; the empty trigger, the blank command and the bare 42 are invalid.
  EXPECT_EQ(r.value(), (bridge::json{{"imported", 1}, {"skipped", 2}, {"invalid", 3}}));
  EXPECT_EQ(changed, 1);
  auto list = app->snippets().list().value();
  ASSERT_EQ(list.size(), 3u);
  // The list comes back as deploy, logs, up. The first "logs" in the file won, and "up" kept its
  // old command instead of "w".
  EXPECT_EQ(list[1].trigger, "logs");
  EXPECT_EQ(list[1].command, "journalctl -f");
  EXPECT_EQ(list[2].command, "uptime");

  // Files that hold no shortcodes change nothing.
  struct Case {
    std::string content, error;
  };
  // Valid JSON is not enough: a host export lacks the kind, and a foreign kind is refused even
  // with a snippets array.
  for (const Case& c : {Case{"not json", "import shortcodes: the file is not JSON"},
                        Case{R"({"version":1,"hosts":[]})", "import shortcodes: the file holds no shortcodes"},
                        Case{R"({"kind":"other","snippets":[]})", "import shortcodes: the file holds no shortcodes"}}) {
    ASSERT_TRUE(writeFileWithMode(other, c.content, 0600).ok());
    dialogs.answers = {other};
    auto bad = bridge.call("ImportSnippets", bridge::json::array());
    ASSERT_FALSE(bad.ok()) << c.content;
    EXPECT_EQ(bad.error(), c.error);
  }
  EXPECT_EQ(app->snippets().list().value().size(), 3u);
}

}  // namespace
}  // namespace kelvor::app
