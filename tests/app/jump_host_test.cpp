// Hosts reached through a jump host: the session runs over a channel of the
// jump host's connection, which goes first; a loop is refused; losing the
// jump host loses the hosts behind it. Against servers on other loopback
// addresses, the machine's own socket table shows which process dials whom.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/eventfd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <random>
#include <regex>
#include <thread>

#include "app/app.h"
#include "app/fake_dialogs.h"
#include "app/test_config.h"
#include "fixture/sshd_fixture.h"
#include "fixture/tcp_sockets.h"
#include "ssh/shell_quote.h"
#include "support/loopback.h"
#include "support/temp_dir.h"
#include "fixture/checks.h"

namespace kelvor::app {
namespace {

using testing::sha256Hex;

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


// Three servers, each reachable from this process over loopback, on
// addresses of their own: "outer" (127.0.0.1) may open channels only to
// "inner" (127.0.0.2), which may open them anywhere, "far" (127.0.0.3)
// among them. A host behind a jump host must be reached by the jump
// server's processes, never by ours: /proc shows who holds each connection.
class JumpRouteTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto f = kelvor::testing::SshdFixture::start({"127.0.0.3", {}});
    ASSERT_TRUE(f.ok()) << f.error();
    far = std::move(f).value().release();
    auto i = kelvor::testing::SshdFixture::start({"127.0.0.2", {}});
    ASSERT_TRUE(i.ok()) << i.error();
    inner = std::move(i).value().release();
    auto o = kelvor::testing::SshdFixture::start({"127.0.0.1", {inner->host() + ":" + std::to_string(inner->port())}});
    ASSERT_TRUE(o.ok()) << o.error();
    outer = std::move(o).value().release();
  }
  static void TearDownTestSuite() {
    for (auto** s : {&outer, &inner, &far}) {
      delete *s;
      *s = nullptr;
    }
  }
  void SetUp() override {
    app = std::make_unique<App>(events, dialogs, kelvor::testing::testServiceConfig());
    ASSERT_TRUE(app->startup().ok());
    app->bindMethods(bridge);
    sub = events.subscribe([this](const std::string& name, const bridge::json& args) {
      if (name.rfind("terminal:data:", 0) != 0 || args.empty() || !args[0].is_string()) return;
      std::lock_guard<std::mutex> lock(mu);
      output[name] += args[0].get<std::string>();
      cv.notify_all();
    });
  }
  void TearDown() override {
    events.unsubscribe(sub);
    app->shutdown();
  }

  std::string saveHost(const std::string& name, const kelvor::testing::SshdFixture& server,
                       const std::string& jump = "") {
    host::HostConfig h;
    h.name = name;
    h.host = server.host();
    h.port = server.port();
    h.username = server.user();
    h.authType = "key";
    h.keyFile = server.ed25519Key();
    h.jumpHostId = jump;
    return app->hosts().save(h).value();
  }
  // Connects, trusting each server's key when the connect stops at it (the
  // jump hosts first, then the target).
  Status connectTrusting(const std::string& id) {
    Status st = app->connect(id);
    for (int i = 0; i < 4 && !st && st.error().find("UNKNOWN_HOST:") != std::string::npos; ++i) {
      for (auto* s : {outer, inner, far}) (void)app->trustHost(s->host(), s->port());
      st = app->connect(id);
    }
    return st;
  }
  // Runs a command in a new terminal of the host; the first match of `pattern` in its output.
  std::smatch runInTerminal(const std::string& hostId, const std::string& command, const std::regex& pattern) {
    auto t = app->openTerminal(hostId, 120, 24);
    EXPECT_TRUE(t.ok()) << t.error();
    if (!t.ok()) return {};
    EXPECT_TRUE(app->terminalInput(t.value(), command + "\n").ok());
    const std::string ev = "terminal:data:" + t.value();
    std::smatch m;
    std::unique_lock<std::mutex> lock(mu);
    cv.wait_for(lock, std::chrono::seconds(15), [&] {
      matched = output[ev];
      return std::regex_search(matched, m, pattern);
    });
    EXPECT_FALSE(m.empty()) << "no " << command << " output in: " << output[ev];
    return m;
  }
  // The connections to server's address:port; none held by this process, each
  // held by a process of `via` (the server it must come from).
  static void expectReachedOnlyThrough(const kelvor::testing::SshdFixture& server,
                                       const kelvor::testing::SshdFixture& via) {
    auto conns = kelvor::testing::connectionsTo(server.host(), server.port());
    ASSERT_TRUE(conns.ok()) << conns.error();
    ASSERT_FALSE(conns.value().empty()) << "no connection to " << server.host();
    const std::set<pid_t> viaProcesses = via.processes();
    for (const auto& c : conns.value()) {
      EXPECT_EQ(c.holders.count(::getpid()), 0u) << "this process dials " << server.host() << " itself";
      bool fromVia = std::any_of(c.holders.begin(), c.holders.end(), [&](pid_t p) { return viaProcesses.count(p) > 0; });
      EXPECT_TRUE(fromVia) << "the connection from port " << c.localPort << " to " << server.host()
                           << " is not held by the server at " << via.host();
    }
  }
  static bool heldByThisProcess(const kelvor::testing::SshdFixture& server) {
    auto conns = kelvor::testing::connectionsTo(server.host(), server.port());
    EXPECT_TRUE(conns.ok()) << conns.error();
    if (!conns.ok()) return false;
    return std::any_of(conns.value().begin(), conns.value().end(),
                       [](const kelvor::testing::TcpConnection& c) { return c.holders.count(::getpid()) > 0; });
  }

  static kelvor::testing::SshdFixture* outer;
  static kelvor::testing::SshdFixture* inner;
  static kelvor::testing::SshdFixture* far;
  kelvor::testing::UserEnv env;
  bridge::EventBus events;
  kelvor::testing::FakeDialogs dialogs;
  std::unique_ptr<App> app;
  bridge::Bridge bridge;
  int sub = 0;
  std::mutex mu;
  std::condition_variable cv;
  std::map<std::string, std::string> output;  // terminal output per event name
  std::string matched;                         // the text runInTerminal's match points into
};
kelvor::testing::SshdFixture* JumpRouteTest::outer = nullptr;
kelvor::testing::SshdFixture* JumpRouteTest::inner = nullptr;
kelvor::testing::SshdFixture* JumpRouteTest::far = nullptr;

// What the target's shell says about the connection it came in on:
// "client-address client-port server-address server-port".
const std::regex kSshConnection(R"(route:2:(\S+) (\d+) (\S+) (\d+):end)");
constexpr const char* kPrintRoute = "echo route:$((1+1)):$SSH_CONNECTION:end";

std::string randomBytes(size_t n, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::string out(n, '\0');
  for (size_t i = 0; i < n; i += 8) {
    uint64_t v = gen();
    std::memcpy(out.data() + i, &v, std::min<size_t>(8, n - i));
  }
  return out;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int freePort() {
  int fd = kelvor::testing::listenLoopback();
  int port = kelvor::testing::portOf(fd);
  ::close(fd);
  return port;
}

// Accepts one connection on 127.0.0.1 and sends back whatever arrives until
// the peer closes.
class EchoListener {
 public:
  EchoListener() {
    listen_ = kelvor::testing::listenLoopback(1);
    stop_ = ::eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { run(); });
  }
  ~EchoListener() {
    uint64_t one = 1;
    (void)!::write(stop_, &one, sizeof one);
    thread_.join();
    ::close(listen_);
    ::close(stop_);
  }
  int port() const { return kelvor::testing::portOf(listen_); }

 private:
  void run() {
    pollfd first[2] = {{listen_, POLLIN, 0}, {stop_, POLLIN, 0}};
    if (::poll(first, 2, -1) <= 0 || first[1].revents) return;
    int c = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return;
    char buf[65536];
    for (;;) {
      pollfd p[2] = {{c, POLLIN, 0}, {stop_, POLLIN, 0}};
      if (::poll(p, 2, -1) <= 0 || p[1].revents) break;
      ssize_t n = ::read(c, buf, sizeof buf);
      if (n <= 0) break;
      bool ok = true;
      for (ssize_t off = 0; ok && off < n;) {
        ssize_t w = ::write(c, buf + off, static_cast<size_t>(n - off));
        ok = w > 0;
        off += std::max<ssize_t>(w, 0);
      }
      if (!ok) break;
    }
    ::close(c);
  }

  int listen_ = -1;
  int stop_ = -1;
  std::thread thread_;
};

TEST_F(JumpRouteTest, ATerminalBehindTheJumpHostRunsOnTheTargetOverTheJumpServersSocket) {
  std::string bastion = saveHost("bastion", *outer);
  std::string target = saveHost("target", *inner, bastion);
  auto st = connectTrusting(target);
  ASSERT_TRUE(st.ok()) << st.error();

  std::smatch m = runInTerminal(target, kPrintRoute, kSshConnection);
  ASSERT_EQ(m.size(), 5u);
  EXPECT_EQ(m[3].str(), inner->host());
  EXPECT_EQ(m[4].str(), std::to_string(inner->port()));
  const int clientPort = std::stoi(m[2].str());

  // The target's client is the jump server: the port it saw is one of the
  // jump server's sockets, and this process holds no connection to the target.
  expectReachedOnlyThrough(*inner, *outer);
  auto conns = kelvor::testing::connectionsTo(inner->host(), inner->port()).value();
  EXPECT_TRUE(std::any_of(conns.begin(), conns.end(), [&](const auto& c) { return c.localPort == clientPort; }))
      << "the target's client port " << clientPort << " is no connection to it";
  // This process dials the jump server itself.
  EXPECT_TRUE(heldByThisProcess(*outer));
}

// The check above must be able to see this process: connected directly, it does.
TEST_F(JumpRouteTest, ADirectConnectionIsHeldByThisProcess) {
  std::string direct = saveHost("direct", *inner);
  auto st = connectTrusting(direct);
  ASSERT_TRUE(st.ok()) << st.error();
  EXPECT_TRUE(heldByThisProcess(*inner));
}

TEST_F(JumpRouteTest, AnSftpUploadAndDownloadThroughTheJumpHostKeepEveryByte) {
  std::string bastion = saveHost("bastion", *outer);
  std::string target = saveHost("target", *inner, bastion);
  ASSERT_TRUE(connectTrusting(target).ok());

  // Four MiB and a little: many SFTP packets and a partial last one.
  const std::string data = randomBytes((4 << 20) + 4321, 24);
  const std::string up = env.homeDir() + "/up.bin";
  const std::string down = env.homeDir() + "/down.bin";
  const std::string remote = "/tmp/kelvor-jump-" + std::to_string(::getpid()) + ".bin";
  { std::ofstream(up, std::ios::binary) << data; }
  auto u = bridge.call("SFTPUpload", bridge::json::array({target, up, remote, "up-1"}));
  ASSERT_TRUE(u.ok()) << u.error();
  auto sum = app->sftpRunCmd(target, "sha256sum " + ssh::shellQuote(remote));
  ASSERT_TRUE(sum.ok()) << sum.error();
  EXPECT_EQ(sum.value().substr(0, 64), sha256Hex(data));
  auto d = bridge.call("SFTPDownload", bridge::json::array({target, remote, down, "down-1"}));
  ASSERT_TRUE(d.ok()) << d.error();
  EXPECT_EQ(sha256Hex(readFile(down)), sha256Hex(data));
  expectReachedOnlyThrough(*inner, *outer);
  (void)app->sftpRunCmd(target, "rm -f " + ssh::shellQuote(remote));
}

TEST_F(JumpRouteTest, ALocalForwardThroughTheJumpHostLeavesFromTheTarget) {
  std::string bastion = saveHost("bastion", *outer);
  std::string target = saveHost("target", *inner, bastion);
  ASSERT_TRUE(connectTrusting(target).ok());
  EchoListener listener;
  host::ForwardConfig f;
  f.hostId = target;
  f.direction = "local";
  f.localHost = "127.0.0.1";
  f.localPort = freePort();
  f.remoteHost = "127.0.0.1";
  f.remotePort = listener.port();
  auto fwd = app->startForward(target, f);
  ASSERT_TRUE(fwd.ok()) << fwd.error();

  int c = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct Closer {
    int& fd;
    ~Closer() {
      if (fd >= 0) ::close(fd);
    }
  } closer{c};
  sockaddr_in to = kelvor::testing::loopback(static_cast<int>(f.localPort));
  ASSERT_EQ(::connect(c, reinterpret_cast<sockaddr*>(&to), sizeof to), 0) << std::strerror(errno);
  // A guard against a forward that hangs, not a measure of speed.
  timeval guard{30, 0};
  ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
  const std::string data = randomBytes(1 << 20, 7);
  std::thread writer([&] {
    for (size_t off = 0; off < data.size();) {
      ssize_t w = ::write(c, data.data() + off, data.size() - off);
      if (w <= 0) return;
      off += static_cast<size_t>(w);
    }
  });
  std::string back;
  char buf[65536];
  while (back.size() < data.size()) {
    ssize_t n = ::read(c, buf, sizeof buf);
    if (n <= 0) break;
    back.append(buf, static_cast<size_t>(n));
  }
  writer.join();
  EXPECT_EQ(back.size(), data.size());
  EXPECT_TRUE(back == data) << "the echoed bytes differ";
  // While the connection stands: the listener's client is the target server.
  auto conns = kelvor::testing::connectionsTo("127.0.0.1", listener.port());
  ASSERT_TRUE(conns.ok()) << conns.error();
  ASSERT_EQ(conns.value().size(), 1u);
  const std::set<pid_t> targetProcesses = inner->processes();
  const auto& holders = conns.value()[0].holders;
  EXPECT_TRUE(std::any_of(holders.begin(), holders.end(), [&](pid_t p) { return targetProcesses.count(p) > 0; }));
  EXPECT_EQ(holders.count(::getpid()), 0u);
  ::close(c);
  c = -1;
  app->stopForward(fwd.value());
}

TEST_F(JumpRouteTest, AChainOfTwoJumpHostsTakesEachHopFromThePreviousServer) {
  std::string first = saveHost("first", *outer);
  std::string second = saveHost("second", *inner, first);
  std::string third = saveHost("third", *far, second);
  auto st = connectTrusting(third);
  ASSERT_TRUE(st.ok()) << st.error();
  EXPECT_TRUE(app->isConnected(first));
  EXPECT_TRUE(app->isConnected(second));
  std::smatch m = runInTerminal(third, kPrintRoute, kSshConnection);
  ASSERT_EQ(m.size(), 5u);
  EXPECT_EQ(m[3].str(), far->host());
  expectReachedOnlyThrough(*far, *inner);
  expectReachedOnlyThrough(*inner, *outer);
  EXPECT_TRUE(heldByThisProcess(*outer));
}

// The jump server decides where its channels may go: outer may not open
// one to far, and the connect says so, naming the jump host, instead of
// reaching far another way.
TEST_F(JumpRouteTest, ATargetTheJumpServerRefusesIsAJumpHostError) {
  std::string bastion = saveHost("bastion", *outer);
  std::string refused = saveHost("refused", *far, bastion);
  auto st = connectTrusting(refused);
  ASSERT_FALSE(st.ok());
  const std::string channel = "jump host bastion: direct-tcpip " + far->host() + ":" + std::to_string(far->port()) + ": ";
  EXPECT_EQ(st.error().rfind(channel, 0), 0u) << st.error();
  EXPECT_FALSE(app->isConnected(refused));
  EXPECT_TRUE(app->isConnected(bastion));
  auto conns = kelvor::testing::connectionsTo(far->host(), far->port());
  ASSERT_TRUE(conns.ok());
  EXPECT_TRUE(conns.value().empty());
}

}  // namespace
}  // namespace kelvor::app
