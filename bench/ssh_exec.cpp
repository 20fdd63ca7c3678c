// Throughput of "cat FILE" through our exec channel against OpenSSH's ssh,
// both against the same throw-away sshd on loopback. Prints MB/s and ratios.
// Usage: ssh_exec_bench [size-in-MiB]   (default 1024)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "fixture/sshd_fixture.h"
#include "ssh/client.h"
#include "ssh/connection.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs OpenSSH's client with stdout to /dev/null; answers the wall time.
double timeOpenSsh(const kelvor::testing::SshdFixture& f, const std::string& file, const char* cipher) {
  std::vector<std::string> argv = {"/usr/bin/ssh", "-q", "-p", std::to_string(f.port()), "-i", f.ed25519Key(),
                                   "-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=no",
                                   "-o", "UserKnownHostsFile=/dev/null", "-F", "/dev/null"};
  if (cipher) {
    argv.push_back("-c");
    argv.push_back(cipher);
  }
  argv.push_back(f.user() + "@" + f.host());
  argv.push_back("cat " + file);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  double t = seconds(Clock::now() - start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "ssh failed with status %d\n", status);
    std::exit(1);
  }
  return t;
}

double timeOurs(kelvor::ssh::Connection& conn, const std::string& file, std::size_t expected) {
  std::size_t got = 0;  // I/O thread only until the channel closes
  std::promise<int> closed;
  kelvor::ssh::ChannelCallbacks cb;
  cb.onData = [&got](std::string_view bytes, bool) { got += bytes.size(); };
  cb.onClose = [&closed](int status) { closed.set_value(status); };
  auto start = Clock::now();
  auto ch = conn.openExec("cat " + file, cb);
  if (!ch.ok()) {
    std::fprintf(stderr, "exec: %s\n", ch.error().c_str());
    std::exit(1);
  }
  int status = closed.get_future().get();
  double t = seconds(Clock::now() - start);
  if (status != 0 || got != expected) {
    std::fprintf(stderr, "cat ended with %d after %zu of %zu bytes\n", status, got, expected);
    std::exit(1);
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
  const std::size_t bytes = mib * 1024 * 1024;
  auto f = kelvor::testing::SshdFixture::start();
  if (!f.ok()) {
    std::fprintf(stderr, "%s\n", f.error().c_str());
    return 1;
  }
  auto& server = *f.value();
  // A sparse file: the disk is not what we measure.
  const std::string file = server.dir() + "/payload";
  if (truncate(file.c_str(), 0) != 0) {
    int fd = open(file.c_str(), O_CREAT | O_WRONLY, 0644);
    close(fd);
  }
  if (truncate(file.c_str(), static_cast<off_t>(bytes)) != 0) {
    std::perror("truncate");
    return 1;
  }

  kelvor::ssh::DialConfig cfg;
  cfg.host = server.host();
  cfg.port = server.port();
  cfg.username = server.user();
  cfg.authType = "key";
  cfg.keyFile = server.ed25519Key();
  auto conn = kelvor::ssh::dial(cfg, [&](const std::string&, int, const kelvor::ssh::HostKey& k) {
    return server.isHostKey(k) ? kelvor::Status() : kelvor::Status(kelvor::Error{"unknown host key"});
  });
  if (!conn.ok()) {
    std::fprintf(stderr, "%s\n", conn.error().c_str());
    return 1;
  }

  // Best of three for each, after one warm-up of the page cache.
  timeOpenSsh(server, file, nullptr);
  double ours = 1e9, sshDefault = 1e9, sshGcm = 1e9;
  for (int i = 0; i < 3; ++i) {
    ours = std::min(ours, timeOurs(*conn.value(), file, bytes));
    sshDefault = std::min(sshDefault, timeOpenSsh(server, file, nullptr));
    sshGcm = std::min(sshGcm, timeOpenSsh(server, file, "aes256-gcm@openssh.com"));
  }
  double mb = static_cast<double>(bytes) / 1e6;
  std::printf("cat of %zu MiB over loopback (best of 3)\n", mib);
  std::printf("  kelvor exec channel:          %8.1f MB/s  (%.2f s)\n", mb / ours, ours);
  std::printf("  OpenSSH ssh, default cipher:  %8.1f MB/s  (%.2f s)\n", mb / sshDefault, sshDefault);
  std::printf("  OpenSSH ssh, aes256-gcm:      %8.1f MB/s  (%.2f s)\n", mb / sshGcm, sshGcm);
  std::printf("ratio kelvor/ssh (default): %.2f\n", sshDefault / ours);
  std::printf("ratio kelvor/ssh (aes256-gcm): %.2f\n", sshGcm / ours);
  return 0;
}
