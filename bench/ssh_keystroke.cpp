// Responsiveness of a terminal while a bulk transfer runs on the same
// connection: single keystrokes to "cat" in a raw-mode pty, each timed from
// the write to its echo, while "cat" of a 1 GiB file (the size in MiB given)
// streams through an exec channel of the same connection, restarted as often
// as it ends. The same against OpenSSH: both sessions multiplexed over one
// "ssh -M" master connection. Also the idle round trip, without the transfer.
// Target: p99 below 50 ms with the transfer running.
// Usage: ssh_keystroke_bench [size-in-MiB] [keystrokes]   (default 1024, 300)
#include <poll.h>
#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "ssh_bench_util.h"

namespace {

using namespace kelvor::bench;
using namespace std::chrono_literals;

// Raw mode hands each byte to cat without waiting for a line end, and -echo keeps the pty from
// repeating it, so one keystroke comes back as exactly one byte. READY is printed only once stty
// has run, which tells the client when typing may start.
constexpr const char* kEchoCommand = "stty raw -echo; echo READY; exec cat";
constexpr auto kGap = 10ms;  // between an echo and the next keystroke

// Everything a terminal has shown so far; thread-safe.
class Screen {
 public:
  void add(std::string_view bytes) {
    std::lock_guard<std::mutex> lock(mu_);
    text_.append(bytes);
    cv_.notify_all();
  }
  // Compares the total length, not the content; text_ only grows, so a size once reached stays
  // reached. False means the time ran out.
  bool waitSize(std::size_t n, std::chrono::milliseconds within) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, within, [&] { return text_.size() >= n; });
  }
  // Waits for `marker`; answers the size just past it.
  std::size_t waitPast(const std::string& marker, std::chrono::milliseconds within) {
    std::unique_lock<std::mutex> lock(mu_);
    std::size_t at = std::string::npos;
    // The predicate leaves the marker's position in at, still under the lock. It searches from the
    // start again on each wake-up, since a marker may arrive split over two chunks.
    if (!cv_.wait_for(lock, within, [&] { return (at = text_.find(marker)) != std::string::npos; }))
      fail("the terminal never printed " + marker);
    // "READY" and its line end.
    std::size_t end = at + marker.size();
    // The line end can come in a later chunk than the marker. Left out of the size, it would pass
    // for the echo of the first keystroke. If none comes within 2 s, the size reached by then is
    // used.
    cv_.wait_for(lock, 2s, [&] { return text_.size() > end && text_[text_.size() - 1] == '\n'; });
    return text_.size();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::string text_;
};

// Types `count` keystrokes, each after the echo of the one before and a short
// gap; answers each round trip in milliseconds.
std::vector<double> type(Screen& screen, std::size_t shown, int count, const std::function<void(char)>& send) {
  std::vector<double> rtt;
  for (int i = 0; i < count; ++i) {
    auto t0 = Clock::now();
    send(static_cast<char>('a' + i % 26));
    // With shown = 6 for READY and its line feed, the third keystroke (i = 2) waits for 9 bytes.
    // This holds only while nothing but echoes reaches the screen.
    if (!screen.waitSize(shown + static_cast<std::size_t>(i) + 1, 10s)) fail("a keystroke never echoed");
    rtt.push_back(millis(Clock::now() - t0));
    std::this_thread::sleep_for(kGap);
  }
  return rtt;
}

struct Figures {
  std::vector<double> idle, busy;
  // Millions of bytes per second while the busy keystrokes were typed, not over whole transfers.
  double bulkMBps = 0;
  int bulkRuns = 0;
};

Figures measureOurs(const kelvor::testing::SshdFixture& server, const std::string& file, int keystrokes) {
  Figures f;
  auto conn = dialOrDie(keyConfig(server), fixtureKeys(server));
  Screen screen;
  kelvor::ssh::ChannelCallbacks cb;
  cb.onData = [&screen](std::string_view bytes, bool) { screen.add(bytes); };
  auto term = conn->openTerminal(80, 24, "xterm-256color", kEchoCommand, cb);
  if (!term.ok()) fail("terminal: " + term.error());
  std::size_t shown = screen.waitPast("READY", 10s);
  auto send = [&](char c) {
    if (!term.value()->write(std::string(1, c)).ok()) fail("terminal write failed");
  };
  f.idle = type(screen, shown, keystrokes / 2, send);
  // The echoes of the idle phase stay on the screen: from 6 bytes and 150 keystrokes the busy
  // phase starts at 156, so its first echo is byte 157.
  shown += f.idle.size();

  std::atomic<bool> stop{false};
  std::atomic<std::size_t> bulkBytes{0};
  std::atomic<int> runs{0};
  std::thread bulk([&] {
    while (!stop) {
      kelvor::ssh::ChannelCallbacks b;
      b.onData = [&bulkBytes](std::string_view bytes, bool) { bulkBytes += bytes.size(); };
      // A promise cannot be copied; through the shared pointer the callback stays copyable and
      // keeps the promise alive for as long as it exists itself.
      auto closed = std::make_shared<std::promise<void>>();
      b.onClose = [closed](int) { closed->set_value(); };
      auto done = closed->get_future();
      auto ch = conn->openExec("cat " + file, b);
      if (!ch.ok()) fail("exec: " + ch.error());
      // Wakes every 20 ms to look at stop; otherwise stopping would have to wait for the rest of
      // the file.
      while (!stop && done.wait_for(20ms) != std::future_status::ready) {
      }
      if (stop) ch.value()->close();
      // Waits for onClose even after an early close, so this transfer is over before the next one
      // starts or the thread ends.
      done.wait();
      ++runs;
    }
  });
  while (bulkBytes < 64u << 20) std::this_thread::sleep_for(5ms);  // flowing at full speed
  // Leaves out what flowed before the first busy keystroke, at least 64 MiB.
  std::size_t before = bulkBytes;
  auto start = Clock::now();
  f.busy = type(screen, shown, keystrokes, send);
  f.bulkMBps = static_cast<double>(bulkBytes - before) / 1e6 / seconds(Clock::now() - start);
  stop = true;
  // The thread uses conn, so it must end before the connection closes; runs is final from here on
  // too.
  bulk.join();
  f.bulkRuns = runs;
  conn->close();
  return f;
}

Figures measureSsh(const kelvor::testing::SshdFixture& server, const std::string& knownHosts,
                   const std::string& file, int keystrokes) {
  Figures f;
  SshMaster master(server, knownHosts);
  int in[2], out[2];
  // Close-on-exec keeps these ends out of the bulk ssh processes started later. A copy of out[1]
  // held there would keep the reader from seeing end of file.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) fail("pipe failed");
  pid_t term = spawn(sshArgv(server, knownHosts, SshRun{.tty = true, .controlPath = master.path()}, kEchoCommand),
                     in[0], out[1]);
  ::close(in[0]);
  ::close(out[1]);
  Screen screen;
  std::thread reader([&] {
    char buf[4096];
    for (;;) {
      ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      screen.add(std::string_view(buf, static_cast<std::size_t>(n)));
    }
  });
  std::size_t shown = screen.waitPast("READY", 10s);
  auto send = [&](char c) {
    if (::write(in[1], &c, 1) != 1) fail("write to ssh failed");
  };
  f.idle = type(screen, shown, keystrokes / 2, send);
  shown += f.idle.size();

  std::atomic<bool> stop{false};
  std::atomic<std::size_t> bulkBytes{0};
  std::atomic<int> runs{0};
  const auto bulkArgv = sshArgv(server, knownHosts, SshRun{.controlPath = master.path()}, "cat " + file);
  std::thread bulk([&] {
    while (!stop) {
      int p[2];
      if (::pipe2(p, O_CLOEXEC) != 0) fail("pipe failed");
      pid_t pid = spawn(bulkArgv, -1, p[1]);
      ::close(p[1]);
      std::vector<char> buf(1 << 16);
      for (;;) {
        // The timeout lets the loop see stop while no data arrives; a plain read would block.
        pollfd pf{p[0], POLLIN, 0};
        if (::poll(&pf, 1, 20) == 0) {
          if (stop) break;
          continue;
        }
        ssize_t n = ::read(p[0], buf.data(), buf.size());
        if (n <= 0) break;
        bulkBytes += static_cast<std::size_t>(n);
        if (stop) break;
      }
      ::close(p[0]);
      // An early stop can leave ssh running, so it is told to end before waitpid; at end of file
      // it ends by itself.
      if (stop) ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
      ++runs;
    }
  });
  while (bulkBytes < 64u << 20) std::this_thread::sleep_for(5ms);
  std::size_t before = bulkBytes;
  auto start = Clock::now();
  f.busy = type(screen, shown, keystrokes, send);
  f.bulkMBps = static_cast<double>(bulkBytes - before) / 1e6 / seconds(Clock::now() - start);
  stop = true;
  bulk.join();
  f.bulkRuns = runs;
  ::kill(term, SIGTERM);
  ::waitpid(term, nullptr, 0);
  ::close(in[1]);
  reader.join();
  ::close(out[0]);
  return f;
}

void print(const char* who, const Figures& f) {
  std::printf("  %s idle:        median %6.2f ms   p90 %6.2f ms   p99 %6.2f ms   max %6.2f ms   (%zu keystrokes)\n",
              who, median(f.idle), percentile(f.idle, 90), percentile(f.idle, 99), percentile(f.idle, 100),
              f.idle.size());
  std::printf("  %s during cat:  median %6.2f ms   p90 %6.2f ms   p99 %6.2f ms   max %6.2f ms   (%zu keystrokes; "
              "cat at %.1f MB/s, %d run(s))\n",
              who, median(f.busy), percentile(f.busy, 90), percentile(f.busy, 99), percentile(f.busy, 100),
              f.busy.size(), f.bulkMBps, f.bulkRuns);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
  // Half as many are typed on the idle connection: 300 gives 150 idle and 300 busy figures.
  const int keystrokes = argc > 2 ? std::atoi(argv[2]) : 300;
  auto server = startServer();
  const std::string file = sparseFile(*server, "payload", mib * 1024 * 1024);
  const std::string knownHosts = writeKnownHosts(*server);

  // One client after the other, so that neither loads the CPU or loopback while the other is
  // timed.
  Figures ours = measureOurs(*server, file, keystrokes);
  Figures ssh = measureSsh(*server, knownHosts, file, keystrokes);
  std::printf("keystroke to echo round trip, terminal and %zu MiB exec cat on one connection\n", mib);
  print("kelvor ", ours);
  print("OpenSSH", ssh);
  std::printf("kelvor p99 during cat: %.2f ms (target < 50 ms)\n", percentile(ours.busy, 99));
  std::printf("ratio kelvor/ssh p99 during cat (lower is better): %.2f\n",
              percentile(ours.busy, 99) / percentile(ssh.busy, 99));
  std::printf("ratio kelvor/ssh median during cat (lower is better): %.2f\n", median(ours.busy) / median(ssh.busy));
  return 0;
}
