// Time to an authenticated session that has run a command: our dial (TCP
// connect, key exchange, host key check against a known_hosts file,
// authentication), "true" on an exec channel and close, against OpenSSH's
// "ssh host true" with the same known_hosts file, against the same
// throw-away sshd on loopback. Like for like: both sides run "true", once
// with key authentication ("ssh -o BatchMode=yes", the headline) and once
// with password authentication (ssh through sshpass, where it is installed).
// OpenSSH's default key exchange (sntrup761x25519-sha512) costs it far more
// than the curve25519-sha256 that our engine negotiates, so ssh is also
// timed with that one forced (-o KexAlgorithms=curve25519-sha256).
// Our dial and close without a command is printed too, for what the dial
// alone costs; OpenSSH has no counterpart for it (ssh always opens a session).
// Every figure is the median (min–max) of the runs; the runs of all cases
// alternate. Target: kelvor/ssh time at most 1.2.
// Usage: ssh_connect_bench [runs]   (default 15)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ssh/known_hosts.h"
#include "ssh_bench_util.h"

namespace {

using namespace kelvor::bench;

// The key exchange our engine (libssh) negotiates with OpenSSH's sshd.
constexpr const char* kOurKex = "curve25519-sha256";

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  auto server = startServer();
  const std::string knownHosts = writeKnownHosts(*server);
  const bool haveSshpass = ::access("/usr/bin/sshpass", X_OK) == 0;

  // As the app checks: the known_hosts file read and parsed at each dial.
  kelvor::ssh::HostKeyCheck check = [&](const std::string& host, int port, const kelvor::ssh::HostKey& key) {
    auto checker = kelvor::ssh::KnownHostsChecker::load(knownHosts);
    if (!checker.ok()) return kelvor::Status(kelvor::Error{checker.error()});
    return checker.value().check(host, port, "", key);
  };
  auto ours = [&](const kelvor::ssh::DialConfig& cfg, bool runTrue) {
    auto start = Clock::now();
    auto conn = dialOrDie(cfg, check);
    if (runTrue) {
      auto r = conn->run("true");
      if (!r.ok() || r.value().exitStatus != 0) fail("true failed: " + (r.ok() ? r.value().output : r.error()));
    }
    conn->close();
    return millis(Clock::now() - start);
  };
  auto ssh = [&](bool password, const std::string& kex = "") {
    return 1000 * timeProgram(sshArgv(*server, knownHosts, SshRun{.password = password, .kex = kex}, "true"));
  };

  const auto pw = passwordConfig(*server), key = keyConfig(*server);
  // Warm-up: sshd's first sessions, the page cache, the test user's home.
  ours(pw, true);
  ssh(false);
  std::vector<double> oursKeyTrue, sshKey, sshKeyKex, oursPwTrue, sshPw, oursKey, oursPw;
  std::vector<std::function<void(int)>> sides = {
      [&](int) { oursKeyTrue.push_back(ours(key, true)); },
      [&](int) { sshKey.push_back(ssh(false)); },
      [&](int) { sshKeyKex.push_back(ssh(false, kOurKex)); },
      [&](int) { oursPwTrue.push_back(ours(pw, true)); },
      [&](int) { oursKey.push_back(ours(key, false)); },
      [&](int) { oursPw.push_back(ours(pw, false)); },
  };
  if (haveSshpass) sides.insert(sides.begin() + 3, [&](int) { sshPw.push_back(ssh(true)); });
  alternate(runs, sides);
  auto ms = [](const std::vector<double>& v) { return medianRange(v) + " ms"; };
  std::printf("connect, run \"true\", close over loopback; median (min–max) of %d runs, alternated\n", runs);
  std::printf("  kelvor dial + run \"true\" + close, key:        %s\n", ms(oursKeyTrue).c_str());
  std::printf("  OpenSSH ssh -o BatchMode=yes host true (key): %s\n", ms(sshKey).c_str());
  std::printf("  OpenSSH, the same with -o KexAlgorithms=%s:  %s\n", kOurKex, ms(sshKeyKex).c_str());
  std::printf("  kelvor dial + run \"true\" + close, password:   %s\n", ms(oursPwTrue).c_str());
  if (haveSshpass) std::printf("  OpenSSH sshpass ssh host true (password):      %s\n", ms(sshPw).c_str());
  std::printf("  kelvor dial + close, no command, key:          %s  (no OpenSSH counterpart)\n", ms(oursKey).c_str());
  std::printf("  kelvor dial + close, no command, password:     %s  (no OpenSSH counterpart)\n", ms(oursPw).c_str());
  std::printf("ratio kelvor/ssh time, key authentication, \"true\" on both (headline, target <= 1.2): %s\n",
              medianRange(ratios(oursKeyTrue, sshKey), "%.2f").c_str());
  std::printf("ratio kelvor/ssh time, key authentication, \"true\" and %s on both: %s\n", kOurKex,
              medianRange(ratios(oursKeyTrue, sshKeyKex), "%.2f").c_str());
  if (haveSshpass)
    std::printf("ratio kelvor/ssh time, password authentication, \"true\" on both: %s\n",
                medianRange(ratios(oursPwTrue, sshPw), "%.2f").c_str());
  else
    std::printf("ratio kelvor/ssh time, password authentication: not measured (no /usr/bin/sshpass)\n");
  return 0;
}
