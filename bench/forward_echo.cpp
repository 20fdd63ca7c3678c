// Many concurrent connections through one forward against OpenSSH, both
// against the same throw-away sshd on loopback: each connection sends its own
// data while reading the echo from a loopback echo server, half-closes, and
// reads to the end of stream. Every answer must come back intact (length and
// checksum per connection; any difference fails the bench). Compares each
// side's default cipher, and the same cipher forced on both. Prints the wall
// time for all connections, the CPU time each forward used (ours: the
// connection's and the forward's threads; OpenSSH's: the ssh process) and the
// ratio ssh's time / ours (above 1: ours is faster).
// Usage: forward_echo_bench local|remote [connections] [KiB each]
//        (defaults: 200 connections, 1024 KiB)
// FORWARD_BENCH_ONLY=kelvor|ssh: that forward alone, three runs (profiling);
// FORWARD_BENCH_TRACE=1 traces the progress of each run on stderr.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "forward/forward_bench_support.h"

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
  const std::string flag = local ? "-L" : "-R";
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
  auto cs = field.contenders();
  std::vector<Contender*> all;
  for (auto& c : cs) all.push_back(&c);
  bestOf(all, 3, [&](Contender& c) { return timed(c.name, c.port, clients, size); },
         [&](Contender& c) { return timed(c.name, c.port, clients, size / 4); });
  const Contender& ours = cs[0];
  const Contender& ssh = cs[1];
  const Contender& sshSame = cs[2];
  const Contender& oursSame = cs.size() > 3 ? cs[3] : cs[0];

  std::printf("%d concurrent connections x %zu KiB echoed through one %s forward, every byte intact "
              "(best of 3; load %.2f before, %.2f after)\n",
              clients, size / 1024, local ? "local" : "remote", loadBefore, loadAverage());
  auto row = [&](const std::string& label, const Contender& c) {
    std::printf("  %-50s %7.2f s  (%.2f s of CPU; connecting took up to %.2f s)\n", label.c_str(), c.best, c.cpu,
                connectPhase[c.port]);
  };
  row(std::string("kelvor, default cipher (") + ourDefaultCipher() + ")", ours);
  row("ssh " + flag + ", default cipher (" + sshDefaultCipher() + ")", ssh);
  row(std::string("kelvor, ") + kSameCipher, oursSame);
  row("ssh " + flag + ", " + kSameCipher, sshSame);
  std::printf("ratio ssh time/kelvor time (defaults): %.2f\n", ssh.best / ours.best);
  std::printf("ratio ssh time/kelvor time (%s on both): %.2f\n", kSameCipher, sshSame.best / oursSame.best);
  printCpuRatio((std::string("CPU time kelvor/ssh (") + kSameCipher + " on both)").c_str(), oursSame.cpu, sshSame.cpu);
  return 0;
}
