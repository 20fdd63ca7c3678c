// Shared pieces of the forward benches (bench/forward_*.cpp): the loopback
// servers at the far end of a forward, the clients that drive them, and
// OpenSSH's "ssh -N -L" / "ssh -N -R" run against the same fixture server for
// the comparison. Header-only; benches only (each is one translation unit).
// What the benches run and print is in bench/forward_bench.h.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fixture/fixture_dial.h"
#include "fixture/sshd_fixture.h"
#include "forward/forward.h"
#include "ssh/client.h"
#include "ssh/connection.h"
#include "support/loopback.h"

namespace kelvor::bench {

using Clock = std::chrono::steady_clock;

// The cipher that our engine prefers on a CPU with AES instructions (see
// src/ssh/client.cpp), forced on OpenSSH for the same-cipher comparison.
inline constexpr const char* kSameCipher = "aes256-gcm@openssh.com";

inline double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

[[noreturn]] inline void fail(const std::string& what) {
  std::fprintf(stderr, "bench failed: %s\n", what.c_str());
  std::exit(1);
}

// CPU seconds (user + system) of a process or of one of our threads, from
// /proc; 0 when it cannot be read.
inline double procCpuSeconds(const std::string& statPath) {
  FILE* f = std::fopen(statPath.c_str(), "r");
  if (f == nullptr) return 0;
  char buf[1024];
  std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = '\0';
  const char* p = std::strrchr(buf, ')');  // the name may hold spaces
  if (p == nullptr) return 0;
  unsigned long long utime = 0, stime = 0;
  // Fields after the name: state (3rd) ... utime (14th), stime (15th).
  if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2) return 0;
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}
inline double pidCpuSeconds(pid_t pid) { return procCpuSeconds("/proc/" + std::to_string(pid) + "/stat"); }
inline double threadCpuSeconds(pid_t tid) { return procCpuSeconds("/proc/self/task/" + std::to_string(tid) + "/stat"); }

// CPU seconds (user + system) this process has used so far, every thread
// including those that have ended.
inline double processCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The bench's own threads here (clients, sink, echo server): everything else
// in this process is the forward and its connection. Each registers itself.
inline std::mutex benchThreadsMu;
inline std::vector<pid_t> benchThreads;
inline void registerBenchThread() {
  std::lock_guard<std::mutex> lock(benchThreadsMu);
  benchThreads.push_back(static_cast<pid_t>(gettid()));
}
// CPU seconds used so far by our forwards' threads (the connection's I/O
// thread, the poll thread, dial threads): the process less the bench's own
// threads. Robust against a busy machine, unlike wall time.
inline double forwardCpuSeconds() {
  double bench = 0;
  {
    std::lock_guard<std::mutex> lock(benchThreadsMu);
    for (pid_t t : benchThreads) bench += threadCpuSeconds(t);
  }
  return processCpuSeconds() - bench;
}


// The cipher our connection negotiates with the fixture's sshd by default.
inline const char* ourDefaultCipher() { return ssh::preferredCipher(); }

// The first cipher OpenSSH's client offers when not told otherwise.
inline std::string sshDefaultCipher() {
  std::string out;
  if (FILE* p = popen("/usr/bin/ssh -F /dev/null -G localhost 2>/dev/null", "r")) {
    char line[4096];
    while (std::fgets(line, sizeof line, p) != nullptr) {
      if (std::strncmp(line, "ciphers ", 8) == 0) {
        out = line + 8;
        out = out.substr(0, out.find_first_of(",\n"));
      }
    }
    pclose(p);
  }
  return out.empty() ? "?" : out;
}

using kelvor::testing::loopback;
using kelvor::testing::portOf;

inline int portOfAddr(const std::string& addr) { return std::stoi(addr.substr(addr.rfind(':') + 1)); }

inline int listenLoopback(int backlog = SOMAXCONN) {
  int fd = kelvor::testing::listenLoopback(backlog);
  if (fd < 0) fail("bind loopback");
  return fd;
}

// A connected blocking socket to 127.0.0.1:port.
inline int connectLoopback(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a = loopback(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    fail("connect 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno));
  return fd;
}

inline void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// One of our connections to the fixture server, by key; `cipher` (when not
// nullptr) is the only one it offers.
inline std::unique_ptr<ssh::Connection> dialFixture(const testing::SshdFixture& server,
                                                    const char* cipher = nullptr) {
  auto conn = ssh::dial(testing::fixtureDialConfig(server, "key", cipher != nullptr ? cipher : ""),
                       testing::fixtureHostKeyCheck(server));
  if (!conn.ok()) fail(conn.error());
  return std::move(conn).value();
}

// One of our forwards on a connection of its own.
struct OurForward {
  std::unique_ptr<ssh::Connection> conn;
  std::unique_ptr<forward::Forward> fwd;
  int port = 0;  // local: here; remote: on the server (on loopback)

  OurForward(const testing::SshdFixture& server, bool local, int targetPort, const char* cipher = nullptr) {
    conn = dialFixture(server, cipher);
    auto r = local ? forward::Forward::startLocal(*conn, "127.0.0.1", 0, "127.0.0.1", targetPort)
                   : forward::Forward::startRemote(*conn, 0, "127.0.0.1", targetPort);
    if (!r.ok()) fail(r.error());
    fwd = std::move(r).value();
    port = portOfAddr(fwd->localAddr());
  }
  ~OurForward() {
    fwd->stop();
    fwd.reset();
    conn->close();
  }
};

// Accepts connections one after another; reads each to its end and answers
// the number of bytes read (8 bytes, host order).
class Sink {
 public:
  Sink() {
    fd_ = listenLoopback(16);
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
    registerBenchThread();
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

// Pushes `bytes` through 127.0.0.1:port to a Sink and waits for its count;
// answers the seconds from connect to count.
inline double push(int port, std::size_t bytes) {
  static const std::string chunk(1 << 20, 'k');
  auto start = Clock::now();
  int fd = connectLoopback(port);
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

// An echo server on one poll thread: sends back everything each connection
// sends and ends its side (shutdown) after the peer's end of stream.
class EchoServer {
 public:
  EchoServer() {
    fd_ = listenLoopback();
    setNonBlocking(fd_);
    if (pipe2(stop_, O_CLOEXEC | O_NONBLOCK) != 0) fail("pipe");
    thread_ = std::thread([this] { run(); });
  }
  ~EchoServer() {
    (void)!write(stop_[1], "x", 1);
    thread_.join();
    for (auto& c : conns_) close(c.fd);
    close(fd_);
    close(stop_[0]);
    close(stop_[1]);
  }
  int port() const { return portOf(fd_); }

 private:
  struct Conn {
    int fd;
    std::vector<char> buf;
    std::size_t len = 0, off = 0;  // buf[off, len) waits to be sent back
    bool eof = false;
  };

  void run() {
    registerBenchThread();
    std::vector<pollfd> fds;
    for (;;) {
      fds.clear();
      fds.push_back({stop_[0], POLLIN, 0});
      fds.push_back({fd_, POLLIN, 0});
      for (auto& c : conns_) fds.push_back({c.fd, static_cast<short>(c.off < c.len ? POLLOUT : POLLIN), 0});
      if (poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents) return;
      for (std::size_t i = 0; i < conns_.size(); ++i) {
        if (fds[i + 2].revents == 0) continue;
        Conn& c = conns_[i];
        if (c.off == c.len) {
          ssize_t n = recv(c.fd, c.buf.data(), c.buf.size(), 0);
          if (n > 0) {
            c.len = static_cast<std::size_t>(n);
            c.off = 0;
          } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            c.eof = true;
          }
        }
        while (c.off < c.len) {
          ssize_t n = send(c.fd, c.buf.data() + c.off, c.len - c.off, MSG_NOSIGNAL);
          if (n > 0) {
            c.off += static_cast<std::size_t>(n);
          } else {
            if (errno != EAGAIN && errno != EINTR) c.eof = true, c.off = c.len;
            break;
          }
        }
      }
      // Finished connections: everything sent back, the peer has ended.
      for (std::size_t i = 0; i < conns_.size();) {
        Conn& c = conns_[i];
        if (c.eof && c.off == c.len) {
          shutdown(c.fd, SHUT_WR);
          close(c.fd);
          conns_[i] = std::move(conns_.back());
          conns_.pop_back();
        } else {
          ++i;
        }
      }
      if (fds[1].revents) {
        for (;;) {
          int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
          if (c < 0) break;
          conns_.push_back(Conn{c, std::vector<char>(256 * 1024)});
        }
      }
    }
  }

  int fd_ = -1;
  int stop_[2] = {-1, -1};
  std::thread thread_;
  std::vector<Conn> conns_;
};

inline std::uint64_t fnv1a(const char* p, std::size_t n) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < n; ++i) {
    h ^= static_cast<unsigned char>(p[i]);
    h *= 1099511628211ull;
  }
  return h;
}

struct EchoRun {
  double seconds = 0;  // from the first connect to the last end of stream
  double connecting = 0;  // of which until every connect had returned
  int broken = 0;      // connections whose answer differs from what they sent
  std::string firstProblem;
};

// `clients` connections at once to 127.0.0.1:port, each sending `size`
// bytes of its own (a different window of one random block) while reading the
// echo, then half-closing and reading to the end of stream. One poll thread
// drives them all. Each answer is checked afterwards by length and checksum.
inline EchoRun echoRun(int port, int clients, std::size_t size) {
  static std::string block;  // twice one random block; client i sends block[off_i, off_i + size)
  if (block.size() != 2 * size) {
    std::mt19937_64 rng(20261215);
    block.resize(2 * size);
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
      std::uint64_t v = rng();
      std::memcpy(&block[i], &v, 8);
    }
    std::memcpy(&block[size], &block[0], size);
  }
  struct Client {
    int fd = -1;
    const char* data = nullptr;
    std::size_t sent = 0;
    std::vector<char> got;
    std::size_t recvd = 0;
    bool shut = false, eof = false;
  };
  std::vector<Client> cs(static_cast<std::size_t>(clients));
  for (int i = 0; i < clients; ++i) {
    cs[i].data = block.data() + (static_cast<std::size_t>(i) * 7919u) % size;
    cs[i].got.resize(size + 1);  // one spare byte shows an answer too long
  }
  EchoRun r;
  auto start = Clock::now();
  for (auto& c : cs) {
    c.fd = connectLoopback(port);
    setNonBlocking(c.fd);
  }
  r.connecting = seconds(Clock::now() - start);
  std::vector<pollfd> fds;
  std::vector<Client*> which;
  int open = clients;
  while (open > 0) {
    fds.clear();
    which.clear();
    for (auto& c : cs) {
      if (c.eof) continue;
      short ev = POLLIN;
      if (c.sent < size) ev |= POLLOUT;
      fds.push_back({c.fd, ev, 0});
      which.push_back(&c);
    }
    if (std::getenv("FORWARD_BENCH_TRACE") != nullptr) {
      static Clock::time_point last;
      if (Clock::now() - last > std::chrono::milliseconds(500)) {
        last = Clock::now();
        std::size_t sent = 0, recvd = 0;
        int done = 0, connected = 0;
        for (auto& c : cs) sent += c.sent, recvd += c.recvd, done += c.eof, connected += c.recvd > 0;
        std::fprintf(stderr, "trace %.2f s: sent %zu, received %zu, answering %d, done %d\n",
                     seconds(Clock::now() - start), sent, recvd, connected, done);
      }
    }
    int n = poll(fds.data(), fds.size(), 120000);
    if (n == 0) fail("echo: no progress for 120 s");
    if (n < 0) continue;
    for (std::size_t k = 0; k < fds.size(); ++k) {
      if (fds[k].revents == 0) continue;
      Client& c = *which[k];
      if (c.sent < size && (fds[k].revents & (POLLOUT | POLLERR | POLLHUP))) {
        ssize_t w = send(c.fd, c.data + c.sent, size - c.sent, MSG_NOSIGNAL);
        if (w > 0) c.sent += static_cast<std::size_t>(w);
        else if (errno != EAGAIN && errno != EINTR) fail(std::string("echo: send: ") + std::strerror(errno));
        if (c.sent == size && !c.shut) {
          shutdown(c.fd, SHUT_WR);
          c.shut = true;
        }
      }
      if (fds[k].revents & (POLLIN | POLLERR | POLLHUP)) {
        for (;;) {
          std::size_t room = c.got.size() - c.recvd;
          if (room == 0) {  // too long: keep the count, drop the bytes
            char sinkbuf[65536];
            ssize_t m = recv(c.fd, sinkbuf, sizeof sinkbuf, 0);
            if (m > 0) {
              c.recvd += static_cast<std::size_t>(m);
              continue;
            }
            if (m == 0 || (errno != EAGAIN && errno != EINTR)) c.eof = true;
            break;
          }
          ssize_t m = recv(c.fd, c.got.data() + c.recvd, room, 0);
          if (m > 0) {
            c.recvd += static_cast<std::size_t>(m);
            continue;
          }
          if (m == 0 || (errno != EAGAIN && errno != EINTR)) c.eof = true;
          break;
        }
        if (c.eof) {
          --open;
          close(c.fd);
        }
      }
    }
  }
  r.seconds = seconds(Clock::now() - start);
  for (int i = 0; i < clients; ++i) {
    const Client& c = cs[i];
    bool ok = c.sent == size && c.recvd == size && fnv1a(c.got.data(), size) == fnv1a(c.data, size);
    if (!ok) {
      ++r.broken;
      if (r.firstProblem.empty())
        r.firstProblem = "connection " + std::to_string(i) + ": sent " + std::to_string(c.sent) + ", got back " +
                         std::to_string(c.recvd) + " of " + std::to_string(size) +
                         (c.recvd == size ? " (checksum differs)" : "");
    }
  }
  return r;
}

// "ssh -N" with one forward, running until destroyed.
class OpenSshForward {
 public:
  enum class Kind { Local, Remote };

  // Local: listens on 127.0.0.1:port() here, to 127.0.0.1:targetPort from
  // the server. Remote: the server listens on port() (it picks), to
  // 127.0.0.1:targetPort here. cipher nullptr: OpenSSH's default.
  OpenSshForward(const testing::SshdFixture& f, Kind kind, int targetPort, const char* cipher) {
    std::string forwardArg;
    if (kind == Kind::Local) {
      int probe = listenLoopback(1);
      port_ = portOf(probe);
      close(probe);
      forwardArg = "127.0.0.1:" + std::to_string(port_) + ":127.0.0.1:" + std::to_string(targetPort);
    } else {
      forwardArg = std::string(kRemoteHost) + ":0:127.0.0.1:" + std::to_string(targetPort);
    }
    std::vector<std::string> argv = {"/usr/bin/ssh", "-v", "-N", "-p", std::to_string(f.port()), "-i",
                                     f.ed25519Key(), "-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=no",
                                     "-o", "UserKnownHostsFile=/dev/null", "-o", "ExitOnForwardFailure=yes",
                                     "-F", "/dev/null", kind == Kind::Local ? "-L" : "-R", forwardArg};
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
    // ssh reports the listener once it is bound (a remote one with its port).
    std::string log;
    char buf[4096];
    for (;;) {
      if (kind == Kind::Local) {
        if (log.find("Local connections to 127.0.0.1:" + std::to_string(port_)) != std::string::npos) break;
      } else if (auto at = log.find("Allocated port "); at != std::string::npos &&
                                                          log.find('\n', at) != std::string::npos) {
        port_ = std::atoi(log.c_str() + at + std::strlen("Allocated port "));
        break;
      }
      ssize_t n = read(err[0], buf, sizeof buf);
      if (n <= 0) fail(std::string("ssh ") + (kind == Kind::Local ? "-L" : "-R") + " did not start:\n" + log);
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
  OpenSshForward(const OpenSshForward&) = delete;
  OpenSshForward& operator=(const OpenSshForward&) = delete;
  // Local: the port here. Remote: the port on the server (on loopback).
  int port() const { return port_; }
  // CPU seconds the ssh process has used so far.
  double cpuSeconds() const { return pidCpuSeconds(pid_); }

  // The address our remote forwards ask for (forward.cpp's kRemoteListenHost).
  static constexpr const char* kRemoteHost = "0.0.0.0";

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  std::thread drain_;
};

}  // namespace kelvor::bench
