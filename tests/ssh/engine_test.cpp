// The connection engine against a real sshd: commands, terminals, many
// channels at once, window back-pressure, forwards, and a server that dies.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "ssh_test_support.h"

namespace kelvor::testing {
namespace {

using namespace std::chrono_literals;

class Engine : public SshdSuite {
 protected:
  void SetUp() override {
    SshdSuite::SetUp();
    conn_ = dialPassword();
    ASSERT_NE(conn_, nullptr);
  }
  std::unique_ptr<ssh::Connection> conn_;
};

struct RunCase {
  const char* name;
  const char* command;
  std::string output;
  int status;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class EngineRun : public Engine, public ::testing::WithParamInterface<RunCase> {};

TEST_P(EngineRun, CollectsOutputAndExitStatus) {
  auto r = conn_->run(GetParam().command);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value().output, GetParam().output);
  EXPECT_EQ(r.value().exitStatus, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, EngineRun,
    ::testing::Values(RunCase{"Success", "printf hello", "hello", 0},
                      RunCase{"ExitStatus", "echo out; exit 7", "out\n", 7},
                      // stderr is part of the combined output, in arrival order.
                      RunCase{"Stderr", "echo one; sleep 0.2; echo two >&2; exit 3", "one\ntwo\n", 3},
                      // Input is empty: a command reading stdin ends at once.
                      RunCase{"EmptyInput", "cat; echo done", "done\n", 0},
                      RunCase{"NotFound", "no-such-command-kelvor 2>/dev/null", "", 127}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Engine, OutputArrivesInChunksOfAtMostTheCallbacksLimit) {
  constexpr std::size_t kTotal = 1000000;
  struct Case {
    std::size_t maxChunk;  // of the callbacks; 0: whole arrivals
    std::size_t most;      // no chunk is longer
    std::size_t minChunks;
  };
  // Whole arrivals are the server's packets, several times kMaxChunk long.
  for (const Case& k : {Case{ssh::kMaxChunk, ssh::kMaxChunk, kTotal / ssh::kMaxChunk},
                        Case{1000, 1000, kTotal / 1000}, Case{0, 256 * 1024, 1}}) {
    SCOPED_TRACE("maxChunk " + std::to_string(k.maxChunk));
    Collector c;
    auto cb = c.callbacks();
    cb.maxChunk = k.maxChunk;
    auto ch = conn_->openExec("head -c " + std::to_string(kTotal) + " /dev/zero", std::move(cb));
    ASSERT_TRUE(ch.ok()) << ch.error();
    ASSERT_TRUE(c.waitClosed(20s));
    EXPECT_EQ(c.out(), std::string(kTotal, '\0'));
    EXPECT_LE(c.maxChunk(), k.most);
    EXPECT_GE(c.chunks(), k.minChunks);
    if (k.maxChunk == 0) {
      EXPECT_GT(c.maxChunk(), ssh::kMaxChunk);
    }
    EXPECT_TRUE(c.eof());
    EXPECT_EQ(c.status(), 0);
  }
}

TEST_F(Engine, ShellEchoesTypedInputAndFollowsResize) {
  Collector c;
  auto term = conn_->openTerminal(80, 24, "xterm-256color", "", c.callbacks());
  ASSERT_TRUE(term.ok()) << term.error();
  auto& t = *term.value();
  ASSERT_TRUE(t.write("echo kelvor-$((6*7))\n").ok());
  ASSERT_TRUE(c.waitOutput("kelvor-42")) << c.out();
  ASSERT_TRUE(t.resize(100, 30).ok());
  ASSERT_TRUE(t.write("stty size; echo $TERM\n").ok());
  ASSERT_TRUE(c.waitOutput("30 100")) << c.out();
  ASSERT_TRUE(c.waitOutput("xterm-256color")) << c.out();
  ASSERT_TRUE(t.write("exit 5\n").ok());
  ASSERT_TRUE(c.waitClosed());
  EXPECT_EQ(c.status(), 5);
  EXPECT_TRUE(t.closed());
  EXPECT_EQ(t.write("x").error(), "channel is closed");
  EXPECT_TRUE(t.resize(90, 20).ok()) << "resize of a closed channel succeeds";
}

// onIdle comes once the output the server has sent so far has been taken:
// each answer of an interactive command is followed by one, without waiting
// for more, and none comes without new output before it.
TEST_F(Engine, IdleFollowsEachAnswerOfACommand) {
  struct Idle {
    std::mutex mu;
    std::condition_variable cv;
    std::string out;
    std::vector<std::string> seen;  // the output so far at each onIdle
  };
  auto idle = std::make_shared<Idle>();
  ssh::ChannelCallbacks cb;
  cb.maxChunk = 0;
  cb.onData = [idle](std::string_view bytes, bool) {
    std::lock_guard<std::mutex> lock(idle->mu);
    idle->out.append(bytes);
  };
  cb.onIdle = [idle] {
    std::lock_guard<std::mutex> lock(idle->mu);
    idle->seen.push_back(idle->out);
    idle->cv.notify_all();
  };
  auto ch = conn_->openExec("cat", std::move(cb));
  ASSERT_TRUE(ch.ok()) << ch.error();
  std::string expected;
  for (const std::string& line : {std::string("one\n"), std::string(300000, 'x') + "\n", std::string("three\n")}) {
    expected += line;
    ASSERT_TRUE(ch.value()->write(line).ok());
    std::unique_lock<std::mutex> lock(idle->mu);
    ASSERT_TRUE(idle->cv.wait_for(lock, 10s, [&] { return !idle->seen.empty() && idle->seen.back() == expected; }))
        << "output " << idle->out.size() << " of " << expected.size() << " bytes";
  }
  ch.value()->close();
  std::lock_guard<std::mutex> lock(idle->mu);
  EXPECT_FALSE(idle->seen.front().empty());
  for (std::size_t i = 1; i < idle->seen.size(); ++i) EXPECT_NE(idle->seen[i], idle->seen[i - 1]) << "onIdle " << i;
}

TEST_F(Engine, TerminalRunsAGivenCommand) {
  Collector c;
  auto term = conn_->openTerminal(80, 24, "xterm-256color", "tty", c.callbacks());
  ASSERT_TRUE(term.ok()) << term.error();
  ASSERT_TRUE(c.waitClosed());
  EXPECT_NE(c.out().find("/dev/pts/"), std::string::npos) << c.out();
  EXPECT_EQ(c.status(), 0);
}

TEST_F(Engine, FiftyChannelsEchoAtOnce) {
  constexpr int kChannels = 50;
  constexpr std::size_t kBytes = 256 * 1024;  // several windows' worth in total
  std::vector<std::unique_ptr<Collector>> collectors;
  std::vector<std::shared_ptr<ssh::Channel>> channels(kChannels);
  for (int i = 0; i < kChannels; ++i) collectors.push_back(std::make_unique<Collector>());
  // Opened from several threads at once.
  std::vector<std::thread> openers;
  std::atomic<int> failures{0};
  for (int t = 0; t < 5; ++t) {
    openers.emplace_back([&, t] {
      for (int i = t; i < kChannels; i += 5) {
        auto ch = conn_->openExec("cat", collectors[i]->callbacks());
        if (!ch.ok()) {
          ++failures;
          continue;
        }
        channels[i] = ch.value();
      }
    });
  }
  for (auto& th : openers) th.join();
  ASSERT_EQ(failures.load(), 0);
  std::vector<std::string> payloads;
  for (int i = 0; i < kChannels; ++i) {
    std::string p(kBytes, '\0');
    for (std::size_t j = 0; j < kBytes; ++j) p[j] = static_cast<char>('A' + (i + j / 1000) % 26);
    payloads.push_back(p);
    // In pieces, as a producer would write.
    for (std::size_t off = 0; off < kBytes; off += 10000) ASSERT_TRUE(channels[i]->write(p.substr(off, 10000)).ok());
    ASSERT_TRUE(channels[i]->sendEof().ok());
  }
  for (int i = 0; i < kChannels; ++i) {
    ASSERT_TRUE(collectors[i]->waitClosed(60s)) << "channel " << i << " got " << collectors[i]->out().size();
    EXPECT_TRUE(collectors[i]->out() == payloads[i]) << "channel " << i;
    EXPECT_EQ(collectors[i]->status(), 0);
    EXPECT_EQ(channels[i]->queuedBytes(), 0u);
  }
  // The server saw every channel closed: new sessions still open.
  auto r = conn_->run("echo still-open");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value().output, "still-open\n");
}

TEST_F(Engine, FullWindowOnOneChannelDoesNotStallAnother) {
  Collector stuckOut;
  // Reads nothing: its window fills and the rest stays queued.
  auto stuck = conn_->openExec("sleep 60", stuckOut.callbacks());
  ASSERT_TRUE(stuck.ok()) << stuck.error();
  const std::size_t total = 16 * 1024 * 1024;
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(stuck.value()->write(std::string(1024 * 1024, 'x')).ok());

  Collector echoOut;
  auto echo = conn_->openExec("cat", echoOut.callbacks());
  ASSERT_TRUE(echo.ok()) << echo.error();
  for (int i = 0; i < 20; ++i) {
    std::string line = "line-" + std::to_string(i) + "\n";
    ASSERT_TRUE(echo.value()->write(line).ok());
    ASSERT_TRUE(echoOut.waitOutput(line, 5s)) << "echo stalled at " << i;
  }
  std::size_t queued = stuck.value()->queuedBytes();
  EXPECT_GT(queued, 0u);
  EXPECT_LT(queued, total);  // the window took some of it
  stuck.value()->close();
  ASSERT_TRUE(stuckOut.waitClosed());
  EXPECT_EQ(stuck.value()->queuedBytes(), 0u);
}

// What `seq 1 n` prints.
std::string seqOutput(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += std::to_string(i) + "\n";
  return s;
}

TEST_F(Engine, HeldOutputWaitsOnTheServerWhileTheConnectionCarriesOn) {
  // About 16 MB: far more than a receive window. The command starts printing
  // only once told to, so all of its output arrives held.
  constexpr int kLines = 2000000;
  Collector c;
  auto ch = conn_->openExec("read go; seq 1 " + std::to_string(kLines), c.callbacks());
  ASSERT_TRUE(ch.ok()) << ch.error();
  ch.value()->holdOutput();
  ASSERT_TRUE(ch.value()->write("go\n").ok());

  // The connection's other channels are served meanwhile.
  for (int i = 0; i < 3; ++i) {
    auto r = conn_->run("echo other-" + std::to_string(i));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.value().output, "other-" + std::to_string(i) + "\n");
  }
  // Nothing was handed over, and the command cannot have finished: its
  // output is stuck behind the full window.
  EXPECT_EQ(c.out(), "");
  EXPECT_EQ(c.closes(), 0);

  ch.value()->releaseOutput();
  ASSERT_TRUE(c.waitClosed(60s));
  EXPECT_EQ(c.status(), 0);
  EXPECT_TRUE(c.eof());
  EXPECT_TRUE(c.out() == seqOutput(kLines)) << "got " << c.out().size() << " bytes";
}

TEST_F(Engine, OutputHeldWhenTheCommandEndsIsDeliveredBeforeItsEnd) {
  // Fits in the window: the server sends it all, then end-of-output, the
  // exit status and the close, while the output is held.
  Collector c;
  auto cb = c.callbacks();
  auto order = std::make_shared<std::vector<std::string>>();
  auto orderMu = std::make_shared<std::mutex>();
  auto onData = cb.onData;
  cb.onData = [onData, order, orderMu](std::string_view bytes, bool isStderr) {
    {
      std::lock_guard<std::mutex> lock(*orderMu);
      if (order->empty() || order->back() != "data") order->push_back("data");
    }
    onData(bytes, isStderr);
  };
  auto onEof = cb.onEof;
  cb.onEof = [onEof, order, orderMu] {
    {
      std::lock_guard<std::mutex> lock(*orderMu);
      order->push_back("eof");
    }
    onEof();
  };
  auto ch = conn_->openExec("read go; seq 1 30000; exit 3", std::move(cb));
  ASSERT_TRUE(ch.ok()) << ch.error();
  ch.value()->holdOutput();
  ASSERT_TRUE(ch.value()->write("go\n").ok());
  ASSERT_TRUE(c.waitClosed(30s));
  EXPECT_EQ(c.status(), 3);
  EXPECT_TRUE(c.out() == seqOutput(30000)) << "got " << c.out().size() << " bytes";
  std::lock_guard<std::mutex> lock(*orderMu);
  EXPECT_EQ(*order, (std::vector<std::string>{"data", "eof"}));
}

// An owner that holds its output after every MiB and lets it go again from
// another thread, over and over: every byte still arrives. (The window is
// not topped up while held, and nothing that arrives meanwhile is lost.)
TEST_F(Engine, HoldingAndReleasingOverAndOverLosesNothing) {
  constexpr std::size_t kTotal = 128u << 20;
  constexpr std::size_t kStep = 1u << 20;
  struct Shared {
    std::mutex mu;
    std::condition_variable cv;
    std::shared_ptr<ssh::Channel> channel;
    std::size_t got = 0;
    std::size_t sinceHold = 0;
    int pending = 0;  // holds not released yet
    int holds = 0;
    bool closed = false;
  };
  auto s = std::make_shared<Shared>();
  ssh::ChannelCallbacks cb;
  cb.onData = [s](std::string_view bytes, bool) {
    std::lock_guard<std::mutex> lock(s->mu);
    s->got += bytes.size();
    s->sinceHold += bytes.size();
    if (s->sinceHold >= kStep && s->channel) {
      s->sinceHold = 0;
      s->channel->holdOutput();
      ++s->pending;
      ++s->holds;
      s->cv.notify_all();
    }
  };
  cb.onClose = [s](int) {
    std::lock_guard<std::mutex> lock(s->mu);
    s->closed = true;
    s->cv.notify_all();
  };
  auto ch = conn_->openExec("read go; head -c " + std::to_string(kTotal) + " /dev/zero", std::move(cb));
  ASSERT_TRUE(ch.ok()) << ch.error();
  {
    std::lock_guard<std::mutex> lock(s->mu);
    s->channel = ch.value();
  }
  // Each release waits for a command on another channel of the connection:
  // the I/O thread goes round its loop meanwhile, with the server sending.
  std::thread releaser([s, this] {
    std::unique_lock<std::mutex> lock(s->mu);
    for (;;) {
      s->cv.wait(lock, [&] { return s->pending > 0 || s->closed; });
      if (s->closed) return;
      --s->pending;
      auto channel = s->channel;
      lock.unlock();
      (void)conn_->run("true");
      channel->releaseOutput();
      lock.lock();
    }
  });
  ASSERT_TRUE(ch.value()->write("go\n").ok());
  bool closed = false;
  {
    std::unique_lock<std::mutex> lock(s->mu);
    closed = s->cv.wait_for(lock, 120s, [&] { return s->closed; });
  }
  if (!closed) ch.value()->close();
  releaser.join();
  std::lock_guard<std::mutex> lock(s->mu);
  s->channel.reset();
  ASSERT_TRUE(closed);
  EXPECT_EQ(s->got, kTotal);
  EXPECT_GT(s->holds, 100);
}

TEST_F(Engine, DrainCallbackTellsAProducerTheQueueIsEmpty) {
  Collector c;
  auto ch = conn_->openExec("cat >/dev/null", c.callbacks());
  ASSERT_TRUE(ch.ok()) << ch.error();
  ASSERT_TRUE(ch.value()->write(std::string(4 * 1024 * 1024, 'z')).ok());
  EXPECT_GT(ch.value()->queuedBytes(), 0u);
  ASSERT_TRUE(ch.value()->sendEof().ok());
  ASSERT_TRUE(c.waitClosed(30s));
  EXPECT_GE(c.drains(), 1);
  EXPECT_EQ(ch.value()->queuedBytes(), 0u);
  EXPECT_EQ(c.status(), 0);
}

TEST_F(Engine, ClosingAChannelEndsItOnce) {
  Collector c;
  auto ch = conn_->openExec("sleep 60", c.callbacks());
  ASSERT_TRUE(ch.ok()) << ch.error();
  ch.value()->close();
  ch.value()->close();
  ASSERT_TRUE(c.waitClosed());
  EXPECT_EQ(c.closes(), 1);
  EXPECT_EQ(ch.value()->write("x").error(), "channel is closed");
  EXPECT_TRUE(conn_->run("true").ok()) << "the connection stays usable";
}

TEST_F(Engine, UnknownSubsystemIsRefused) {
  Collector c;
  auto ch = conn_->openSubsystem("no-such-subsystem", c.callbacks());
  ASSERT_FALSE(ch.ok());
  EXPECT_EQ(ch.error().rfind("failed to start subsystem \"no-such-subsystem\": ", 0), 0u) << ch.error();
  EXPECT_TRUE(conn_->run("true").ok());
}

TEST_F(Engine, SftpSubsystemAnswersInit) {
  Collector c;
  auto ch = conn_->openSubsystem("sftp", c.callbacks());
  ASSERT_TRUE(ch.ok()) << ch.error();
  // SSH_FXP_INIT, version 3: length 5, type 1, uint32 3.
  ASSERT_TRUE(ch.value()->write(std::string("\0\0\0\x05\x01\0\0\0\x03", 9)).ok());
  ASSERT_TRUE(c.waitOutputSize(9)) << c.out().size();
  EXPECT_EQ(c.out()[4], '\x02');  // SSH_FXP_VERSION
  EXPECT_EQ(c.out().substr(5, 4), std::string("\0\0\0\x03", 4));
}

TEST_F(Engine, CloseEndsEveryChannelAndLaterCallsFail) {
  Collector a, b;
  auto ca = conn_->openExec("sleep 60", a.callbacks());
  auto cb = conn_->openTerminal(80, 24, "xterm", "", b.callbacks());
  ASSERT_TRUE(ca.ok() && cb.ok());
  conn_->close();
  EXPECT_EQ(a.closes(), 1);  // onClose ran before close() returned
  EXPECT_EQ(b.closes(), 1);
  EXPECT_FALSE(conn_->alive());
  conn_->close();  // idempotent
  EXPECT_FALSE(ca.value()->write("x").ok());
  auto again = conn_->openExec("true", {});
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "failed to open SSH session: ssh connection closed");
  EXPECT_FALSE(conn_->run("true").ok());
}

// A one-connection TCP echo server on loopback.
class EchoServer {
 public:
  EchoServer() {
    fd_ = listenLoopback(4);
    port_ = portOf(fd_);
    thread_ = std::thread([this] {
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return;
      char buf[4096];
      for (;;) {
        ssize_t n = ::read(c, buf, sizeof buf);
        if (n <= 0) break;
        (void)!::write(c, buf, static_cast<size_t>(n));
      }
      ::close(c);
    });
  }
  ~EchoServer() {
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
};

TEST_F(Engine, DirectTcpipReachesALoopbackService) {
  EchoServer echo;
  Collector c;
  auto ch = conn_->openDirectTcpip("127.0.0.1", echo.port(), "127.0.0.1", 40000, c.callbacks());
  ASSERT_TRUE(ch.ok()) << ch.error();
  ASSERT_TRUE(ch.value()->write("ping through the tunnel").ok());
  ASSERT_TRUE(c.waitOutput("ping through the tunnel")) << c.out();
  ASSERT_TRUE(ch.value()->sendEof().ok());
  ASSERT_TRUE(c.waitClosed());
}

// Each kind of channel keeps the window configured for it, and an owner's
// own choice wins.
TEST_F(Engine, EachChannelKindAsksForItsConfiguredWindow) {
  EchoServer echo;
  auto exec = conn_->openExec("sleep 5", {});
  auto sub = conn_->openSubsystem("sftp", {});
  auto term = conn_->openTerminal(80, 24, "xterm", "", {});
  auto tcp = conn_->openDirectTcpip("127.0.0.1", echo.port(), "127.0.0.1", 40000, {});
  ssh::ChannelCallbacks own;
  own.receiveWindow = 3 * 1024 * 1024;
  auto chosen = conn_->openExec("sleep 5", own);
  struct Case {
    const char* kind;
    Result<std::shared_ptr<ssh::Channel>>* ch;
    std::uint32_t window;
  };
  const Case cases[] = {{"exec", &exec, ssh::kBulkReceiveWindow},
                        {"subsystem", &sub, ssh::kBulkReceiveWindow},
                        {"terminal", &term, ssh::kTerminalReceiveWindow},
                        {"direct-tcpip", &tcp, ssh::kBulkReceiveWindow},
                        {"own choice", &chosen, 3u * 1024 * 1024}};
  for (const Case& c : cases) {
    ASSERT_TRUE(c.ch->ok()) << c.kind << ": " << c.ch->error();
    EXPECT_EQ(c.ch->value()->receiveWindow(), c.window) << c.kind;
  }
  EXPECT_GE(ssh::kBulkReceiveWindow, 8u * 1024 * 1024);
}

// The window is granted to the server: with the output held, a command can
// still hand the server nearly a whole bulk window and go on, far more than
// libssh's own 1.2 MB would let it.
TEST_F(Engine, AHeldBulkChannelLetsTheServerSendAWholeWindow) {
  const std::string marker = "/tmp/kelvor-window-" + std::to_string(::getpid());
  ::unlink(marker.c_str());
  Collector c;
  auto ch = conn_->openExec("read go; head -c 6000000 /dev/zero; touch " + marker + "; sleep 30", c.callbacks());
  ASSERT_TRUE(ch.ok()) << ch.error();
  ch.value()->holdOutput();
  ASSERT_TRUE(ch.value()->write("go\n").ok());
  // The server runs on this machine: the file tells the command got past its output.
  bool done = false;
  for (int i = 0; i < 2000 && !(done = ::access(marker.c_str(), F_OK) == 0); ++i) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(done);
  EXPECT_EQ(c.out(), "");
  ch.value()->close();
  ::unlink(marker.c_str());
}

TEST_F(Engine, DirectTcpipToAClosedPortFails) {
  int port;
  {
    EchoServer gone;
    port = gone.port();
  }
  auto ch = conn_->openDirectTcpip("127.0.0.1", port, "127.0.0.1", 40000, {});
  ASSERT_FALSE(ch.ok());
  EXPECT_EQ(ch.error().rfind("direct-tcpip 127.0.0.1:" + std::to_string(port) + ": ", 0), 0u) << ch.error();
}

// A loopback listener that never accepts, its accept queue full: Linux drops
// the SYN of any further connect, so a connect to it (the server's, for a
// direct-tcpip channel) hangs until the kernel gives up, minutes later.
class Unanswering {
 public:
  Unanswering() {
    fd_ = listenLoopback(0);
    port_ = portOf(fd_);
    sockaddr_in a = loopback(port_);
    // Connect until one connect does not complete: the queue is full then.
    for (int i = 0; i < 16 && !full_; ++i) {
      int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      fillers_.push_back(c);
      int rc = ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
      sockaddr_in local{};
      socklen_t localLen = sizeof local;
      ::getsockname(c, reinterpret_cast<sockaddr*>(&local), &localLen);
      fillerPorts_.push_back(ntohs(local.sin_port));
      if (rc == 0) continue;
      pollfd p{c, POLLOUT, 0};
      full_ = ::poll(&p, 1, 300) == 0;
    }
  }
  ~Unanswering() {
    closeFillers();
    if (late_ >= 0) ::close(late_);
    ::close(fd_);
  }
  int port() const { return port_; }
  bool full() const { return full_; }

  // Makes room and accepts until a connection that is not one of ours
  // arrives (the server's connect, retried by its kernel at its next SYN
  // timeout); answers it, or -1 when none came within the time.
  int answerLate(std::chrono::milliseconds within) {
    closeFillers();
    auto deadline = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 200) != 1) continue;
      sockaddr_in peer{};
      socklen_t len = sizeof peer;
      int c = ::accept4(fd_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
      if (c < 0) continue;
      if (std::find(fillerPorts_.begin(), fillerPorts_.end(), ntohs(peer.sin_port)) != fillerPorts_.end()) {
        ::close(c);
        continue;
      }
      return late_ = c;
    }
    return -1;
  }

 private:
  void closeFillers() {
    for (int c : fillers_) ::close(c);
    fillers_.clear();
  }

  int fd_ = -1;
  int port_ = 0;
  bool full_ = false;
  int late_ = -1;
  std::vector<int> fillers_;
  std::vector<int> fillerPorts_;
};

TEST_F(Engine, HangingDirectTcpipOpenHoldsUpNoOtherRequest) {
  Unanswering target;
  ASSERT_TRUE(target.full()) << "the loopback accept queue never filled";
  auto hanging = std::async(std::launch::async, [&] {
    return conn_->openDirectTcpip("127.0.0.1", target.port(), "127.0.0.1", 40000, {});
  });
  // Still unanswered: the server is still connecting.
  ASSERT_EQ(hanging.wait_for(1s), std::future_status::timeout);

  // Every other kind of request on the same connection is answered meanwhile.
  Collector term;
  auto t = conn_->openTerminal(80, 24, "xterm", "", term.callbacks());
  ASSERT_TRUE(t.ok()) << t.error();
  ASSERT_TRUE(t.value()->write("echo term-$((6*7))\n").ok());
  ASSERT_TRUE(term.waitOutput("term-42")) << term.out();
  auto r = conn_->run("echo exec-ok");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value().output, "exec-ok\n");
  Collector sftp;
  auto sub = conn_->openSubsystem("sftp", sftp.callbacks());
  ASSERT_TRUE(sub.ok()) << sub.error();
  EchoServer echo;
  Collector tunnel;
  auto direct = conn_->openDirectTcpip("127.0.0.1", echo.port(), "127.0.0.1", 40001, tunnel.callbacks());
  ASSERT_TRUE(direct.ok()) << direct.error();
  ASSERT_TRUE(direct.value()->write("through").ok());
  ASSERT_TRUE(tunnel.waitOutput("through")) << tunnel.out();
  auto port = conn_->listenForward("127.0.0.1", 0, nullptr);
  ASSERT_TRUE(port.ok()) << port.error();
  EXPECT_TRUE(conn_->cancelForward("127.0.0.1", port.value()).ok());

  // ... and all of that while the first open was still waiting.
  ASSERT_EQ(hanging.wait_for(0s), std::future_status::timeout);
  conn_->close();
  auto gaveUp = hanging.get();
  ASSERT_FALSE(gaveUp.ok());
  EXPECT_EQ(gaveUp.error(), "direct-tcpip 127.0.0.1:" + std::to_string(target.port()) + ": ssh connection closed");
  EXPECT_EQ(term.closes(), 1);
}

// Takes the channel open time limit (30 s) and a little more.
TEST_F(Engine, OpenGivenUpOnIsClosedWhenTheServerOpensItLate) {
  Unanswering target;
  ASSERT_TRUE(target.full()) << "the loopback accept queue never filled";
  auto start = std::chrono::steady_clock::now();
  auto late = conn_->openDirectTcpip("127.0.0.1", target.port(), "127.0.0.1", 40000, {});
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error(), "direct-tcpip 127.0.0.1:" + std::to_string(target.port()) + ": timed out");
  EXPECT_GE(std::chrono::steady_clock::now() - start, ssh::kChannelOpenTimeout);

  // The server's connect gets through at its next SYN retry (31 s or, at
  // worst, 63 s after it began) and the server confirms the channel then: we
  // must close it at once, which makes the server close its connection.
  int s = target.answerLate(45s);
  ASSERT_GE(s, 0) << "the server's connect never arrived";
  pollfd p{s, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 10000), 1) << "the late channel stayed open";
  char c;
  EXPECT_EQ(::read(s, &c, 1), 0);
  auto r = conn_->run("echo still-usable");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value().output, "still-usable\n");
}

TEST_F(Engine, GlobalRequestsFromManyThreadsAreAnsweredOneByOne) {
  // libssh has one global request state per session: these must queue.
  constexpr int kRequests = 6;
  std::vector<std::future<Result<int>>> listens;
  for (int i = 0; i < kRequests; ++i)
    listens.push_back(std::async(std::launch::async, [&] { return conn_->listenForward("127.0.0.1", 0, nullptr); }));
  std::vector<int> ports;
  for (auto& f : listens) {
    auto p = f.get();
    ASSERT_TRUE(p.ok()) << p.error();
    ports.push_back(p.value());
  }
  std::sort(ports.begin(), ports.end());
  EXPECT_EQ(std::unique(ports.begin(), ports.end()), ports.end()) << "each request got its own port";
  std::vector<std::future<Status>> cancels;
  for (int p : ports)
    cancels.push_back(std::async(std::launch::async, [&, p] { return conn_->cancelForward("127.0.0.1", p); }));
  for (auto& f : cancels) {
    auto st = f.get();
    EXPECT_TRUE(st.ok()) << st.error();
  }
  // A cancelled port no longer accepts.
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = loopback(ports.front());
  EXPECT_NE(::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ::close(s);
}

TEST_F(Engine, RemoteForwardCarriesAConnectionBack) {
  std::vector<std::shared_ptr<ssh::Channel>> accepted;  // I/O thread only until joined below
  std::promise<ssh::ForwardedConnection> arrived;
  auto port = conn_->listenForward("127.0.0.1", 0,
                                   [&](std::shared_ptr<ssh::Channel> ch, const ssh::ForwardedConnection& from) {
                                     accepted.push_back(ch);
                                     arrived.set_value(from);
                                     ssh::ChannelCallbacks cb;
                                     std::weak_ptr<ssh::Channel> weak = ch;
                                     cb.onData = [weak](std::string_view bytes, bool) {
                                       if (auto c = weak.lock()) (void)c->write("echo:" + std::string(bytes));
                                     };
                                     return cb;
                                   });
  ASSERT_TRUE(port.ok()) << port.error();
  ASSERT_GT(port.value(), 0);

  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = loopback(port.value());
  ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  auto fromFuture = arrived.get_future();
  ASSERT_EQ(fromFuture.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(fromFuture.get().boundPort, port.value());
  ASSERT_EQ(::write(s, "hi", 2), 2);
  std::string got;
  while (got.size() < 7) {
    pollfd p{s, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1) << got;
    char buf[64];
    ssize_t n = ::read(s, buf, sizeof buf);
    ASSERT_GT(n, 0);
    got.append(buf, static_cast<size_t>(n));
  }
  EXPECT_EQ(got, "echo:hi");
  ::close(s);

  ASSERT_TRUE(conn_->cancelForward("127.0.0.1", port.value()).ok());
  int s2 = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  EXPECT_NE(::connect(s2, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << "still listening after cancel";
  ::close(s2);
  conn_->close();
}

// Owns its sshd: it kills it.
class ServerDeath : public ::testing::Test {};

TEST_F(ServerDeath, ChannelsCloseLaterCallsFailAndANewDialWorks) {
  auto f = SshdFixture::start();
  ASSERT_TRUE(f.ok()) << f.error();
  SshdFixture& server = *f.value();
  ssh::DialConfig cfg;
  cfg.host = server.host();
  cfg.port = server.port();
  cfg.username = server.user();
  cfg.authType = "password";
  cfg.password = server.password();
  auto accept = [&](const std::string&, int, const ssh::HostKey& k) -> Status {
    return server.isHostKey(k) ? Status() : Status(Error{"knownhosts: key is unknown"});
  };
  auto conn = ssh::dial(cfg, accept);
  ASSERT_TRUE(conn.ok()) << conn.error();
  Collector shell, exec;
  auto t = conn.value()->openTerminal(80, 24, "xterm", "", shell.callbacks());
  auto e = conn.value()->openExec("sleep 60", exec.callbacks());
  ASSERT_TRUE(t.ok() && e.ok());
  ASSERT_TRUE(t.value()->write("echo alive\n").ok());
  ASSERT_TRUE(shell.waitOutput("alive"));

  server.kill();
  ASSERT_TRUE(shell.waitClosed(10s));
  ASSERT_TRUE(exec.waitClosed(10s));
  EXPECT_EQ(shell.status(), -1);
  EXPECT_EQ(exec.status(), -1);
  EXPECT_FALSE(conn.value()->alive());

  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(t.value()->write("x").error(), "channel is closed");
  auto again = conn.value()->openExec("true", {});
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().rfind("failed to open SSH session: ssh connection lost", 0), 0u) << again.error();
  EXPECT_FALSE(conn.value()->run("true").ok());
  EXPECT_FALSE(conn.value()->listenForward("127.0.0.1", 0, nullptr).ok());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  conn.value()->close();

  ASSERT_TRUE(server.restart().ok());
  auto fresh = ssh::dial(cfg, accept);
  ASSERT_TRUE(fresh.ok()) << fresh.error();
  auto r = fresh.value()->run("echo back");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value().output, "back\n");
}

}  // namespace
}  // namespace kelvor::testing
