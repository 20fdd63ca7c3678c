// Shared by the SSH benchmarks (bench/ssh_*.cpp): the throw-away sshd, payload
// files, our dials, and OpenSSH's client run against the same server with the
// same known_hosts file. Every failure ends the bench with a message.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench_stats.h"
#include "fixture/fixture_dial.h"
#include "fixture/sshd_fixture.h"
#include "ssh/client.h"
#include "ssh/connection.h"

namespace kelvor::bench {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }
inline double millis(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// CPU seconds (user + system) used so far by this process (RUSAGE_SELF) or
// by its waited-for children (RUSAGE_CHILDREN).
inline double cpuSeconds(int who) {
  rusage r{};
  ::getrusage(who, &r);
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

[[noreturn]] inline void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

inline std::unique_ptr<testing::SshdFixture> startServer() {
  auto f = testing::SshdFixture::start();
  if (!f.ok()) fail(f.error());
  return std::move(f).value();
}

// A sparse file of `bytes` zero bytes in the server's folder: the disk is not
// what we measure. Answers its path.
inline std::string sparseFile(const testing::SshdFixture& server, const std::string& name, std::size_t bytes) {
  const std::string path = server.dir() + "/" + name;
  int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(bytes)) != 0) fail("cannot make " + path);
  ::close(fd);
  return path;
}

// A file of `bytes` bytes of terminal-like text: 80-column lines of ASCII with
// some two- and three-byte UTF-8 characters. Answers its path; `newlines`
// gets the number of line feeds in it.
inline std::string textFile(const testing::SshdFixture& server, const std::string& name, std::size_t bytes,
                            std::size_t* newlines) {
  const std::string path = server.dir() + "/" + name;
  std::string line;
  for (int i = 0; line.size() < 75; ++i) line += (i % 4 == 3) ? "é→ " : "text ";
  line += std::to_string(line.size() % 10) + "\n";
  std::string block;
  while (block.size() < (1u << 20)) block += line;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::size_t left = bytes, lines = 0;
  while (left > 0) {
    std::size_t n = std::min(left, block.size());
    if (n < block.size()) {  // cut at a line end, never inside a character
      std::size_t cut = block.rfind('\n', n - 1);
      n = cut == std::string::npos ? 0 : cut + 1;
    }
    if (n == 0) {  // less than a line is left
      out << std::string(left, 'x');
      break;
    }
    out.write(block.data(), static_cast<std::streamsize>(n));
    lines += static_cast<std::size_t>(std::count(block.begin(), block.begin() + static_cast<long>(n), '\n'));
    left -= n;
  }
  if (!out) fail("cannot write " + path);
  *newlines = lines;
  return path;
}

// A known_hosts file naming the server's host keys, for both clients.
inline std::string writeKnownHosts(const testing::SshdFixture& server) {
  const std::string path = server.dir() + "/bench_known_hosts";
  std::ofstream out(path, std::ios::trunc);
  for (const char* type : {"ed25519", "ecdsa", "rsa"}) {
    std::ifstream pub(server.dir() + "/ssh_host_" + type + "_key.pub");
    std::string kind, blob;
    if (!(pub >> kind >> blob)) fail(std::string("cannot read the ") + type + " host key");
    out << "[" << server.host() << "]:" << server.port() << " " << kind << " " << blob << "\n";
  }
  if (!out) fail("cannot write " + path);
  return path;
}

// ---- our client ----

inline ssh::DialConfig keyConfig(const testing::SshdFixture& server, const std::string& ciphers = "") {
  return testing::fixtureDialConfig(server, "key", ciphers);
}

inline ssh::DialConfig passwordConfig(const testing::SshdFixture& server, const std::string& ciphers = "") {
  return testing::fixtureDialConfig(server, "password", ciphers);
}

inline ssh::HostKeyCheck fixtureKeys(const testing::SshdFixture& server) { return testing::fixtureHostKeyCheck(server); }

inline std::unique_ptr<ssh::Connection> dialOrDie(const ssh::DialConfig& cfg, ssh::HostKeyCheck check) {
  auto conn = ssh::dial(cfg, std::move(check));
  if (!conn.ok()) fail(conn.error());
  return std::move(conn).value();
}

// Counts what a channel delivers (each chunk also to `each`, if given) and
// lets the caller wait for the channel's end.
class ByteSink {
 public:
  explicit ByteSink(std::function<void(std::string_view)> each = nullptr) : s_(std::make_shared<State>()) {
    s_->each = std::move(each);
  }
  ssh::ChannelCallbacks callbacks() {
    ssh::ChannelCallbacks cb;
    auto s = s_;
    cb.onData = [s](std::string_view bytes, bool) {
      s->bytes += bytes.size();
      if (s->each) s->each(bytes);
    };
    cb.onClose = [s](int status) { s->closed.set_value(status); };
    return cb;
  }
  // Waits for onClose; answers the exit status.
  int waitClosed() { return closed_.get(); }
  // True once onClose has come, waiting at most `within`.
  bool closedWithin(std::chrono::milliseconds within) {
    return closed_.wait_for(within) == std::future_status::ready;
  }
  std::size_t bytes() const { return s_->bytes.load(); }

 private:
  struct State {
    std::atomic<std::size_t> bytes{0};
    std::function<void(std::string_view)> each;
    std::promise<int> closed;
  };
  std::shared_ptr<State> s_;
  std::future<int> closed_ = s_->closed.get_future();
};

// ---- OpenSSH's client ----

struct SshRun {
  std::string cipher;       // -c; empty: ssh's default
  bool tty = false;         // -tt
  bool password = false;    // password authentication (through sshpass) instead of the key
  std::string controlPath;  // -S: a session over a running master connection
  std::string kex;          // KexAlgorithms; empty: ssh's default
};

inline std::vector<std::string> sshArgv(const testing::SshdFixture& server, const std::string& knownHosts,
                                        const SshRun& how, const std::string& command) {
  std::vector<std::string> argv;
  if (how.password) argv = {"/usr/bin/sshpass", "-p", server.password()};
  std::vector<std::string> ssh = {"/usr/bin/ssh", "-q", "-F", "/dev/null", "-p", std::to_string(server.port()),
                                  "-o", "StrictHostKeyChecking=yes", "-o", "UserKnownHostsFile=" + knownHosts,
                                  "-o", "GlobalKnownHostsFile=/dev/null"};
  argv.insert(argv.end(), ssh.begin(), ssh.end());
  if (how.password) {
    for (const char* o : {"PubkeyAuthentication=no", "PasswordAuthentication=yes", "KbdInteractiveAuthentication=no",
                          "PreferredAuthentications=password", "NumberOfPasswordPrompts=1"})
      argv.insert(argv.end(), {"-o", o});
  } else {
    argv.insert(argv.end(), {"-i", server.ed25519Key(), "-o", "BatchMode=yes", "-o", "IdentitiesOnly=yes"});
  }
  if (!how.cipher.empty()) argv.insert(argv.end(), {"-c", how.cipher});
  if (!how.kex.empty()) argv.insert(argv.end(), {"-o", "KexAlgorithms=" + how.kex});
  if (how.tty) argv.push_back("-tt");
  if (!how.controlPath.empty()) argv.insert(argv.end(), {"-S", how.controlPath});
  argv.push_back(server.user() + "@" + server.host());
  if (!command.empty()) argv.push_back(command);
  return argv;
}

// Starts argv[0] with the given standard input and output descriptors (-1:
// /dev/null) and every other descriptor closed. Answers its pid.
inline pid_t spawn(const std::vector<std::string>& argv, int in = -1, int out = -1) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) fail("fork failed");
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(in >= 0 ? in : null, 0);
    ::dup2(out >= 0 ? out : null, 1);
    ::close_range(3, ~0U, 0);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

// Waits for pid; ends the bench when it failed.
inline void reap(pid_t pid, const std::string& what) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail(what + " failed with status " + std::to_string(status));
}

// Runs the program to its end, stdout to /dev/null and stdin a pipe that stays
// open (no end of input, as at a terminal). Answers the wall time.
inline double timeProgram(const std::vector<std::string>& argv) {
  int in[2];
  if (::pipe2(in, O_CLOEXEC) != 0) fail("pipe failed");
  auto start = Clock::now();
  pid_t pid = spawn(argv, in[0]);
  ::close(in[0]);
  reap(pid, argv[0] == "/usr/bin/sshpass" ? argv[3] : argv[0]);
  double t = seconds(Clock::now() - start);
  ::close(in[1]);
  return t;
}

// ssh's own master connection, for sessions multiplexed over one connection
// as ours are. Stopped (by its pid) when destroyed.
class SshMaster {
 public:
  SshMaster(const testing::SshdFixture& server, const std::string& knownHosts)
      : path_(server.dir() + "/bench_ctl") {
    auto argv = sshArgv(server, knownHosts, {}, "");
    argv.insert(argv.end() - 1, {"-M", "-S", path_, "-N", "-o", "ControlPersist=no"});
    pid_ = spawn(argv);
    struct stat st{};
    for (int i = 0; i < 200 && ::stat(path_.c_str(), &st) != 0; ++i) ::usleep(25000);
    if (::stat(path_.c_str(), &st) != 0) fail("ssh master connection did not come up");
  }
  ~SshMaster() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    ::unlink(path_.c_str());
  }
  SshMaster(const SshMaster&) = delete;
  SshMaster& operator=(const SshMaster&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  pid_t pid_ = -1;
};

}  // namespace kelvor::bench
