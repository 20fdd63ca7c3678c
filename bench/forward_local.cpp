// Throughput of one local forward against OpenSSH's "ssh -N -L", both against
// the same throw-away sshd on loopback: a client pushes the data through the
// forward to a loopback sink, which answers the byte count at the end of the
// stream. Prints MB/s and ratios.
// Usage: forward_local_bench [size-in-MiB]   (default 1024)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "fixture/sshd_fixture.h"
#include "forward/forward.h"
#include "ssh/client.h"
#include "ssh/connection.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

sockaddr_in loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  return a;
}

int portOf(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

// Accepts connections one after another; reads each to its end and answers
// the number of bytes read (8 bytes, host order).
class Sink {
 public:
  Sink() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(0);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 16) != 0) fail("sink: bind");
    thread_ = std::thread([this] { run(); });
  }
  ~Sink() {
    shutdown(fd_, SHUT_RDWR);  // ends accept
    thread_.join();
    close(fd_);
  }
  int port() const { return portOf(fd_); }

 private:
  void run() {
    std::vector<char> buf(1 << 20);
    for (;;) {
      int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) return;
      std::uint64_t total = 0;
      for (;;) {
        ssize_t n = read(c, buf.data(), buf.size());
        if (n <= 0) break;
        total += static_cast<std::uint64_t>(n);
      }
      (void)!write(c, &total, sizeof total);
      close(c);
    }
  }
  int fd_ = -1;
  std::thread thread_;
};

// Pushes `bytes` through 127.0.0.1:port and waits for the sink's count.
double push(int port, std::size_t bytes) {
  static const std::string chunk(1 << 20, 'k');
  auto start = Clock::now();
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = loopback(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) fail("connect to forward");
  for (std::size_t sent = 0; sent < bytes;) {
    ssize_t n = send(fd, chunk.data(), std::min(chunk.size(), bytes - sent), MSG_NOSIGNAL);
    if (n <= 0) fail("send through forward");
    sent += static_cast<std::size_t>(n);
  }
  shutdown(fd, SHUT_WR);
  std::uint64_t total = 0;
  std::size_t got = 0;
  while (got < sizeof total) {
    ssize_t n = read(fd, reinterpret_cast<char*>(&total) + got, sizeof total - got);
    if (n <= 0) fail("no count from the sink");
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  double t = seconds(Clock::now() - start);
  if (total != bytes) fail("sink counted " + std::to_string(total) + " of " + std::to_string(bytes));
  return t;
}

// "ssh -N -L" running in the background until destroyed.
class OpenSshForward {
 public:
  OpenSshForward(const kelvor::testing::SshdFixture& f, int targetPort, const char* cipher) {
    int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(0);
    bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a);
    port_ = portOf(probe);
    close(probe);
    std::vector<std::string> argv = {"/usr/bin/ssh", "-v", "-N", "-p", std::to_string(f.port()), "-i", f.ed25519Key(),
                                     "-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=no",
                                     "-o", "UserKnownHostsFile=/dev/null", "-o", "ExitOnForwardFailure=yes",
                                     "-F", "/dev/null", "-L",
                                     "127.0.0.1:" + std::to_string(port_) + ":127.0.0.1:" + std::to_string(targetPort)};
    if (cipher) {
      argv.push_back("-c");
      argv.push_back(cipher);
    }
    argv.push_back(f.user() + "@" + f.host());
    std::vector<char*> args;
    for (auto& s : argv) args.push_back(s.data());
    args.push_back(nullptr);
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) fail("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(err[1], 2);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      execv(args[0], args.data());
      _exit(127);
    }
    close(err[1]);
    // ssh reports the listener once it is bound.
    const std::string ready = "Local connections to 127.0.0.1:" + std::to_string(port_);
    std::string log;
    char buf[4096];
    while (log.find(ready) == std::string::npos) {
      ssize_t n = read(err[0], buf, sizeof buf);
      if (n <= 0) fail("ssh -L did not start:\n" + log);
      log.append(buf, static_cast<std::size_t>(n));
    }
    // Keep draining its log so that it never blocks on a full pipe.
    drain_ = std::thread([fd = err[0]] {
      char b[4096];
      while (read(fd, b, sizeof b) > 0) {
      }
      close(fd);
    });
  }
  ~OpenSshForward() {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    drain_.join();
  }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::thread drain_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1024;
  const std::size_t bytes = mib * 1024 * 1024;
  auto f = kelvor::testing::SshdFixture::start();
  if (!f.ok()) fail(f.error());
  auto& server = *f.value();
  Sink sink;

  kelvor::ssh::DialConfig cfg;
  cfg.host = server.host();
  cfg.port = server.port();
  cfg.username = server.user();
  cfg.authType = "key";
  cfg.keyFile = server.ed25519Key();
  auto conn = kelvor::ssh::dial(cfg, [&](const std::string&, int, const kelvor::ssh::HostKey& k) {
    return server.isHostKey(k) ? kelvor::Status() : kelvor::Status(kelvor::Error{"unknown host key"});
  });
  if (!conn.ok()) fail(conn.error());
  auto fwd = kelvor::forward::Forward::startLocal(*conn.value(), "127.0.0.1", 0, "127.0.0.1", sink.port());
  if (!fwd.ok()) fail(fwd.error());
  const std::string addr = fwd.value()->localAddr();
  const int ourPort = std::stoi(addr.substr(addr.rfind(':') + 1));

  OpenSshForward sshDefault(server, sink.port(), nullptr);
  OpenSshForward sshGcm(server, sink.port(), "aes256-gcm@openssh.com");

  // Best of three for each, after one warm-up run each.
  push(ourPort, bytes / 8);
  push(sshDefault.port(), bytes / 8);
  double ours = 1e9, tDefault = 1e9, tGcm = 1e9;
  for (int i = 0; i < 3; ++i) {
    ours = std::min(ours, push(ourPort, bytes));
    tDefault = std::min(tDefault, push(sshDefault.port(), bytes));
    tGcm = std::min(tGcm, push(sshGcm.port(), bytes));
  }
  double mb = static_cast<double>(bytes) / 1e6;
  std::printf("%zu MiB through one local forward to a loopback sink (best of 3)\n", mib);
  std::printf("  kelvor local forward:            %8.1f MB/s  (%.2f s)\n", mb / ours, ours);
  std::printf("  OpenSSH ssh -L, default cipher:  %8.1f MB/s  (%.2f s)\n", mb / tDefault, tDefault);
  std::printf("  OpenSSH ssh -L, aes256-gcm:      %8.1f MB/s  (%.2f s)\n", mb / tGcm, tGcm);
  std::printf("ratio kelvor/ssh (default): %.2f\n", tDefault / ours);
  std::printf("ratio kelvor/ssh (aes256-gcm): %.2f\n", tGcm / ours);
  fwd.value()->stop();
  return 0;
}
