// Many concurrent connections through one forward against OpenSSH, both
// against the same throw-away sshd on loopback: each connection sends its own
// data while reading the echo from a loopback echo server, half-closes, and
// reads to the end of stream. Every answer must come back intact (length and
// checksum per connection; any difference fails the bench). Compares each
// side's default cipher, and the same cipher forced on both. Prints the wall
// time for all connections, the CPU time each forward used (ours: the
// connection's and the forward's threads; OpenSSH's: the ssh process), each
// as median (min–max) of alternated runs, and the ratio ssh's time / ours run
// by run (above 1: ours is faster).
// Usage: forward_echo_bench local|remote [connections] [KiB each]
//        (defaults: 200 connections, 1024 KiB)
// BENCH_RUNS: runs per forward (3).
// FORWARD_BENCH_ONLY=kelvor|ssh: that forward alone, three runs (profiling);
// FORWARD_BENCH_TRACE=1 traces the progress of each run on stderr.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "forward_bench.h"

using namespace kelvor::bench;

namespace {

// The longest connect phase seen per forward port: a listener whose accept
// queue overflows (OpenSSH listens with a backlog of 128) costs a SYN
// retransmission, a second or more.
std::map<int, double> connectPhase;

double timed(const std::string& who, int port, int clients, std::size_t size) {
  EchoRun r = echoRun(port, clients, size);
  connectPhase[port] = std::max(connectPhase[port], r.connecting);
  if (r.broken != 0)
    fail(who + ": " + std::to_string(r.broken) + " of " + std::to_string(clients) +
         " connections came back damaged; first: " + r.firstProblem);
  return r.seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || (std::strcmp(argv[1], "local") != 0 && std::strcmp(argv[1], "remote") != 0)) {
    std::fprintf(stderr, "usage: forward_echo_bench local|remote [connections] [KiB each]\n");
    return 2;
  }
  const bool local = std::strcmp(argv[1], "local") == 0;
  const int clients = argc > 2 ? std::atoi(argv[2]) : 200;
  const std::size_t size = (argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1024) * 1024;
  std::signal(SIGPIPE, SIG_IGN);
  registerBenchThread();

  auto f = kelvor::testing::SshdFixture::start();
  if (!f.ok()) fail(f.error());
  auto& server = *f.value();
  EchoServer echo;
  const double loadBefore = loadAverage();

  if (std::string who = onlyOne(); !who.empty()) {
    Solo solo(server, local, echo.port(), who);
    for (int i = 0; i < 3; ++i) {
      double cpu = solo.cpuSeconds();
      double t = timed(who, solo.port, clients, size);
      std::printf("%s: %.2f s, %.2f s of CPU\n", who.c_str(), t, solo.cpuSeconds() - cpu);
    }
    return 0;
  }
  Field field(server, local, echo.port());
  const int runs = runsFromEnv(3);
  field.run(runs, [&](Contender& c) { return timed(c.label, c.port, clients, size); },
            [&](Contender& c) { return timed(c.label, c.port, clients, size / 4); });
  std::printf("%d concurrent connections x %zu KiB echoed through one %s forward, every byte intact; wall time for "
              "all, median (min–max) of %d alternated runs (load %.2f before, %.2f after)\n",
              clients, size / 1024, local ? "local" : "remote", runs, loadBefore, loadAverage());
  field.print([](double s) { return s; }, "s", "%.2f");
  for (const auto& c : field.cs)
    std::printf("  connecting took up to %.2f s through: %s\n", connectPhase[c.port], c.label.c_str());
  return 0;
}
