// A connection that drops by itself leaves the registry and is announced:
// the server killed, and a link that goes silent (caught by keepalives).
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>

#include <atomic>
#include <condition_variable>
#include <thread>

#include "app/app.h"
#include "app/fake_dialogs.h"
#include "app/test_config.h"
#include "fixture/sshd_fixture.h"
#include "support/loopback.h"
#include "support/temp_dir.h"

namespace kelvor::app {
namespace {

// Forwards one connection to a target port until frozen; frozen, it keeps
// both sockets open and moves nothing, as a link that silently died.
class FreezingProxy {
 public:
  explicit FreezingProxy(int targetPort) : target_(targetPort) {
    listen_ = kelvor::testing::listenLoopback(1);
    stop_ = ::eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { run(); });
  }
  ~FreezingProxy() {
    uint64_t one = 1;
    (void)!::write(stop_, &one, sizeof one);
    thread_.join();
    ::close(listen_);
    ::close(stop_);
  }
  int port() const { return kelvor::testing::portOf(listen_); }
  void freeze() { frozen_ = true; }

 private:
  // One connection at a time (a first dial may end at the host-key question).
  void run() {
    for (;;) {
      pollfd first[2] = {{listen_, POLLIN, 0}, {stop_, POLLIN, 0}};
      if (::poll(first, 2, -1) <= 0 || first[1].revents) return;
      int a = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      int b = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in to = kelvor::testing::loopback(target_);
      bool stopped = false;
      if (a >= 0 && b >= 0 && ::connect(b, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) stopped = pump(a, b);
      if (a >= 0) ::close(a);
      if (b >= 0) ::close(b);
      if (stopped) return;
    }
  }
  // True when told to stop, false when the connection ended.
  bool pump(int a, int b) {
    char buf[65536];
    for (;;) {
      const bool moving = !frozen_;
      pollfd p[3] = {{stop_, POLLIN, 0}, {a, short(moving ? POLLIN : 0), 0}, {b, short(moving ? POLLIN : 0), 0}};
      if (::poll(p, 3, moving ? -1 : 100) < 0 || p[0].revents) return true;
      for (int i = 1; i <= 2; ++i) {
        if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)) || frozen_) continue;
        ssize_t n = ::read(p[i].fd, buf, sizeof buf);
        if (n <= 0) return false;
        int out = p[i].fd == a ? b : a;
        for (ssize_t off = 0; off < n;) {
          ssize_t w = ::write(out, buf + off, static_cast<size_t>(n - off));
          if (w <= 0) return false;
          off += w;
        }
      }
    }
  }

  int target_;
  int listen_ = -1;
  int stop_ = -1;
  std::atomic<bool> frozen_{false};
  std::thread thread_;
};

class ConnectionLossTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto f = kelvor::testing::SshdFixture::start();
    ASSERT_TRUE(f.ok()) << f.error();
    sshd = std::move(f).value();
    app = std::make_unique<App>(events, dialogs, kelvor::testing::testServiceConfig());
    ASSERT_TRUE(app->startup().ok());
    sub = events.subscribe([this](const std::string& name, const bridge::json& args) {
      if (name.rfind("host:disconnected:", 0) != 0) return;
      std::lock_guard<std::mutex> lock(mu);
      lost.emplace_back(name, args.at(0).get<std::string>());
      cv.notify_all();
    });
  }
  void TearDown() override {
    events.unsubscribe(sub);
    if (app) app->shutdown();
  }

  // A host at port (the server's, or a proxy's in front of it), connected with its key trusted.
  std::string connectVia(int port) {
    host::HostConfig h;
    h.name = "fixture";
    h.host = sshd->host();
    h.port = port;
    h.username = sshd->user();
    h.authType = "password";
    h.password = sshd->password();
    std::string id = app->hosts().save(h).value();
    auto first = app->connect(id);
    if (!first.ok()) {
      EXPECT_EQ(first.error().rfind("UNKNOWN_HOST:", 0), 0u) << first.error();
      EXPECT_TRUE(app->trustHost(sshd->host(), port).ok());
      auto second = app->connect(id);
      EXPECT_TRUE(second.ok()) << second.error();
    }
    return id;
  }

  // The reason of the first loss event, or "" when none came in time.
  std::string waitForLoss(std::chrono::seconds within) {
    std::unique_lock<std::mutex> lock(mu);
    cv.wait_for(lock, within, [&] { return !lost.empty(); });
    return lost.empty() ? "" : lost.front().second;
  }

  kelvor::testing::UserEnv env;
  std::unique_ptr<kelvor::testing::SshdFixture> sshd;
  bridge::EventBus events;
  kelvor::testing::FakeDialogs dialogs;
  std::unique_ptr<App> app;
  int sub = 0;
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::pair<std::string, std::string>> lost;
};

TEST_F(ConnectionLossTest, AKilledServerIsAnnouncedAndLeavesTheRegistry) {
  std::string id = connectVia(sshd->port());
  ASSERT_TRUE(app->isConnected(id));
  sshd->kill();
  std::string reason = waitForLoss(std::chrono::seconds(10));
  ASSERT_EQ(reason.rfind("ssh connection lost", 0), 0u) << "reason: " << reason;
  {
    std::lock_guard<std::mutex> lock(mu);
    EXPECT_EQ(lost.front().first, "host:disconnected:" + id);
  }
  EXPECT_FALSE(app->isConnected(id));
  // Back up: Connect dials again instead of answering from a dead session.
  ASSERT_TRUE(sshd->restart().ok());
  auto again = app->connect(id);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_TRUE(app->isConnected(id));
}

TEST_F(ConnectionLossTest, ForwardsThatRanStartAgainAfterTheReconnect) {
  bridge::Bridge b;
  app->bindMethods(b);
  std::string id = connectVia(sshd->port());
  host::ForwardConfig f;
  f.hostId = id;
  f.label = "db";
  f.direction = "local";
  f.localHost = "127.0.0.1";
  f.localPort = 0;
  f.remoteHost = "127.0.0.1";
  f.remotePort = sshd->port();
  ASSERT_TRUE(app->startForward(id, f).ok());
  sshd->kill();
  ASSERT_NE(waitForLoss(std::chrono::seconds(10)), "");
  auto none = b.call("ListActiveForwards", bridge::json::array({id}));
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_TRUE(none.value().empty()) << none.value().dump();

  ASSERT_TRUE(sshd->restart().ok());
  ASSERT_TRUE(app->connect(id).ok());
  // Started again on a task of their own, right after the connect.
  bridge::json active;
  for (int i = 0; i < 100 && active.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // polling a result, not ordering threads
    active = b.call("ListActiveForwards", bridge::json::array({id})).value();
  }
  ASSERT_EQ(active.size(), 1u) << active.dump();
  EXPECT_EQ(active[0]["config"]["label"], "db");
}

TEST_F(ConnectionLossTest, ASilentLinkIsCaughtByUnansweredKeepalives) {
  ASSERT_TRUE(app->settings().set("keepalive_interval", "1").ok());
  FreezingProxy proxy(sshd->port());
  std::string id = connectVia(proxy.port());
  ASSERT_TRUE(app->isConnected(id));
  proxy.freeze();
  std::string reason = waitForLoss(std::chrono::seconds(15));
  EXPECT_EQ(reason, "ssh connection lost: no answer to 3 keepalives in 3s");
  EXPECT_FALSE(app->isConnected(id));
}

TEST_F(ConnectionLossTest, AnsweredKeepalivesKeepAnIdleConnectionUp) {
  ASSERT_TRUE(app->settings().set("keepalive_interval", "1").ok());
  std::string id = connectVia(sshd->port());
  // Four intervals of silence from our side: without answers it would be
  // lost by now, so each keepalive must have been answered.
  EXPECT_EQ(waitForLoss(std::chrono::seconds(5)), "");
  EXPECT_TRUE(app->isConnected(id));
}

TEST_F(ConnectionLossTest, ADisconnectByTheUserIsNotALoss) {
  std::string id = connectVia(sshd->port());
  app->disconnect(id);
  sshd->kill();
  EXPECT_EQ(waitForLoss(std::chrono::seconds(2)), "");
}

}  // namespace
}  // namespace kelvor::app
