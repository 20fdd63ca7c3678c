// Throughput of terminal output: "cat FILE" (256 MiB of UTF-8 text unless a
// size in MiB is given) in a pty session of ours (openTerminal, every chunk
// through the app's UTF-8 stream decoder, bytes counted in the channel
// callback) against OpenSSH's "ssh -tt host cat FILE" with stdout to
// /dev/null, both against the same throw-away sshd on loopback. Each run is a
// whole session: dial, host key check, key authentication, the output, close.
// Each figure is the median (min–max) of the runs, the two sides' runs
// alternating; the ratio is ours ÷ OpenSSH's throughput, run by run.
// Target: ratio >= 0.9.
// Usage: ssh_terminal_bench [size-in-MiB]   (default 256; BENCH_RUNS: runs per side, 3)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ssh_bench_util.h"
#include "terminal/utf8_stream.h"

namespace {

using namespace kelvor::bench;

struct TerminalRun {
  double seconds = 0;
  std::size_t delivered = 0;  // bytes in the channel callback
  std::size_t decoded = 0;    // bytes of text out of the UTF-8 decoder
};

TerminalRun timeOurs(const kelvor::testing::SshdFixture& server, const std::string& ciphers,
                     const std::string& file) {
  auto start = Clock::now();
  auto conn = dialOrDie(keyConfig(server, ciphers), fixtureKeys(server));
  kelvor::terminal::Utf8Stream utf8;  // the I/O thread's alone until the channel closes
  std::size_t decoded = 0;
  ByteSink sink([&](std::string_view bytes) { decoded += utf8.feed(bytes).size(); });
  auto ch = conn->openTerminal(80, 24, "xterm-256color", "cat " + file, sink.callbacks());
  if (!ch.ok()) fail("terminal: " + ch.error());
  int status = sink.waitClosed();
  conn->close();
  TerminalRun r{seconds(Clock::now() - start), sink.bytes(), decoded + utf8.flush().size()};
  if (status != 0) fail("cat in the terminal ended with " + std::to_string(status));
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
  const std::size_t bytes = mib * 1024 * 1024;
  auto server = startServer();
  std::size_t newlines = 0;
  const std::string file = textFile(*server, "terminal_payload", bytes, &newlines);
  const std::string knownHosts = writeKnownHosts(*server);
  // The pty turns each line feed into CR LF (onlcr).
  const std::size_t expected = bytes + newlines;
  auto timeSsh = [&](const std::string& cipher) {
    return timeProgram(sshArgv(*server, knownHosts, SshRun{.cipher = cipher, .tty = true}, "cat " + file));
  };

  struct Case {
    const char* label;
    std::string ours, ssh;
  };
  const Case cases[] = {
      {"defaults", "", ""},
      {"aes256-gcm@openssh.com on both", "aes256-gcm@openssh.com", "aes256-gcm@openssh.com"},
  };
  const int runs = runsFromEnv(3);
  timeSsh("");  // warms the page cache and sshd's path
  std::printf("cat of %zu MiB of UTF-8 text in a pty, dial to close; median (min–max) of %d runs per side, "
              "alternated\n",
              mib, runs);
  const double mb = static_cast<double>(bytes) / 1e6;
  auto rate = [mb](double s) { return mb / s; };
  for (const Case& c : cases) {
    std::vector<double> ours, ssh;
    alternate(runs, {[&](int) {
                       TerminalRun r = timeOurs(*server, c.ours, file);
                       if (r.delivered != expected || r.decoded != expected)
                         fail("the terminal delivered " + std::to_string(r.delivered) + " bytes (" +
                              std::to_string(r.decoded) + " decoded), expected " + std::to_string(expected));
                       ours.push_back(r.seconds);
                     },
                     [&](int) { ssh.push_back(timeSsh(c.ssh)); }});
    std::printf("%s:\n", c.label);
    std::printf("  kelvor terminal (pty + UTF-8 decode):  %s MB/s  (%zu bytes delivered each run)\n",
                medianRange(mapped(ours, rate)).c_str(), expected);
    std::printf("  OpenSSH ssh -tt:                       %s MB/s\n", medianRange(mapped(ssh, rate)).c_str());
    std::printf("ratio kelvor/ssh terminal throughput, %s: %s\n", c.label, medianRange(ratios(ssh, ours), "%.2f").c_str());
  }
  return 0;
}
