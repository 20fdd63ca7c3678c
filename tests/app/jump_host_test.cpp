// Hosts reached through a jump host: the session runs over a channel of the
// jump host's connection, which goes first; a loop is refused; losing the
// jump host loses the hosts behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>

#include "app/app.h"
#include "app/fake_dialogs.h"
#include "app/test_config.h"
#include "fixture/sshd_fixture.h"
#include "support/temp_dir.h"

namespace kelvor::app {
namespace {

class JumpHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto f = kelvor::testing::SshdFixture::start();
    ASSERT_TRUE(f.ok()) << f.error();
    sshd = std::move(f).value().release();
  }
  static void TearDownTestSuite() {
    delete sshd;
    sshd = nullptr;
  }
  void SetUp() override {
    app = std::make_unique<App>(events, dialogs, kelvor::testing::testServiceConfig());
    ASSERT_TRUE(app->startup().ok());
    app->bindMethods(bridge);
    sub = events.subscribe([this](const std::string& name, const bridge::json&) {
      std::lock_guard<std::mutex> lock(mu);
      seen.push_back(name);
      cv.notify_all();
    });
  }
  void TearDown() override {
    events.unsubscribe(sub);
    app->shutdown();
  }

  std::string saveHost(const std::string& name, const std::string& jump = "") {
    host::HostConfig h;
    h.name = name;
    h.host = sshd->host();
    h.port = sshd->port();
    h.username = sshd->user();
    h.authType = "password";
    h.password = sshd->password();
    h.jumpHostId = jump;
    return app->hosts().save(h).value();
  }
  void trustServer() {
    std::string probe = saveHost("probe");
    auto first = app->connect(probe);
    if (!first.ok()) {
      ASSERT_TRUE(app->trustHost(sshd->host(), sshd->port()).ok());
    }
    app->disconnect(probe);
  }
  bool waitForEvent(const std::string& name) {
    std::unique_lock<std::mutex> lock(mu);
    return cv.wait_for(lock, std::chrono::seconds(10),
                       [&] { return std::find(seen.begin(), seen.end(), name) != seen.end(); });
  }

  static kelvor::testing::SshdFixture* sshd;
  kelvor::testing::UserEnv env;
  bridge::EventBus events;
  kelvor::testing::FakeDialogs dialogs;
  std::unique_ptr<App> app;
  bridge::Bridge bridge;
  int sub = 0;
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> seen;
};
kelvor::testing::SshdFixture* JumpHostTest::sshd = nullptr;

TEST_F(JumpHostTest, ConnectsThroughTheJumpHostAndWorksLikeADirectHost) {
  trustServer();
  std::string bastion = saveHost("bastion");
  std::string inner = saveHost("inner", bastion);
  auto st = app->connect(inner);
  ASSERT_TRUE(st.ok()) << st.error();
  EXPECT_TRUE(app->isConnected(bastion));  // connected on the way
  EXPECT_TRUE(app->isConnected(inner));
  auto out = bridge.call("SFTPListDir", bridge::json::array({inner, "/"}));
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_FALSE(out.value().empty());
  auto tmux = bridge.call("TmuxAvailable", bridge::json::array({inner}));
  ASSERT_TRUE(tmux.ok()) << tmux.error();
  EXPECT_TRUE(tmux.value().get<bool>());

  // The jump host goes: the host behind it is lost with it, and says so.
  app->disconnect(bastion);
  ASSERT_TRUE(waitForEvent("host:disconnected:" + inner));
  EXPECT_FALSE(app->isConnected(inner));
}

TEST_F(JumpHostTest, AChainOfJumpHostsConnectsInOrder) {
  trustServer();
  std::string first = saveHost("first");
  std::string second = saveHost("second", first);
  std::string third = saveHost("third", second);
  auto st = app->connect(third);
  ASSERT_TRUE(st.ok()) << st.error();
  EXPECT_TRUE(app->isConnected(first));
  EXPECT_TRUE(app->isConnected(second));
  auto out = bridge.call("SFTPListDir", bridge::json::array({third, "/"}));
  ASSERT_TRUE(out.ok()) << out.error();
}

TEST_F(JumpHostTest, ALoopIsRefused) {
  std::string a = saveHost("alpha");
  std::string b = saveHost("beta", a);
  auto ra = app->hosts().get(a).value();
  ra.jumpHostId = b;
  ASSERT_TRUE(app->hosts().save(ra).ok());
  auto st = app->connect(a);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "jump host beta: jump host loop: alpha → beta → alpha");
  EXPECT_FALSE(app->isConnected(a));
  EXPECT_FALSE(app->isConnected(b));

  std::string self = saveHost("self");
  auto rs = app->hosts().get(self).value();
  rs.jumpHostId = self;
  ASSERT_TRUE(app->hosts().save(rs).ok());
  auto st2 = app->connect(self);
  ASSERT_FALSE(st2.ok());
  EXPECT_EQ(st2.error(), "jump host loop: self → self");
}

TEST_F(JumpHostTest, AMissingJumpHostIsAClearError) {
  std::string lonely = saveHost("lonely", "no-such-host-id");
  auto st = app->connect(lonely);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "jump host: host not found: no-such-host-id");
}

}  // namespace
}  // namespace kelvor::app
