// Large transfers over further connections to the same host, against the
// real sshd: how many logins the server sees, what the session says it
// holds, and that every byte arrives, whatever the extra dial makes of it.
#include <gtest/gtest.h>
#include <signal.h>
#include <openssl/evp.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include "app/app.h"
#include "app/extra_connections.h"
#include "app/fake_dialogs.h"
#include "app/test_config.h"
#include "fixture/sshd_fixture.h"
#include "ssh/known_hosts.h"
#include "ssh/shell_quote.h"
#include "support/temp_dir.h"
#include "fixture/checks.h"

namespace kelvor::app {
namespace {

using testing::eventually;
using testing::sha256Hex;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The source ports of the logins the server accepted, and of the
// connections it saw end, in its log from byte `from` on.
std::vector<std::string> portsIn(const std::string& log, const std::regex& line, std::size_t from) {
  std::vector<std::string> out;
  const std::string tail = log.substr(std::min(from, log.size()));
  for (auto it = std::sregex_iterator(tail.begin(), tail.end(), line); it != std::sregex_iterator(); ++it) {
    out.push_back((*it)[1]);
  }
  return out;
}
const std::regex kAccepted(R"(Accepted password for \S+ from \S+ port (\d+))");
// The server saw the connection end: closed, or reset by our side (a close
// while the server's last packets were still unread).
const std::regex kEnded(R"((?:Closing connection to|Disconnected from user \S+|Read error from remote host) \S+ port (\d+))");
const std::regex kFailed(R"(Failed password for \S+ from \S+ port (\d+))");

class TransferConnectionsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto f = kelvor::testing::SshdFixture::start();
    ASSERT_TRUE(f.ok()) << f.error();
    sshd = std::move(f).value().release();
    // Above the parallel threshold by a partial piece.
    std::mt19937_64 rng(7);
    data = new std::string(static_cast<std::size_t>(sftp::kParallelThresholdBytes) + 12345, '\0');
    for (std::size_t i = 0; i + 8 <= data->size(); i += 8) {
      const uint64_t v = rng();
      std::memcpy(&(*data)[i], &v, 8);
    }
    dataSum = new std::string(sha256Hex(*data));
  }
  static void TearDownTestSuite() {
    delete sshd;
    sshd = nullptr;
    delete data;
    delete dataSum;
  }
  void SetUp() override {
    logFrom = sshd->log().size();
    app = std::make_unique<App>(events, dialogs, kelvor::testing::testServiceConfig());
    ASSERT_TRUE(app->startup().ok());
    app->bindMethods(bridge);
    remote = "/tmp/kelvor-conns-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
    local = env.homeDir() + "/up.bin";
    { std::ofstream(local, std::ios::binary) << *data; }
  }
  void TearDown() override {
    if (!hostId.empty()) (void)app->sftpRunCmd(hostId, "rm -f " + ssh::shellQuote(remote));
    if (!shutDown) app->shutdown();
  }

  void connect() {
    host::HostConfig h;
    h.name = "fixture";
    h.host = sshd->host();
    h.port = sshd->port();
    h.username = sshd->user();
    h.authType = "password";
    h.password = sshd->password();
    hostId = app->hosts().save(h).value();
    auto first = app->connect(hostId);
    if (!first.ok()) {
      ASSERT_EQ(first.error().rfind("UNKNOWN_HOST:", 0), 0u) << first.error();
      ASSERT_TRUE(app->trustHost(sshd->host(), sshd->port()).ok());
      auto second = app->connect(hostId);
      ASSERT_TRUE(second.ok()) << second.error();
    }
    acceptedBefore = accepted().size();
  }

  void upload(const std::string& tag) {
    auto up = bridge.call("SFTPUpload", bridge::json::array({hostId, local, remote, "up-" + tag}));
    ASSERT_TRUE(up.ok()) << up.error();
    auto sum = app->sftpRunCmd(hostId, "sha256sum " + ssh::shellQuote(remote));
    ASSERT_TRUE(sum.ok()) << sum.error();
    EXPECT_EQ(sum.value().substr(0, 64), *dataSum);
  }
  void download(const std::string& tag) {
    const std::string down = env.homeDir() + "/down-" + tag + ".bin";
    auto d = bridge.call("SFTPDownload", bridge::json::array({hostId, remote, down, "down-" + tag}));
    ASSERT_TRUE(d.ok()) << d.error();
    EXPECT_EQ(sha256Hex(readFile(down)), *dataSum);
    std::filesystem::remove(down);
  }
  // Uploads the file and downloads it again; both must keep every byte. On
  // a fresh session both use further channels: the engine keeps to one only
  // once a download has found the link slow.
  void roundTrip(const std::string& tag) {
    upload(tag);
    download(tag);
  }

  std::vector<std::string> accepted() const { return portsIn(sshd->log(), kAccepted, logFrom); }
  // Logins since the session's own.
  std::size_t extraLogins() const { return accepted().size() - acceptedBefore; }

  // Waits until the server has seen every login of this test end.
  bool allEnded() const {
    for (int i = 0; i < 200; i++) {
      auto ended = portsIn(sshd->log(), kEnded, logFrom);
      std::set<std::string> gone(ended.begin(), ended.end());
      bool all = true;
      for (const auto& p : accepted()) all = all && gone.count(p);
      if (all) return true;
      // Polling the server's log, which has no other signal; nothing is ordered by it.
      sshd->waitForLog("port", std::chrono::milliseconds(50), sshd->log().size());
    }
    return false;
  }

  static kelvor::testing::SshdFixture* sshd;
  static std::string* data;
  static std::string* dataSum;
  kelvor::testing::UserEnv env;
  bridge::EventBus events;
  kelvor::testing::FakeDialogs dialogs;
  bridge::Bridge bridge;
  std::unique_ptr<App> app;
  std::string hostId, remote, local;
  std::size_t logFrom = 0;
  std::size_t acceptedBefore = 0;
  bool shutDown = false;
};
kelvor::testing::SshdFixture* TransferConnectionsTest::sshd = nullptr;
std::string* TransferConnectionsTest::data = nullptr;
std::string* TransferConnectionsTest::dataSum = nullptr;

TEST(TransferConnectionsSetting, ReadsAsOneToThree) {
  const std::vector<std::pair<std::string, std::size_t>> cases = {
      {"", 1},  {"1", 1}, {"2", 2},  {"3", 3},   {"4", 3},  {"99999999999999999999", 3}, {"0", 1},
      {"-2", 1}, {"2x", 1}, {" 2", 1}, {"two", 1}, {"02", 2}, {"10", 3},
  };
  for (const auto& [text, n] : cases) EXPECT_EQ(transferConnectionsOf(text), n) << "\"" << text << "\"";
}

// The setting, the extra connections a large upload and download then hold,
// and the SFTP channels on them: four channels in all, spread evenly with
// the session's own connection.
struct SpreadCase {
  std::string setting;
  std::size_t connections;
  std::size_t channels;
};

TEST_F(TransferConnectionsTest, LargeTransfersSpreadOverTheConnectionsTheSettingAsksFor) {
  const std::vector<SpreadCase> cases = {{"1", 0, 0}, {"", 0, 0}, {"2", 1, 2}, {"3", 2, 2}, {"5", 2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE("sftp_connections \"" + c.setting + "\"");
    ASSERT_TRUE(app->settings().set("sftp_connections", c.setting).ok());
    connect();
    roundTrip("a");
    // Kept for the session and reused: a second round trip logs in no more.
    roundTrip("b");
    EXPECT_EQ(extraLogins(), c.connections);
    App::ExtraConnectionCount held = app->extraConnections(hostId);
    EXPECT_EQ(held.connections, c.connections);
    EXPECT_EQ(held.channels, c.channels);
    app->disconnect(hostId);
    EXPECT_EQ(app->extraConnections(hostId).connections, 0u);
    EXPECT_TRUE(allEnded()) << sshd->log().substr(logFrom);
    logFrom = sshd->log().size();
  }
}

TEST_F(TransferConnectionsTest, ASmallTransferDialsNothing) {
  ASSERT_TRUE(app->settings().set("sftp_connections", "3").ok());
  connect();
  { std::ofstream(local, std::ios::binary) << "a small file\n"; }
  auto up = bridge.call("SFTPUpload", bridge::json::array({hostId, local, remote, "small-up"}));
  ASSERT_TRUE(up.ok()) << up.error();
  auto d = bridge.call("SFTPDownload", bridge::json::array({hostId, remote, env.homeDir() + "/small", "small-down"}));
  ASSERT_TRUE(d.ok()) << d.error();
  EXPECT_EQ(readFile(env.homeDir() + "/small"), "a small file\n");
  EXPECT_EQ(extraLogins(), 0u);
  EXPECT_EQ(app->extraConnections(hostId).connections, 0u);
}

// Uploads only, until the end: what a download learns of the link may keep
// later transfers to one channel, and so to no extra connection.
TEST_F(TransferConnectionsTest, AChangedSettingAppliesToTheNextTransfer) {
  connect();
  upload("one");
  EXPECT_EQ(extraLogins(), 0u);
  ASSERT_TRUE(app->settings().set("sftp_connections", "2").ok());
  upload("two");
  EXPECT_EQ(extraLogins(), 1u);
  EXPECT_EQ(app->extraConnections(hostId).channels, 2u);
  // Back to one: the channels go back to the session's own connection.
  ASSERT_TRUE(app->settings().set("sftp_connections", "1").ok());
  upload("back");
  EXPECT_EQ(app->extraConnections(hostId).channels, 0u);
  download("back");
  EXPECT_EQ(extraLogins(), 1u);
}

// What breaks a fresh login after the session's own one was made. The
// transfer then runs on the session's own connection, and the failing dial
// is not tried again by later transfers.
struct BrokenDial {
  std::string name;
  std::function<void(App& app, const std::string& hostId)> breakIt;
  std::size_t failedLogins;  // "Failed password" lines the server logs
};

TEST_F(TransferConnectionsTest, AnExtraConnectionThatCannotBeHadLeavesTheTransferOnTheOwnConnection) {
  const std::vector<BrokenDial> cases = {
      {"the stored password no longer works",
       [](App& app, const std::string& hostId) {
         host::HostConfig h = app.hosts().get(hostId).value();
         h.password = "not the password";
         ASSERT_TRUE(app.hosts().save(h).ok());
       },
       1},
      {"the host key is no longer trusted",
       [](App&, const std::string&) {
         auto path = ssh::knownHostsPath();
         ASSERT_TRUE(path.ok());
         std::filesystem::remove(path.value());
       },
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(app->settings().set("sftp_connections", "2").ok());
    connect();
    c.breakIt(*app, hostId);
    roundTrip("a");
    roundTrip("b");
    EXPECT_EQ(extraLogins(), 0u);
    EXPECT_EQ(portsIn(sshd->log(), kFailed, logFrom).size(), c.failedLogins);
    EXPECT_EQ(app->extraConnections(hostId).connections, 0u);
    app->disconnect(hostId);
    logFrom = sshd->log().size();
  }
}

TEST_F(TransferConnectionsTest, ADeadExtraConnectionIsDialledAgainByTheNextTransfer) {
  ASSERT_TRUE(app->settings().set("sftp_connections", "2").ok());
  connect();
  const std::set<pid_t> before = sshd->processes();
  upload("first");
  ASSERT_EQ(extraLogins(), 1u);
  // The server's processes of the extra login: the one new child of the
  // listening sshd and those below it (the further channel on the session's
  // own connection added a process below that connection's own).
  const std::set<pid_t> now = sshd->processes();
  auto parentOf = [](pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string line(std::istreambuf_iterator<char>(stat), {});
    const std::size_t close = line.rfind(')');
    return close == std::string::npos ? pid_t(-1) : pid_t(std::atoi(line.c_str() + close + 4));
  };
  std::vector<pid_t> roots;
  for (pid_t pid : now) {
    if (!before.count(pid) && now.count(parentOf(pid)) && !now.count(parentOf(parentOf(pid)))) roots.push_back(pid);
  }
  ASSERT_EQ(roots.size(), 1u);
  // It and everything below it, all found before any is killed: a killed
  // parent's children move to another parent at once.
  std::vector<pid_t> tree;
  for (pid_t pid : now) {
    for (pid_t up = pid; up > 1 && now.count(up); up = parentOf(up)) {
      if (up == roots[0]) {
        tree.push_back(pid);
        break;
      }
    }
  }
  for (pid_t pid : tree) (void)::kill(pid, SIGKILL);
  ASSERT_TRUE(eventually([&] { return app->extraConnections(hostId).connections == 0; }));
  // Uploads again: a download would teach the session the link first.
  upload("second");
  EXPECT_EQ(extraLogins(), 2u);
  App::ExtraConnectionCount held = app->extraConnections(hostId);
  EXPECT_EQ(held.connections, 1u);
  EXPECT_EQ(held.channels, 2u);
}

TEST_F(TransferConnectionsTest, ShutdownClosesTheExtraConnections) {
  ASSERT_TRUE(app->settings().set("sftp_connections", "3").ok());
  connect();
  roundTrip("a");
  ASSERT_EQ(app->extraConnections(hostId).connections, 2u);
  (void)app->sftpRunCmd(hostId, "rm -f " + ssh::shellQuote(remote));
  hostId.clear();
  app->shutdown();
  shutDown = true;
  EXPECT_TRUE(allEnded()) << sshd->log().substr(logFrom);
}

}  // namespace
}  // namespace kelvor::app

namespace kelvor::app {
namespace {

// Behind a jump host every further login would ride the jump host's one
// connection again: a large transfer keeps to the target's own connection.
TEST(TransferConnectionsJump, ATargetBehindAJumpHostLogsInOnce) {
  kelvor::testing::UserEnv env;
  auto i = kelvor::testing::SshdFixture::start({"127.0.0.2", {}});
  ASSERT_TRUE(i.ok()) << i.error();
  auto inner = std::move(i).value();
  auto o = kelvor::testing::SshdFixture::start({"127.0.0.1", {inner->host() + ":" + std::to_string(inner->port())}});
  ASSERT_TRUE(o.ok()) << o.error();
  auto outer = std::move(o).value();
  bridge::EventBus events;
  kelvor::testing::FakeDialogs dialogs;
  bridge::Bridge bridge;
  App app(events, dialogs, kelvor::testing::testServiceConfig());
  ASSERT_TRUE(app.startup().ok());
  app.bindMethods(bridge);
  auto save = [&](const kelvor::testing::SshdFixture& server, const std::string& jump) {
    host::HostConfig h;
    h.name = server.host();
    h.host = server.host();
    h.port = server.port();
    h.username = server.user();
    h.authType = "key";
    h.keyFile = server.ed25519Key();
    h.jumpHostId = jump;
    return app.hosts().save(h).value();
  };
  const std::string target = save(*inner, save(*outer, ""));
  Status st = app.connect(target);
  for (int k = 0; k < 3 && !st && st.error().find("UNKNOWN_HOST:") != std::string::npos; ++k) {
    for (auto* s : {outer.get(), inner.get()}) (void)app.trustHost(s->host(), s->port());
    st = app.connect(target);
  }
  ASSERT_TRUE(st.ok()) << st.error();
  ASSERT_TRUE(app.settings().set("sftp_connections", "3").ok());

  std::string data(static_cast<std::size_t>(sftp::kParallelThresholdBytes) + 777, '\0');
  std::mt19937_64 rng(11);
  for (std::size_t k = 0; k + 8 <= data.size(); k += 8) {
    const uint64_t v = rng();
    std::memcpy(&data[k], &v, 8);
  }
  const std::string local = env.homeDir() + "/up.bin";
  { std::ofstream(local, std::ios::binary) << data; }
  const std::string remote = "/tmp/kelvor-conns-jump-" + std::to_string(::getpid()) + ".bin";
  auto up = bridge.call("SFTPUpload", bridge::json::array({target, local, remote, "jump-up"}));
  ASSERT_TRUE(up.ok()) << up.error();
  auto sum = app.sftpRunCmd(target, "sha256sum " + ssh::shellQuote(remote));
  ASSERT_TRUE(sum.ok()) << sum.error();
  EXPECT_EQ(sum.value().substr(0, 64), sha256Hex(data));
  EXPECT_EQ(app.extraConnections(target).connections, 0u);
  const std::regex login(R"(Accepted \S+ for \S+ from \S+ port (\d+))");
  EXPECT_EQ(portsIn(inner->log(), login, 0).size(), 1u) << inner->log();
  (void)app.sftpRunCmd(target, "rm -f " + ssh::shellQuote(remote));
  app.shutdown();
}

}  // namespace
}  // namespace kelvor::app
