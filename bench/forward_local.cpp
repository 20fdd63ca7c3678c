// Throughput of one local forward against OpenSSH's "ssh -N -L", both against
// the same throw-away sshd on loopback: a client pushes the data through the
// forward to a loopback sink, which answers the byte count at the end of the
// stream. Compares each side's default cipher, and the same cipher forced on
// both. Prints MB/s, the CPU time each forward used (ours: the connection's
// and the forward's threads; OpenSSH's: the ssh process), and the ratio
// ours / ssh's throughput (target >= 0.9).
// Usage: forward_local_bench [size-in-MiB]   (default 1024)
// FORWARD_BENCH_ONLY=kelvor|ssh: that forward alone, three runs (profiling).
#include <cstdio>
#include <cstdlib>

#include "forward/forward_bench_support.h"

using namespace kelvor::bench;

int main(int argc, char** argv) {
  const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
  const std::size_t bytes = mib * 1024 * 1024;
  registerBenchThread();
  auto f = kelvor::testing::SshdFixture::start();
  if (!f.ok()) fail(f.error());
  auto& server = *f.value();
  Sink sink;
  const double loadBefore = loadAverage();
  const double mb = static_cast<double>(bytes) / 1e6;

  if (std::string who = onlyOne(); !who.empty()) {
    Solo solo(server, true, sink.port(), who);
    for (int i = 0; i < 3; ++i) {
      double cpu = solo.cpuSeconds();
      double t = push(solo.port, bytes);
      std::printf("%s: %.1f MB/s, %.2f s of CPU\n", who.c_str(), mb / t, solo.cpuSeconds() - cpu);
    }
    return 0;
  }
  Field field(server, true, sink.port());
  auto cs = field.contenders();
  std::vector<Contender*> all;
  for (auto& c : cs) all.push_back(&c);
  bestOf(all, 3, [&](Contender& c) { return push(c.port, bytes); }, [&](Contender& c) { return push(c.port, bytes / 8); });
  const Contender& ours = cs[0];
  const Contender& ssh = cs[1];
  const Contender& sshSame = cs[2];
  const Contender& oursSame = cs.size() > 3 ? cs[3] : cs[0];

  std::printf("%zu MiB through one local forward to a loopback sink (best of 3; load %.2f before, %.2f after)\n", mib,
              loadBefore, loadAverage());
  auto row = [&](const std::string& label, const Contender& c) {
    std::printf("  %-50s %7.1f MB/s  (%.2f s; %.2f s of CPU)\n", label.c_str(), mb / c.best, c.best, c.cpu);
  };
  row(std::string("kelvor, default cipher (") + ourDefaultCipher() + ")", ours);
  row("ssh -L, default cipher (" + sshDefaultCipher() + ")", ssh);
  row(std::string("kelvor, ") + kSameCipher, oursSame);
  row(std::string("ssh -L, ") + kSameCipher, sshSame);
  std::printf("ratio kelvor/ssh (defaults): %.2f\n", ssh.best / ours.best);
  std::printf("ratio kelvor/ssh (%s on both): %.2f\n", kSameCipher, sshSame.best / oursSame.best);
  printCpuRatio((std::string("CPU time kelvor/ssh (") + kSameCipher + " on both)").c_str(), oursSame.cpu, sshSame.cpu);
  return 0;
}
