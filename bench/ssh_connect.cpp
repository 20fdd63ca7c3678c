// Time to an authenticated connection: our dial (TCP connect, key exchange,
// host key check against a known_hosts file, authentication) and close,
// against OpenSSH's "ssh -o BatchMode=yes host true" (key authentication, the
// only kind BatchMode permits) with the same known_hosts file, against the
// same throw-away sshd on loopback. Also our key dial, our password dial plus
// running "true", and ssh with password authentication through sshpass where
// it is installed. Medians; target: kelvor/ssh time at most 1.2.
// Usage: ssh_connect_bench [runs]   (default 15)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ssh/known_hosts.h"
#include "ssh_bench_util.h"

namespace {

using namespace kelvor::bench;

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
  auto ssh = [&](bool password) {
    return 1000 * timeProgram(sshArgv(*server, knownHosts, SshRun{.password = password}, "true"));
  };

  const auto pw = passwordConfig(*server), key = keyConfig(*server);
  // Warm-up: sshd's first sessions, the page cache, the test user's home.
  ours(pw, true);
  ssh(false);
  std::vector<double> oursPw, oursKey, oursPwTrue, sshKey, sshPw;
  for (int i = 0; i < runs; ++i) {
    oursPw.push_back(ours(pw, false));
    oursKey.push_back(ours(key, false));
    oursPwTrue.push_back(ours(pw, true));
    sshKey.push_back(ssh(false));
    if (haveSshpass) sshPw.push_back(ssh(true));
  }
  std::printf("connect to an authenticated session over loopback, median of %d\n", runs);
  std::printf("  kelvor dial + close, password:              %7.1f ms\n", median(oursPw));
  std::printf("  kelvor dial + close, key:                   %7.1f ms\n", median(oursKey));
  std::printf("  kelvor dial + run \"true\" + close, password: %7.1f ms\n", median(oursPwTrue));
  std::printf("  OpenSSH ssh -o BatchMode=yes host true (key): %5.1f ms\n", median(sshKey));
  if (haveSshpass)
    std::printf("  OpenSSH sshpass ssh host true (password):   %7.1f ms\n", median(sshPw));
  std::printf("ratio kelvor/ssh time, our password dial vs ssh key true (target <= 1.2): %.2f\n",
              median(oursPw) / median(sshKey));
  std::printf("ratio kelvor/ssh time, our key dial vs ssh key true: %.2f\n", median(oursKey) / median(sshKey));
  if (haveSshpass)
    std::printf("ratio kelvor/ssh time, password dial + true on both: %.2f\n", median(oursPwTrue) / median(sshPw));
  return 0;
}
