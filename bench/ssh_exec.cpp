// Throughput of "cat FILE" through our exec channel against OpenSSH's
// "ssh host cat FILE" (stdout to /dev/null), both against the same throw-away
// sshd on loopback. Each run of either side is a whole session: dial, host key
// check, key authentication, the transfer, close. Compares each side's
// default cipher, then the same cipher forced on both. Each figure is the
// median (min–max) of the runs; the runs of the two sides alternate, and the
// ratio (ours ÷ OpenSSH's throughput, run by run) has its spread too.
// Target: ratio >= 0.9.
// Usage: ssh_exec_bench [size-in-MiB]   (default 1024; BENCH_RUNS: runs per side, 3)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ssh_bench_util.h"

namespace {

using namespace kelvor::bench;

double timeOurs(const kelvor::testing::SshdFixture& server, const std::string& ciphers, const std::string& file,
                std::size_t expected) {
  auto start = Clock::now();
  auto conn = dialOrDie(keyConfig(server, ciphers), fixtureKeys(server));
  ByteSink sink;
  auto ch = conn->openExec("cat " + file, sink.callbacks());
  if (!ch.ok()) fail("exec: " + ch.error());
  int status = sink.waitClosed();
  conn->close();
  double t = seconds(Clock::now() - start);
  if (status != 0 || sink.bytes() != expected)
    fail("cat ended with " + std::to_string(status) + " after " + std::to_string(sink.bytes()) + " of " +
         std::to_string(expected) + " bytes");
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
  const std::size_t bytes = mib * 1024 * 1024;
  auto server = startServer();
  const std::string file = sparseFile(*server, "payload", bytes);
  const std::string knownHosts = writeKnownHosts(*server);
  auto timeSsh = [&](const std::string& cipher) {
    return timeProgram(sshArgv(*server, knownHosts, SshRun{.cipher = cipher}, "cat " + file));
  };

  struct Case {
    const char* label;
    std::string ours;  // our cipher list; empty: our default
    std::string ssh;   // ssh -c; empty: ssh's default
  };
  const Case cases[] = {
      {"defaults (ours: AES-GCM first on AES CPUs; ssh: chacha20-poly1305)", "", ""},
      {"aes256-gcm@openssh.com on both", "aes256-gcm@openssh.com", "aes256-gcm@openssh.com"},
      {"chacha20-poly1305@openssh.com on both", "chacha20-poly1305@openssh.com", "chacha20-poly1305@openssh.com"},
  };

  const int runs = runsFromEnv(3);
  timeSsh("");  // warms the page cache and sshd's path
  std::printf("cat of %zu MiB over loopback, dial to close; median (min–max) of %d runs per side, alternated\n", mib,
              runs);
  const double mb = static_cast<double>(bytes) / 1e6;
  const double gib = static_cast<double>(bytes) / (1u << 30);
  auto rate = [mb](double s) { return mb / s; };
  for (const Case& c : cases) {
    std::vector<double> ours, ssh;
    // The client's own CPU time, summed over the runs: less noisy than the
    // wall time on a busy machine (sshd's share is the same for both).
    double oursCpu = 0, sshCpu = 0;
    alternate(runs, {[&](int) {
                       double c0 = cpuSeconds(RUSAGE_SELF);
                       ours.push_back(timeOurs(*server, c.ours, file, bytes));
                       oursCpu += cpuSeconds(RUSAGE_SELF) - c0;
                     },
                     [&](int) {
                       double k0 = cpuSeconds(RUSAGE_CHILDREN);
                       ssh.push_back(timeSsh(c.ssh));
                       sshCpu += cpuSeconds(RUSAGE_CHILDREN) - k0;
                     }});
    std::printf("%s:\n", c.label);
    std::printf("  kelvor exec channel:  %s MB/s  (client CPU %.2f s per GiB)\n", medianRange(mapped(ours, rate)).c_str(),
                oursCpu / runs / gib);
    std::printf("  OpenSSH ssh:          %s MB/s  (client CPU %.2f s per GiB)\n", medianRange(mapped(ssh, rate)).c_str(),
                sshCpu / runs / gib);
    std::printf("ratio kelvor/ssh throughput, %s: %s\n", c.label, medianRange(ratios(ssh, ours), "%.2f").c_str());
  }
  return 0;
}
