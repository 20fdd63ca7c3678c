// What the forward benches (bench/forward_*.cpp) run and print: the forwards
// compared (ours and OpenSSH's, each with its default cipher and with
// kSameCipher), their alternated runs, and the throughput body of
// forward_local and forward_remote. The loopback servers, clients and
// OpenSSH's forward are in tests/forward/forward_bench_support.h.
#pragma once

#include <cinttypes>
#include <string>
#include <thread>
#include <vector>

#include "bench_stats.h"
#include "forward/forward_bench_support.h"

namespace kelvor::bench {

// FORWARD_BENCH_ONLY=kelvor or =ssh: one forward alone, ours or OpenSSH's
// with defaults, run three times without a warm-up (for profiling and
// tracing). Empty: the whole comparison.
inline std::string onlyOne() {
  const char* v = std::getenv("FORWARD_BENCH_ONLY");
  std::string who = v != nullptr ? v : "";
  if (!who.empty() && who != "kelvor" && who != "ssh") fail("FORWARD_BENCH_ONLY must be kelvor or ssh");
  return who;
}

// One forward of the comparison and what its runs measured.
struct Contender {
  std::string label;  // as printed
  int port = 0;
  std::function<double()> cpuNow;  // CPU seconds of the forward so far
  std::vector<double> seconds;     // one per run
  std::vector<double> cpu;         // CPU seconds the forward used, one per run
};

// Our forward with defaults and with kSameCipher, OpenSSH's with defaults and
// with kSameCipher, all to targetPort. Where our default cipher is
// kSameCipher, one forward of ours serves both comparisons (and is measured
// and printed once).
struct Field {
  std::unique_ptr<OurForward> ours, oursSame;
  std::unique_ptr<OpenSshForward> ssh, sshSame;
  std::vector<Contender> cs;
  // Indexes into cs; ourSame == ours when one forward serves both.
  std::size_t iOurs = 0, iSsh = 1, iSshSame = 2, iOursSame = 0;

  Field(const testing::SshdFixture& server, bool local, int targetPort) {
    const std::string flag = local ? "ssh -N -L" : "ssh -N -R";
    const bool oneOfOurs = std::strcmp(ourDefaultCipher(), kSameCipher) == 0;
    ours = std::make_unique<OurForward>(server, local, targetPort);
    if (!oneOfOurs) oursSame = std::make_unique<OurForward>(server, local, targetPort, kSameCipher);
    auto kind = local ? OpenSshForward::Kind::Local : OpenSshForward::Kind::Remote;
    ssh = std::make_unique<OpenSshForward>(server, kind, targetPort, nullptr);
    sshSame = std::make_unique<OpenSshForward>(server, kind, targetPort, kSameCipher);
    cs.push_back({oneOfOurs ? std::string("kelvor, default cipher = the same cipher (") + kSameCipher + ")"
                            : std::string("kelvor, default cipher (") + ourDefaultCipher() + ")",
                  ours->port, forwardCpuSeconds});
    cs.push_back({flag + ", default cipher (" + sshDefaultCipher() + ")", ssh->port(),
                  [p = ssh.get()] { return p->cpuSeconds(); }});
    cs.push_back({flag + ", " + kSameCipher, sshSame->port(), [p = sshSame.get()] { return p->cpuSeconds(); }});
    if (oursSame) {
      cs.push_back({std::string("kelvor, ") + kSameCipher, oursSame->port, forwardCpuSeconds});
      iOursSame = 3;
    }
  }

  // One warm-up of each with `warm`, then `runs` alternated rounds of
  // `measure` (answers seconds), recording each run's time and CPU.
  void run(int runs, const std::function<double(Contender&)>& measure, const std::function<double(Contender&)>& warm) {
    for (auto& c : cs) warm(c);
    std::vector<std::function<void(int)>> sides;
    for (auto& c : cs) {
      sides.push_back([&c, &measure](int) {
        const double cpu0 = c.cpuNow();
        c.seconds.push_back(measure(c));
        c.cpu.push_back(c.cpuNow() - cpu0);
      });
    }
    alternate(runs, sides);
  }

  // Prints each forward once, then the ratios (ours ÷ OpenSSH's throughput,
  // run by run) with defaults and with the same cipher, and the CPU ratio.
  // `figure` turns a run's seconds into what is printed, `unit` names it.
  void print(const std::function<double(double)>& figure, const char* unit, const char* fmt) const {
    for (const auto& c : cs) {
      std::printf("  %-66s %s %s  (CPU %s s)\n", c.label.c_str(), medianRange(mapped(c.seconds, figure), fmt).c_str(),
                  unit, medianRange(c.cpu, "%.2f").c_str());
    }
    const auto& o = cs[iOurs];
    const auto& s = cs[iSsh];
    const auto& os = cs[iOursSame];
    const auto& ss = cs[iSshSame];
    std::printf("ratio kelvor/ssh (ssh time ÷ kelvor time; above 1: ours is faster), each with its default cipher: %s\n",
                medianRange(ratios(s.seconds, o.seconds), "%.2f").c_str());
    std::printf("ratio kelvor/ssh (ssh time ÷ kelvor time; above 1: ours is faster), %s on both: %s\n", kSameCipher,
                medianRange(ratios(ss.seconds, os.seconds), "%.2f").c_str());
    const double oc = median(os.cpu), sc = median(ss.cpu);
    if (oc < 0.05 || sc < 0.05) {
      std::printf("CPU time kelvor/ssh (%s on both): too little CPU used to compare\n", kSameCipher);
    } else {
      std::printf("CPU time kelvor/ssh (%s on both), of the medians: %.2f\n", kSameCipher, oc / sc);
    }
  }
};

// The one forward of FORWARD_BENCH_ONLY.
struct Solo {
  std::unique_ptr<OurForward> ours;
  std::unique_ptr<OpenSshForward> ssh;
  int port = 0;

  double cpuSeconds() const { return ours ? forwardCpuSeconds() : ssh->cpuSeconds(); }

  Solo(const testing::SshdFixture& server, bool local, int targetPort, const std::string& who) {
    if (who == "kelvor") {
      ours = std::make_unique<OurForward>(server, local, targetPort);
      port = ours->port;
    } else {
      ssh = std::make_unique<OpenSshForward>(
          server, local ? OpenSshForward::Kind::Local : OpenSshForward::Kind::Remote, targetPort, nullptr);
      port = ssh->port();
    }
  }
};

// Accepts connections one after another; reads an 8-byte count (host order)
// from each, sends that many bytes and closes it: the far end of a forward
// that the client reads through.
class Source {
 public:
  Source() {
    fd_ = listenLoopback(16);
    thread_ = std::thread([this] { run(); });
  }
  ~Source() {
    shutdown(fd_, SHUT_RDWR);  // ends accept
    thread_.join();
    close(fd_);
  }
  int port() const { return portOf(fd_); }

 private:
  void run() {
    registerBenchThread();
    static const std::string chunk(1 << 20, 's');
    for (;;) {
      int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return;
      std::uint64_t want = 0;
      std::size_t got = 0;
      while (got < sizeof want) {
        ssize_t n = read(c, reinterpret_cast<char*>(&want) + got, sizeof want - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      }
      for (std::uint64_t sent = 0; got == sizeof want && sent < want;) {
        ssize_t n = send(c, chunk.data(), static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), want - sent)),
                         MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::uint64_t>(n);
      }
      close(c);
    }
  }
  int fd_ = -1;
  std::thread thread_;
};

// Asks a Source behind 127.0.0.1:port for `bytes` and reads them through to
// the end of stream; answers the seconds from connect to the end. Fails the
// bench when the count differs.
inline double pull(int port, std::size_t bytes) {
  std::vector<char> buf(1 << 20);
  auto start = Clock::now();
  int fd = connectLoopback(port);
  const std::uint64_t want = bytes;
  if (send(fd, &want, sizeof want, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof want)) fail("send the count");
  std::uint64_t total = 0;
  for (ssize_t n; (n = read(fd, buf.data(), buf.size())) > 0;) total += static_cast<std::uint64_t>(n);
  close(fd);
  double t = seconds(Clock::now() - start);
  if (total != bytes) fail("read " + std::to_string(total) + " of " + std::to_string(bytes) + " through the forward");
  return t;
}

// The body of the throughput benches (bench/forward_local.cpp,
// bench/forward_remote.cpp). argv[1]: size in MiB (1024); argv[2]: push,
// read or both (both). "push": a client here sends the bytes into the
// forward's listening end and a sink at the far end counts them; "read": a
// source at the far end sends them and the client reads them out of the
// listening end. Ours against OpenSSH's with defaults and with kSameCipher,
// BENCH_RUNS (3) alternated runs each; or FORWARD_BENCH_ONLY's forward alone.
inline int throughputMain(int argc, char** argv, bool local) {
  const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
  const std::string mode = argc > 2 ? argv[2] : "both";
  if (mode != "push" && mode != "read" && mode != "both") fail("the direction must be push, read or both");
  const std::size_t bytes = mib * 1024 * 1024;
  const char* kind = local ? "local" : "remote";
  const int runs = runsFromEnv(3);
  registerBenchThread();
  auto f = testing::SshdFixture::start();
  if (!f.ok()) fail(f.error());
  auto& server = *f.value();
  const double mb = static_cast<double>(bytes) / 1e6;
  auto rate = [mb](double s) { return mb / s; };

  for (const std::string dir : {"push", "read"}) {
    if (mode != "both" && mode != dir) continue;
    const bool push = dir == "push";
    // A sink or a source at the far end, then the forwards to it.
    std::unique_ptr<Sink> sink = push ? std::make_unique<Sink>() : nullptr;
    std::unique_ptr<Source> source = push ? nullptr : std::make_unique<Source>();
    const int target = push ? sink->port() : source->port();
    auto transfer = [push](int port, std::size_t n) { return push ? kelvor::bench::push(port, n) : pull(port, n); };
    const double loadBefore = loadAverage();
    if (std::string who = onlyOne(); !who.empty()) {
      Solo solo(server, local, target, who);
      for (int i = 0; i < 3; ++i) {
        double cpu = solo.cpuSeconds();
        double t = transfer(solo.port, bytes);
        std::printf("%s, %s: %.1f MB/s, %.2f s of CPU\n", who.c_str(), dir.c_str(), mb / t, solo.cpuSeconds() - cpu);
      }
      continue;
    }
    Field field(server, local, target);
    field.run(runs, [&](Contender& c) { return transfer(c.port, bytes); },
              [&](Contender& c) { return transfer(c.port, bytes / 8); });
    if (push) {
      std::printf("%zu MiB pushed through one %s forward: a client sends into its listening end, a sink at the far "
                  "end counts the bytes (checked)\n",
                  mib, kind);
    } else {
      std::printf("%zu MiB read through one %s forward: a source at the far end sends, the client reads the bytes "
                  "out of its listening end (count checked)\n",
                  mib, kind);
    }
    std::printf("median (min–max) of %d alternated runs each; load %.2f before, %.2f after\n", runs, loadBefore,
                loadAverage());
    field.print(rate, "MB/s", "%.1f");
  }
  return 0;
}

}  // namespace kelvor::bench
