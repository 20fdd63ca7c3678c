/*
 * Runs ImportSSHConfig through the bridge against a started App and the config files a test writes
 * under the home directory of `env`. An import is checked from three sides: the JSON it returns,
 * the hosts then stored, and the counts gathered from "hosts:imported" events. Config files have
 * to be written before the call, since the import reads them from disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/app.h"
#include "app/fake_dialogs.h"
#include "app/test_config.h"
#include "support/temp_dir.h"

namespace kelvor::app {
namespace {

class SSHConfigImportAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = std::make_unique<App>(events, dialogs, kelvor::testing::testServiceConfig());
    ASSERT_TRUE(app->startup().ok());
    app->bindMethods(bridge);
    events.subscribe([this](const std::string& name, const bridge::json& args) {
      if (name == "hosts:imported") imported.push_back(args[0].get<int64_t>());
    });
  }
  void TearDown() override { app->shutdown(); }

  void writeConfig(const std::string& name, const std::string& text) {
    std::filesystem::path file = env.homeDir() + "/.ssh/" + name;
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before an
    // import reads it.
    std::ofstream(file) << text;
  }

  std::vector<host::Host> nonLocalHosts() {
    std::vector<host::Host> out;
    auto all = app->hosts().list();
    for (auto& h : all.value())
      if (h.authType != host::kAuthLocal) out.push_back(h);
    return out;
  }

  // Members are destroyed in reverse order, so `env`, `events` and `dialogs` outlive the App that
  // was built on them.
  kelvor::testing::UserEnv env;
  bridge::EventBus events;
  kelvor::testing::FakeDialogs dialogs;
  std::unique_ptr<App> app;
  bridge::Bridge bridge;
  std::vector<int64_t> imported;
};

TEST_F(SSHConfigImportAppTest, ImportsHostsWithTheirJumpAndSkipsWildcards) {
  writeConfig("config",
              "Include conf.d/*.conf\n"
              "Host inner\n  HostName 10.1.2.3\n  Port 2201\n  ProxyJump bastion\n  IdentityFile ~/.ssh/id_inner\n"
              "Host *\n  User everyone\n");
  writeConfig("conf.d/bastion.conf", "Host bastion\n  HostName bastion.example\n  User ops\n");
  auto r = bridge.call("ImportSSHConfig", bridge::json::array());
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value()["imported"], 2);
  EXPECT_NE(r.value()["skipped"].dump().find("*: wildcard pattern"), std::string::npos) << r.value().dump();
  // One event for the whole import, carrying the count 2, not one per host.
  EXPECT_EQ(imported, std::vector<int64_t>{2});

  auto hosts = nonLocalHosts();
  ASSERT_EQ(hosts.size(), 2u);
  const host::Host* inner = nullptr;
  const host::Host* bastion = nullptr;
  // Whatever is not named "inner" lands in `bastion`; if neither host is, `inner` stays null and
  // the next check stops the test.
  for (const auto& h : hosts) (h.name == "inner" ? inner : bastion) = &h;
  ASSERT_TRUE(inner && bastion);
  EXPECT_EQ(bastion->host, "bastion.example");
  EXPECT_EQ(bastion->username, "ops");
  EXPECT_EQ(bastion->authType, host::kAuthAgent);
  EXPECT_EQ(inner->host, "10.1.2.3");
  EXPECT_EQ(inner->port, 2201);
  // `inner` sets no User, so it takes the one under `Host *`: the wildcard is skipped as a host
  // but still supplies values.
  EXPECT_EQ(inner->username, "everyone");
  EXPECT_EQ(inner->authType, host::kAuthKey);
  EXPECT_EQ(inner->keyFile, env.homeDir() + "/.ssh/id_inner");
  EXPECT_EQ(inner->jumpHostId, bastion->id);

  // Again: nothing new, both reported as already there.
  auto again = bridge.call("ImportSSHConfig", bridge::json::array());
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(again.value()["imported"], 0);
  EXPECT_NE(again.value()["skipped"].dump().find("inner: already exists"), std::string::npos);
  EXPECT_EQ(nonLocalHosts().size(), 2u);
  // Still the first import's entry: importing nothing emits no event.
  EXPECT_EQ(imported.size(), 1u);
}

TEST_F(SSHConfigImportAppTest, NoConfigFileIsAClearError) {
  auto r = bridge.call("ImportSSHConfig", bridge::json::array());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "read ssh config: no readable file at " + env.homeDir() + "/.ssh/config");
}

}  // namespace
}  // namespace kelvor::app
