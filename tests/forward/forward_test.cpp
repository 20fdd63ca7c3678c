// Local and remote forwards against a real sshd, with real loopback servers
// and clients on both ends.
#include "forward/forward.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ssh/ssh_test_support.h"

namespace kelvor::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using forward::Forward;

// ---- sockets ----

int threadCount() {
  int n = 0;
  DIR* d = ::opendir("/proc/self/task");
  if (d == nullptr) return -1;
  while (dirent* e = ::readdir(d))
    if (e->d_name[0] != '.') ++n;
  ::closedir(d);
  return n;
}

// A connected blocking socket to 127.0.0.1:port, or -1.
int connectLoopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = loopback(port);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A port nobody listens on (bound once, then released).
int freePort() {
  int fd = listenLoopback();
  int port = portOf(fd);
  ::close(fd);
  return port;
}

int portOfAddr(const std::string& addr) { return std::stoi(addr.substr(addr.rfind(':') + 1)); }

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Everything until end of stream; nullopt on an error. Blocking.
std::optional<std::string> readAll(int fd) {
  std::string got;
  char buf[65536];
  for (;;) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return got;
    got.append(buf, static_cast<std::size_t>(n));
  }
}

// Sends data while reading, shuts the writing side down once all is sent
// and answers everything read until end of stream. nullopt on an error or
// when `within` runs out.
std::optional<std::string> talk(int fd, std::string_view data, std::chrono::milliseconds within = 60s) {
  auto deadline = Clock::now() + within;
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string got;
  bool shut = false;
  char buf[65536];
  for (;;) {
    if (!shut && data.empty()) {
      ::shutdown(fd, SHUT_WR);
      shut = true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd p{fd, static_cast<short>(POLLIN | (shut ? 0 : POLLOUT)), 0};
    if (::poll(&p, 1, static_cast<int>(left)) < 0) continue;
    if (p.revents & POLLOUT) {
      ssize_t n = ::send(fd, data.data(), std::min<std::size_t>(data.size(), 65536), MSG_NOSIGNAL);
      if (n > 0) data.remove_prefix(static_cast<std::size_t>(n));
      else if (n < 0 && errno != EAGAIN && errno != EINTR) return std::nullopt;
    }
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n == 0) return shut ? std::optional<std::string>(got) : std::nullopt;
      if (n > 0) got.append(buf, static_cast<std::size_t>(n));
      else if (errno != EAGAIN && errno != EINTR) return std::nullopt;
    }
  }
}

// True once the peer has closed (end of stream or reset) within the time;
// whatever arrives before is dropped.
bool waitClosed(int fd, std::chrono::milliseconds within) {
  auto deadline = Clock::now() + within;
  char buf[65536];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n == 0) return true;
    if (n < 0 && errno != EAGAIN && errno != EINTR) return true;
  }
}

std::string randomBytes(std::size_t n, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; i += 8) {
    std::uint64_t v = rng();
    std::memcpy(s.data() + i, &v, std::min<std::size_t>(8, n - i));
  }
  return s;
}

constexpr std::uint64_t kFnvBasis = 1469598103934665603ull;

// FNV-1a of s, going on from h (the sum of what came before).
std::uint64_t fnv1a(std::string_view s, std::uint64_t h = kFnvBasis) {
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

// ---- a loopback server for the far end of a forward ----

// Each connection runs `handler` on a thread of its own with a blocking
// socket; the server closes it when the handler returns.
class TestServer {
 public:
  using Handler = std::function<void(int fd)>;

  explicit TestServer(Handler handler, int port = 0) : handler_(std::move(handler)) {
    listener_ = listenLoopback(SOMAXCONN, port);
    stop_ = ::eventfd(0, EFD_CLOEXEC);
    if (listener_ >= 0) accepter_ = std::thread([this] { acceptLoop(); });
  }
  ~TestServer() {
    std::uint64_t one = 1;
    (void)::write(stop_, &one, sizeof one);
    if (accepter_.joinable()) accepter_.join();
    {
      std::lock_guard<std::mutex> lock(mu_);
      for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& t : workers_) t.join();
    if (listener_ >= 0) ::close(listener_);
    ::close(stop_);
  }
  bool ok() const { return listener_ >= 0; }
  int port() const { return portOf(listener_); }
  int accepted() const {
    std::lock_guard<std::mutex> lock(mu_);
    return static_cast<int>(workers_.size());
  }

  static void echo(int fd) {
    char buf[65536];
    for (;;) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      if (!writeAll(fd, std::string_view(buf, static_cast<std::size_t>(n)))) return;
    }
    ::shutdown(fd, SHUT_WR);
  }

 private:
  void acceptLoop() {
    for (;;) {
      pollfd p[2] = {{listener_, POLLIN, 0}, {stop_, POLLIN, 0}};
      if (::poll(p, 2, -1) < 0) continue;
      if (p[1].revents) return;
      int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::lock_guard<std::mutex> lock(mu_);
      open_.push_back(fd);
      workers_.emplace_back([this, fd] {
        handler_(fd);
        std::lock_guard<std::mutex> lock(mu_);
        open_.erase(std::find(open_.begin(), open_.end(), fd));
        ::close(fd);
      });
    }
  }

  Handler handler_;
  int listener_ = -1;
  int stop_ = -1;
  std::thread accepter_;
  mutable std::mutex mu_;
  std::vector<std::thread> workers_;
  std::vector<int> open_;
};

// Reads the whole request until end of stream, then answers: the request
// reversed followed by the request, and closes.
void answerAfterEof(int fd) {
  auto req = readAll(fd);
  if (!req) return;
  std::string answer(req->rbegin(), req->rend());
  answer += *req;
  writeAll(fd, answer);
}

// A value another thread hands over once; waits have deadlines.
template <class T>
class Handoff {
 public:
  void set(T v) {
    std::lock_guard<std::mutex> lock(mu_);
    value_ = std::move(v);
    cv_.notify_all();
  }
  std::optional<T> wait(std::chrono::milliseconds within) {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait_for(lock, within, [&] { return value_.has_value(); });
    return value_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::optional<T> value_;
};

std::size_t countOf(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

// ---- the suite: one sshd, a fresh connection per test ----

class ForwardTest : public SshdSuite {
 protected:
  void SetUp() override {
    SshdSuite::SetUp();
    conn_ = dialPassword();
    ASSERT_NE(conn_, nullptr);
  }
  void TearDown() override {
    if (conn_) conn_->close();
  }

  Result<std::unique_ptr<Forward>> local(int targetPort, int localPort = 0) {
    return Forward::startLocal(*conn_, "127.0.0.1", localPort, "127.0.0.1", targetPort);
  }
  Result<std::unique_ptr<Forward>> remote(int targetPort, int serverPort = 0) {
    return Forward::startRemote(*conn_, serverPort, "127.0.0.1", targetPort);
  }

  std::unique_ptr<ssh::Connection> conn_;
};

TEST_F(ForwardTest, LocalForwardCarriesOneMiBBothWays) {
  TestServer echo(TestServer::echo);
  ASSERT_TRUE(echo.ok());
  auto fwd = local(echo.port());
  ASSERT_TRUE(fwd.ok()) << fwd.error();
  const std::string addr = fwd.value()->localAddr();
  EXPECT_EQ(addr.rfind("127.0.0.1:", 0), 0u) << addr;
  ASSERT_GT(portOfAddr(addr), 0);

  const std::string data = randomBytes(1 << 20, 1);
  int fd = connectLoopback(portOfAddr(addr));
  ASSERT_GE(fd, 0);
  auto got = talk(fd, data);
  ::close(fd);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->size(), data.size());
  EXPECT_EQ(fnv1a(*got), fnv1a(data));
}

TEST_F(ForwardTest, RemoteForwardCarriesOneMiBBothWays) {
  TestServer echo(TestServer::echo);
  ASSERT_TRUE(echo.ok());
  auto fwd = remote(echo.port());
  ASSERT_TRUE(fwd.ok()) << fwd.error();
  const std::string addr = fwd.value()->localAddr();
  EXPECT_EQ(addr.rfind("0.0.0.0:", 0), 0u) << addr;
  const int serverPort = portOfAddr(addr);
  ASSERT_GT(serverPort, 0);

  const std::string data = randomBytes(1 << 20, 2);
  int fd = connectLoopback(serverPort);
  ASSERT_GE(fd, 0);
  auto got = talk(fd, data);
  ::close(fd);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->size(), data.size());
  EXPECT_EQ(fnv1a(*got), fnv1a(data));

  // Stopping cancels the port on the server.
  fwd.value()->stop();
  int again = connectLoopback(serverPort);
  EXPECT_LT(again, 0) << "the server still listens after stop";
  if (again >= 0) ::close(again);
}

// A client that ends its request with a half-close must still get the whole
// answer, which the target only starts after the end of the request.
void expectAnswerAfterHalfClose(int port) {
  const std::string request = randomBytes(300 * 1024, 3);
  int fd = connectLoopback(port);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(writeAll(fd, request));
  ASSERT_EQ(::shutdown(fd, SHUT_WR), 0);
  auto got = talk(fd, {}, 30s);
  ::close(fd);
  ASSERT_TRUE(got.has_value());
  std::string expected(request.rbegin(), request.rend());
  expected += request;
  EXPECT_EQ(got->size(), expected.size());
  EXPECT_EQ(fnv1a(*got), fnv1a(expected));
}

// The tests that run the same through either kind of forward.
class EitherForward : public ForwardTest, public ::testing::WithParamInterface<bool> {
 protected:
  Result<std::unique_ptr<Forward>> start(int targetPort) { return GetParam() ? local(targetPort) : remote(targetPort); }
};

INSTANTIATE_TEST_SUITE_P(Kinds, EitherForward, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "Local" : "Remote"); });

TEST_P(EitherForward, PassesTheClientsHalfCloseOn) {
  TestServer server(answerAfterEof);
  auto fwd = start(server.port());
  ASSERT_TRUE(fwd.ok()) << fwd.error();
  expectAnswerAfterHalfClose(portOfAddr(fwd.value()->localAddr()));
}

// The target ends its side first; the client still sends afterwards and the
// target receives all of it.
void expectTargetHalfClosePassedOn(int port, Handoff<std::size_t>& received) {
  int fd = connectLoopback(port);
  ASSERT_GE(fd, 0);
  auto greeting = readAll(fd);
  ASSERT_TRUE(greeting.has_value());
  EXPECT_EQ(*greeting, "hello");
  const std::string late = randomBytes(200 * 1024, 4);
  ASSERT_TRUE(writeAll(fd, late));
  ::shutdown(fd, SHUT_WR);
  auto count = received.wait(30s);
  ASSERT_TRUE(count.has_value()) << "the target never saw the end of the client's data";
  EXPECT_EQ(*count, late.size());
  EXPECT_TRUE(waitClosed(fd, 10s));
  ::close(fd);
}

TEST_P(EitherForward, PassesTheTargetsHalfCloseOn) {
  Handoff<std::size_t> received;
  TestServer server([&](int fd) {
    writeAll(fd, "hello");
    ::shutdown(fd, SHUT_WR);
    auto rest = readAll(fd);
    received.set(rest ? rest->size() : 0);
  });
  auto fwd = start(server.port());
  ASSERT_TRUE(fwd.ok()) << fwd.error();
  expectTargetHalfClosePassedOn(portOfAddr(fwd.value()->localAddr()), received);
}

// The peer on this computer's side starts reading only once the far end has
// written everything: the socket fills, the rest waits in the forward, and it
// all arrives in order, followed by the end of stream.
TEST_P(EitherForward, ALateReaderGetsEveryByteInOrder) {
  const std::string data = randomBytes(16u << 20, 5);
  Handoff<bool> written;
  Handoff<std::optional<std::string>> received;
  auto writeThenEnd = [&](int fd) { written.set(writeAll(fd, data) && ::shutdown(fd, SHUT_WR) == 0); };
  auto readLate = [&](int fd) {
    auto w = written.wait(60s);
    received.set(w.value_or(false) ? readAll(fd) : std::nullopt);
  };
  const bool local = GetParam();
  // Local: the target on the server's side writes, the client here reads.
  // Remote: the client on the server's side writes, the target here reads.
  TestServer server([&](int fd) { local ? writeThenEnd(fd) : readLate(fd); });
  auto fwd = start(server.port());
  ASSERT_TRUE(fwd.ok()) << fwd.error();
  int fd = connectLoopback(portOfAddr(fwd.value()->localAddr()));
  ASSERT_GE(fd, 0);
  if (local) {
    readLate(fd);
  } else {
    writeThenEnd(fd);
    auto answer = readAll(fd);  // the target ends its side once it has read everything
    EXPECT_TRUE(answer.has_value());
  }
  ::close(fd);
  auto got = received.wait(60s);
  ASSERT_TRUE(got.has_value() && got->has_value()) << "the far end could not write everything, or the read failed";
  EXPECT_EQ((*got)->size(), data.size());
  EXPECT_EQ(fnv1a(**got), fnv1a(data));
}

// Exactly n bytes from fd within the time, or what came before it ran out.
std::string readExactly(int fd, std::size_t n, std::chrono::milliseconds within) {
  auto deadline = Clock::now() + within;
  std::string got;
  char buf[65536];
  while (got.size() < n) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    ssize_t r = ::recv(fd, buf, std::min(sizeof buf, n - got.size()), MSG_DONTWAIT);
    if (r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR)) break;
    if (r > 0) got.append(buf, static_cast<std::size_t>(r));
  }
  return got;
}

// Each answer arrives whole while the connection stays open: output the
// forward holds back to write in bigger pieces goes out once no more follows,
// whatever its size next to that of the pieces.
TEST_P(EitherForward, EveryAnswerArrivesWhileTheConnectionStaysOpen) {
  TestServer echo(TestServer::echo);
  auto fwd = start(echo.port());
  ASSERT_TRUE(fwd.ok()) << fwd.error();
  int fd = connectLoopback(portOfAddr(fwd.value()->localAddr()));
  ASSERT_GE(fd, 0);
  unsigned seed = 10;
  for (std::size_t size : {std::size_t{1}, std::size_t{5000}, std::size_t{32 * 1024 + 7}, std::size_t{300 * 1024},
                           std::size_t{1} << 20, std::size_t{3}}) {
    SCOPED_TRACE("message of " + std::to_string(size) + " bytes");
    const std::string message = randomBytes(size, seed++);
    ASSERT_TRUE(writeAll(fd, message));
    std::string answer = readExactly(fd, size, 20s);
    ASSERT_EQ(answer.size(), size);
    EXPECT_EQ(fnv1a(answer), fnv1a(message));
  }
  ::close(fd);
}

TEST_F(ForwardTest, BindErrorWhenThePortIsInUseLeavesNothingListening) {
  int busy = listenLoopback();
  ASSERT_GE(busy, 0);
  const int port = portOf(busy);
  const int threads = threadCount();
  auto fwd = local(freePort(), port);
  ASSERT_FALSE(fwd.ok());
  EXPECT_EQ(fwd.error(), "local forward: bind 127.0.0.1:" + std::to_string(port) + ": address already in use");
  EXPECT_EQ(threadCount(), threads);
  ::close(busy);
  int fd = connectLoopback(port);
  EXPECT_LT(fd, 0) << "something still listens on the port";
  if (fd >= 0) ::close(fd);
}

TEST_F(ForwardTest, BindErrorForABareIpv6Literal) {
  auto fwd = Forward::startLocal(*conn_, "::1", 8022, "127.0.0.1", 22);
  ASSERT_FALSE(fwd.ok());
  EXPECT_EQ(fwd.error(), "local forward: bind ::1:8022: address ::1:8022: too many colons in address");
}

// Ports come from stored 64-bit numbers: one beyond 16 bits must fail, never
// wrap around to another port (4294967297 would otherwise become port 1).
TEST_F(ForwardTest, PortsOutOfRangeAreRefusedNotWrapped) {
  const int64_t wraps = 4294967297LL;
  auto lf = Forward::startLocal(*conn_, "127.0.0.1", wraps, "127.0.0.1", 22);
  ASSERT_FALSE(lf.ok());
  EXPECT_EQ(lf.error(), "local forward: bind 127.0.0.1:4294967297: address 127.0.0.1:4294967297: invalid port");
  auto rf = Forward::startRemote(*conn_, wraps, "127.0.0.1", 22);
  ASSERT_FALSE(rf.ok());
  EXPECT_EQ(rf.error(), "remote forward: invalid port 4294967297");
}

TEST_F(ForwardTest, RemoteForwardOnAPrivilegedPortIsRejectedByTheServer) {
  // The server refuses ports below 1024 to a user other than root.
  auto fwd = remote(freePort(), 1);
  ASSERT_FALSE(fwd.ok());
  EXPECT_EQ(fwd.error().rfind("remote forward: server rejected port 1: ", 0), 0u) << fwd.error();
}

TEST_F(ForwardTest, StopTwiceLogsTwiceClosesOnceAndFreesThePort) {
  const int threads = threadCount();
  auto fwd = local(freePort());
  ASSERT_TRUE(fwd.ok()) << fwd.error();
  const int port = portOfAddr(fwd.value()->localAddr());
  ::testing::internal::CaptureStderr();
  fwd.value()->stop();
  fwd.value()->stop();
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(countOf(log, "[fwd] Stop called\n"), 2u) << log;
  EXPECT_EQ(countOf(log, "[fwd] Stop returned\n"), 2u) << log;
  EXPECT_EQ(countOf(log, "[fwd] serveLocal: stopped\n"), 1u) << log;
  EXPECT_EQ(fwd.value()->localAddr(), "127.0.0.1:" + std::to_string(port));

  int fd = connectLoopback(port);
  EXPECT_LT(fd, 0) << "still listening after stop";
  if (fd >= 0) ::close(fd);
  fwd.value().reset();
  EXPECT_EQ(threadCount(), threads);

  // The same port binds again at once.
  auto again = local(freePort(), port);
  ASSERT_TRUE(again.ok()) << again.error();
}

TEST_F(ForwardTest, ConcurrentStopsAllReturnAfterTheWork) {
  TestServer echo(TestServer::echo);
  auto fwd = remote(echo.port());
  ASSERT_TRUE(fwd.ok()) << fwd.error();
  const int serverPort = portOfAddr(fwd.value()->localAddr());
  std::vector<std::thread> stoppers;
  std::atomic<int> stillListening{0};
  for (int i = 0; i < 4; ++i)
    stoppers.emplace_back([&] {
      fwd.value()->stop();
      // Every caller returns only once the server port is cancelled.
      int fd = connectLoopback(serverPort);
      if (fd >= 0) {
        ++stillListening;
        ::close(fd);
      }
    });
  for (auto& t : stoppers) t.join();
  EXPECT_EQ(stillListening.load(), 0);
}

// Opens n connections through the forward and makes sure each carries data.
std::vector<int> openCarried(int port, int n) {
  std::vector<int> fds;
  for (int i = 0; i < n; ++i) {
    int fd = connectLoopback(port);
    EXPECT_GE(fd, 0);
    if (fd < 0) break;
    EXPECT_TRUE(writeAll(fd, "ping"));
    char buf[4];
    std::size_t got = 0;
    while (got < 4) {
      ssize_t r = ::recv(fd, buf + got, 4 - got, 0);
      if (r <= 0) break;
      got += static_cast<std::size_t>(r);
    }
    EXPECT_EQ(std::string(buf, got), "ping");
    fds.push_back(fd);
  }
  return fds;
}

TEST_F(ForwardTest, StopClosesCarriedConnectionsWithinASecond) {
  const int threads = threadCount();
  {
    TestServer echo(TestServer::echo);
    auto lf = local(echo.port());
    auto rf = remote(echo.port());
    ASSERT_TRUE(lf.ok()) << lf.error();
    ASSERT_TRUE(rf.ok()) << rf.error();
    auto a = openCarried(portOfAddr(lf.value()->localAddr()), 5);
    auto b = openCarried(portOfAddr(rf.value()->localAddr()), 5);
    ASSERT_EQ(a.size() + b.size(), 10u);

    auto start = Clock::now();
    lf.value()->stop();
    rf.value()->stop();
    for (int fd : a) EXPECT_TRUE(waitClosed(fd, 1s));
    for (int fd : b) EXPECT_TRUE(waitClosed(fd, 1s));
    EXPECT_LT(Clock::now() - start, 1s);
    for (int fd : a) ::close(fd);
    for (int fd : b) ::close(fd);
  }
  EXPECT_EQ(threadCount(), threads);
}

// A target whose accept queue is full: the server's connect to it hangs, so a
// channel to it stays unopened.
struct UnansweringTarget {
  UnansweringTarget() : listener(listenLoopback(0)) {
    for (int i = 0; listener >= 0 && i < 2; ++i) {
      int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      sockaddr_in a = loopback(portOf(listener));
      (void)::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
      fillers.push_back(fd);
    }
  }
  ~UnansweringTarget() {
    for (int f : fillers) ::close(f);
    if (listener >= 0) ::close(listener);
  }
  int port() const { return portOf(listener); }
  int listener;
  std::vector<int> fillers;
};

// The number of this process's threads once it is `want`, or after 10 s.
int threadCountOnceItIs(int want) {
  for (int i = 0; i < 1000 && threadCount() != want; ++i) std::this_thread::sleep_for(10ms);
  return threadCount();
}

// A client of the forward that has sent something and waits for its target; -1 on failure.
int waitingClient(const Forward& fwd) {
  int fd = connectLoopback(portOfAddr(fwd.localAddr()));
  if (fd >= 0 && !writeAll(fd, "waiting")) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST_F(ForwardTest, StopWhileAChannelIsOpeningClosesTheConnectionAtOnce) {
  UnansweringTarget target;
  ASSERT_GE(target.listener, 0);
  const int threads = threadCount();
  auto fwd = local(target.port());
  ASSERT_TRUE(fwd.ok()) << fwd.error();
  int fd = waitingClient(*fwd.value());
  ASSERT_GE(fd, 0);
  // Nothing can come back while the channel is not open.
  pollfd p{fd, POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 300), 0);

  auto start = Clock::now();
  fwd.value()->stop();
  EXPECT_TRUE(waitClosed(fd, 1s));
  EXPECT_LT(Clock::now() - start, 1s);
  ::close(fd);
  // Closing the SSH connection fails the pending open; then nothing is left.
  conn_->close();
  fwd.value().reset();
  EXPECT_LT(Clock::now() - start, 5s);
  // The failed open's thread ends in the background; the connection's own thread is gone too.
  EXPECT_EQ(threadCountOnceItIs(threads - 1), threads - 1);
}

// Letting go of a stopped forward does not wait for a channel the server is
// still opening; that dial's thread ends once the connection closes.
TEST_F(ForwardTest, DestroyingAForwardDoesNotWaitForAChannelStillOpening) {
  UnansweringTarget target;
  ASSERT_GE(target.listener, 0);
  const int threads = threadCount();
  auto fwd = local(target.port());
  ASSERT_TRUE(fwd.ok()) << fwd.error();
  int fd = waitingClient(*fwd.value());
  ASSERT_GE(fd, 0);
  // The poll thread and, once the connection is taken, its dial.
  ASSERT_EQ(threadCountOnceItIs(threads + 2), threads + 2);
  ::testing::internal::CaptureStderr();
  fwd.value()->stop();
  fwd.value().reset();
  const std::string log = ::testing::internal::GetCapturedStderr();
  // The server has not answered the open: its dial is still running.
  EXPECT_GT(threadCount(), threads);
  EXPECT_EQ(countOf(log, "[fwd] Stop called\n"), 1u) << log;  // the destructor logs no second stop
  ::close(fd);
  conn_->close();  // fails the pending open
  EXPECT_EQ(threadCountOnceItIs(threads - 1), threads - 1);  // the connection's own thread is gone too
}

TEST_F(ForwardTest, LocalTargetDownClosesEachConnectionAndKeepsAccepting) {
  const int target = freePort();
  auto fwd = local(target);
  ASSERT_TRUE(fwd.ok()) << fwd.error();
  const int port = portOfAddr(fwd.value()->localAddr());
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 2; ++i) {
    int fd = connectLoopback(port);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(waitClosed(fd, 10s));
    ::close(fd);
  }
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(countOf(log, "[fwd] handleLocal: dial 127.0.0.1:" + std::to_string(target) + ": "), 2u) << log;

  // Once the target is up the same forward carries again.
  TestServer echo(TestServer::echo, target);
  ASSERT_TRUE(echo.ok());
  int fd = connectLoopback(port);
  ASSERT_GE(fd, 0);
  auto got = talk(fd, "after");
  ::close(fd);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, "after");
}

TEST_F(ForwardTest, RemoteTargetDownClosesEachConnectionAndKeepsAccepting) {
  const int target = freePort();
  auto fwd = remote(target);
  ASSERT_TRUE(fwd.ok()) << fwd.error();
  const int port = portOfAddr(fwd.value()->localAddr());
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 2; ++i) {
    int fd = connectLoopback(port);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(waitClosed(fd, 15s));
    ::close(fd);
  }
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(countOf(log, "[fwd] handleRemote: dial 127.0.0.1:" + std::to_string(target) +
                             ": connect: connection refused\n"),
            2u)
      << log;

  TestServer echo(TestServer::echo, target);
  ASSERT_TRUE(echo.ok());
  int fd = connectLoopback(port);
  ASSERT_GE(fd, 0);
  auto got = talk(fd, "after");
  ::close(fd);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, "after");
}

// True once cond holds, checked every millisecond; false when `within` runs
// out first. For states another process or thread reaches on its own.
template <class F>
bool waitUntil(F cond, std::chrono::milliseconds within) {
  auto deadline = Clock::now() + within;
  while (!cond()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// A peer on this computer's side that never reads: the forward holds the
// channel's output instead of queueing without limit or giving the
// connection up, and the far end is held back.
TEST_F(ForwardTest, ALocalPeerThatNeverReadsHoldsTheFarEndBack) {
  constexpr std::size_t kOffer = 512u << 20;
  std::atomic<std::size_t> sent{0};
  Handoff<bool> blasterDone;
  TestServer blaster([&](int fd) {
    const std::string chunk(1 << 20, 'b');
    while (sent.load() < kOffer && writeAll(fd, chunk)) sent += chunk.size();
    blasterDone.set(true);
  });
  auto fwd = local(blaster.port());
  ASSERT_TRUE(fwd.ok()) << fwd.error();
  Forward& f = *fwd.value();
  int fd = connectLoopback(portOfAddr(f.localAddr()));
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(waitUntil([&] { return f.stats().held == 1; }, 60s)) << "the channel's output was never held";
  // Still carried, not cut, and the queue stayed within its bound.
  EXPECT_EQ(f.stats().connections, 1);
  EXPECT_LE(f.stats().queuedPeak, forward::kQueueBound);
  EXPECT_LT(sent.load(), kOffer);
  // Once the peer goes, the connection ends and the far end's writes fail.
  ::close(fd);
  ASSERT_TRUE(blasterDone.wait(60s).has_value());
  EXPECT_LT(sent.load(), kOffer);
  ASSERT_TRUE(waitUntil([&] { return f.stats().connections == 0; }, 30s));
  EXPECT_EQ(f.stats().held, 0);
}

// A local reader far slower than the far end: it reads a MiB, then waits
// until the forward holds the channel's output, and so on. Every byte
// arrives in order, and the forward never queues more than its bound.
TEST_P(EitherForward, ASlowReaderGetsEveryByteWhileTheQueueStaysBounded) {
  constexpr std::size_t kTotal = 160u << 20;
  constexpr std::size_t kStep = 1u << 20;
  // Far more than the held path can have in flight (the forward's queue,
  // one window in libssh, socket buffers): reached only when the far end is
  // not held back, and then the reader goes on rather than waiting for ever.
  constexpr std::size_t kRunaway = 100u << 20;
  std::atomic<std::size_t> written{0};
  std::atomic<bool> writerDone{false};
  std::uint64_t writtenSum = kFnvBasis;
  bool writerOk = false;
  Handoff<bool> writerFinished;
  auto writeStream = [&](int fd) {
    std::mt19937_64 rng(77);
    std::string chunk(kStep, '\0');
    bool ok = true;
    while (ok && written.load() < kTotal) {
      for (std::size_t i = 0; i < chunk.size(); i += 8) {
        std::uint64_t v = rng();
        std::memcpy(chunk.data() + i, &v, 8);
      }
      writtenSum = fnv1a(chunk, writtenSum);
      ok = writeAll(fd, chunk);
      if (ok) written += chunk.size();
    }
    writerOk = ok && ::shutdown(fd, SHUT_WR) == 0;
    writerDone = true;
    writerFinished.set(true);
  };

  std::atomic<Forward*> fwdPtr{nullptr};
  std::size_t readTotal = 0;
  std::uint64_t readSum = kFnvBasis;
  int pausesHeld = 0;
  bool readerOk = true;
  std::string failure;
  Handoff<bool> readerFinished;
  auto readSlowly = [&](int fd) {
    std::string buf(kStep, '\0');
    for (;;) {
      std::size_t got = 0;
      bool eof = false;
      while (got < kStep) {
        ssize_t n = ::recv(fd, buf.data() + got, kStep - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          readerOk = false;
          failure = "recv: " + std::string(std::strerror(errno));
        }
        if (n <= 0) {
          eof = true;
          break;
        }
        got += static_cast<std::size_t>(n);
      }
      readSum = fnv1a(std::string_view(buf.data(), got), readSum);
      readTotal += got;
      if (eof) break;
      // The pause: until the forward holds the channel's output (the far
      // end is then waiting on us), or the far end has written everything.
      bool resumed = waitUntil(
          [&] {
            return fwdPtr.load()->stats().held > 0 || writerDone.load() || written.load() - readTotal >= kRunaway;
          },
          60s);
      if (!resumed) {
        readerOk = false;
        const auto st = fwdPtr.load()->stats();
        failure = "neither held nor done after reading " + std::to_string(readTotal) + " bytes of " +
                  std::to_string(written.load()) + " written; the forward took " + std::to_string(st.bytesIn) +
                  " from the channel, held " + std::to_string(st.holds) + " times";
        break;
      }
      if (fwdPtr.load()->stats().held > 0) ++pausesHeld;
    }
    readerFinished.set(true);
  };

  const bool local = GetParam();
  // Local: the target on the server's side writes, the client here reads.
  // Remote: the client on the server's side writes, the target here reads.
  TestServer server([&](int fd) { local ? writeStream(fd) : readSlowly(fd); });
  auto fwd = start(server.port());
  ASSERT_TRUE(fwd.ok()) << fwd.error();
  fwdPtr = fwd.value().get();
  int fd = connectLoopback(portOfAddr(fwd.value()->localAddr()));
  ASSERT_GE(fd, 0);
  if (local) {
    readSlowly(fd);
  } else {
    writeStream(fd);
  }
  ASSERT_TRUE(writerFinished.wait(120s).has_value());
  ASSERT_TRUE(readerFinished.wait(120s).has_value());
  ::close(fd);

  EXPECT_TRUE(writerOk) << "the far end could not write everything";
  EXPECT_TRUE(readerOk) << failure;
  EXPECT_EQ(readTotal, kTotal);
  EXPECT_EQ(readSum, writtenSum);
  const auto stats = fwd.value()->stats();
  RecordProperty("queuedPeak", std::to_string(stats.queuedPeak));
  RecordProperty("holds", std::to_string(stats.holds));
  EXPECT_LE(stats.queuedPeak, forward::kQueueBound);
  EXPECT_GT(stats.holds, 0u);
  EXPECT_GT(pausesHeld, 0);
}

TEST_F(ForwardTest, TwoHundredConcurrentConnectionsEchoIntact) {
  TestServer echo(TestServer::echo);
  auto fwd = local(echo.port());
  ASSERT_TRUE(fwd.ok()) << fwd.error();
  const int port = portOfAddr(fwd.value()->localAddr());
  constexpr int kClients = 200;
  std::vector<std::thread> clients;
  std::atomic<int> intact{0};
  std::mutex mu;
  std::vector<std::string> failures;
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back([&, i] {
      std::mt19937 rng(static_cast<unsigned>(i));
      std::size_t size = 64 * 1024 + rng() % (1024 * 1024 - 64 * 1024 + 1);
      const std::string data = randomBytes(size, static_cast<unsigned>(1000 + i));
      int fd = connectLoopback(port);
      if (fd < 0) {
        std::lock_guard<std::mutex> lock(mu);
        failures.push_back("connect " + std::to_string(i));
        return;
      }
      auto got = talk(fd, data, 120s);
      ::close(fd);
      if (got && got->size() == data.size() && fnv1a(*got) == fnv1a(data)) {
        ++intact;
      } else {
        std::lock_guard<std::mutex> lock(mu);
        failures.push_back("client " + std::to_string(i) + " got " +
                           (got ? std::to_string(got->size()) : std::string("nothing")) + " of " +
                           std::to_string(size));
      }
    });
  }
  for (auto& t : clients) t.join();
  EXPECT_EQ(intact.load(), kClients);
  for (const auto& f : failures) ADD_FAILURE() << f;
}

// Owns its sshd: it kills it.
class ForwardServerDeath : public ::testing::Test {};

TEST_F(ForwardServerDeath, EveryCarriedSocketClosesAndNoThreadIsLeft) {
  auto f = SshdFixture::start();
  ASSERT_TRUE(f.ok()) << f.error();
  SshdFixture& server = *f.value();
  const int threads = threadCount() - 1;  // the fixture's log reader ends with sshd
  {
    TestServer echo(TestServer::echo);
    auto conn = ssh::dial(fixtureDialConfig(server, "password"), fixtureHostKeyCheck(server));
    ASSERT_TRUE(conn.ok()) << conn.error();
    auto lf = Forward::startLocal(*conn.value(), "127.0.0.1", 0, "127.0.0.1", echo.port());
    auto rf = Forward::startRemote(*conn.value(), 0, "127.0.0.1", echo.port());
    ASSERT_TRUE(lf.ok()) << lf.error();
    ASSERT_TRUE(rf.ok()) << rf.error();
    auto a = openCarried(portOfAddr(lf.value()->localAddr()), 15);
    auto b = openCarried(portOfAddr(rf.value()->localAddr()), 5);
    ASSERT_EQ(a.size() + b.size(), 20u);
    const int echoConnections = echo.accepted();

    auto start = Clock::now();
    server.kill();
    for (int fd : a) EXPECT_TRUE(waitClosed(fd, 5s));
    for (int fd : b) EXPECT_TRUE(waitClosed(fd, 5s));
    EXPECT_LT(Clock::now() - start, 5s);
    for (int fd : a) ::close(fd);
    for (int fd : b) ::close(fd);
    EXPECT_EQ(echoConnections, 20);

    // The local forward still accepts; each new connection fails its channel.
    int fd = connectLoopback(portOfAddr(lf.value()->localAddr()));
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(waitClosed(fd, 5s));
    ::close(fd);

    lf.value()->stop();
    rf.value()->stop();
    lf.value().reset();
    rf.value().reset();
    conn.value()->close();
  }
  EXPECT_EQ(threadCount(), threads);
}

}  // namespace
}  // namespace kelvor::testing
