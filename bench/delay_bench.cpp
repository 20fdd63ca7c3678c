// Ours against OpenSSH 9 through a delay line (bench/delay_line.h) to the
// fixture's throw-away sshd: SFTP download and upload, exec "cat", a local
// forward, and keystroke echo during an SFTP download on the same
// connection, at the round trips and rates asked for. The local forward is
// read through: a source beside the server sends, the client here reads to
// the end and checks the count; ours on a connection of its own, OpenSSH's
// added to its master (-O forward), each side with its default cipher
// (bench/forward_local.sh compares the same cipher too, on loopback).
// Runs alternate (ours first, then OpenSSH first, ...); each figure is
// printed as the median and the min–max over the runs, with the ratio
// ours ÷ OpenSSH run by run (its median and min–max).
// Usage: delay_bench [--rtt 20,100] [--rate 0,100] [--mib 256] [--limited-mib 64]
//                    [--runs 3] [--only sftp,cat,forward,echo] [--memory MIB]
// --rate is in Mbit/s (0: no limit). ECHO_SAMPLES=1 prints every keystroke's
// echo time (ours) to stderr. Needs root (the sshd fixture makes a user).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "bench/delay_line.h"
#include "forward/forward.h"
#include "sftp/session.h"
#include "sftp/ssh_transport.h"
#include "ssh_bench_util.h"

namespace {

using namespace kelvor;
using namespace kelvor::bench;
using namespace std::chrono_literals;

// Each field keeps its default unless its option is given. `rtts` and `rates` are crossed in main,
// so the defaults make four sections. `mib` sizes the transfers where no rate is set and
// `limitedMib` those under a rate limit. A `memoryMib` above 0 replaces the whole comparison with
// the memory measurement.
struct Options {
  std::vector<int> rtts = {20, 100};
  std::vector<int> rates = {0, 100};
  std::size_t mib = 256;
  std::size_t limitedMib = 64;
  int runs = 3;
  std::string only = "sftp,cat,forward,echo";
  std::size_t memoryMib = 0;
};

// Splits at commas: "20,100" gives {20, 100}. An item that does not start with a number becomes 0,
// which main takes as loopback in the round trips and as no limit in the rates.
std::vector<int> intList(const std::string& s) {
  std::vector<int> out;
  std::stringstream ss(s);
  std::string item;
  while (std::getline(ss, item, ',')) out.push_back(std::atoi(item.c_str()));
  return out;
}

// A plain substring search in the --only list, so the names must not contain one another; today's
// four do not.
bool wanted(const Options& o, const std::string& what) { return o.only.find(what) != std::string::npos; }

// The known_hosts lines of the fixture, under the line's port.
std::string knownHostsFor(const testing::SshdFixture& server, int port) {
  // The port is part of the file name because every delay line listens on a port of its own and so
  // gets its own file.
  const std::string path = server.dir() + "/line_known_hosts_" + std::to_string(port);
  std::ifstream in(writeKnownHosts(server));
  std::ofstream out(path, std::ios::trunc);
  std::string line;
  const std::string from = "]:" + std::to_string(server.port()) + " ";
  while (std::getline(in, line)) {
    auto at = line.find(from);
    if (at != std::string::npos) line.replace(at, from.size(), "]:" + std::to_string(port) + " ");
    out << line << "\n";
  }
  return path;
}

// ssh's options to reach the server through the line.
std::vector<std::string> sshOptions(const testing::SshdFixture& server, const std::string& knownHosts) {
  // /dev/null for the config and the global known hosts keeps the machine's own ssh settings out
  // of the measurement. BatchMode makes ssh fail instead of waiting for a password or an answer
  // nobody will type.
  return {"-F", "/dev/null", "-o", "StrictHostKeyChecking=yes", "-o", "UserKnownHostsFile=" + knownHosts,
          "-o", "GlobalKnownHostsFile=/dev/null", "-i", server.ed25519Key(), "-o", "BatchMode=yes",
          "-o", "IdentitiesOnly=yes"};
}

// Holds what both sides of every comparison share: the server, the port to dial, the transfer size
// and the files. The ours... and openssh... methods come in pairs, each running one complete
// measurement and setting up its own connection before its clock starts. They reuse the same file
// paths and control socket, so they must run one after another, never at the same time.
class Bench {
 public:
  Bench(testing::SshdFixture& server, int port, std::size_t bytes)
      : server_(server), port_(port), bytes_(bytes), knownHosts_(knownHostsFor(server, port)) {
    // The download source and the local upload file have the same size, `bytes`, because mbps()
    // divides that one number by the time whichever way the data went.
    source_ = sparseFile(server, "line_source", bytes);
    local_ = server.dir() + "/line_local";
    sparseLocal(local_ + ".up", bytes);
    ::chmod(server.dir().c_str(), 0777);
  }

  // Dials the port given to the constructor instead of the one in the fixture's configuration,
  // which is what sends our traffic through the delay line.
  std::unique_ptr<ssh::Connection> dialOurs() {
    auto cfg = keyConfig(server_);
    cfg.port = port_;
    return dialOrDie(cfg, fixtureKeys(server_));
  }

  // ---- SFTP ----
  double oursSftp(bool up) {
    std::shared_ptr<ssh::Connection> conn = dialOurs();
    // The clock starts once the connection is up, so the SSH handshake is left out, but opening
    // the SFTP session is counted. The OpenSSH side is cut at the same place: its master is
    // connected before sftp is timed.
    auto t0 = Clock::now();
    auto s = sftp::openSession(conn);
    if (!s) fail("sftp: " + s.error());
    Status st = up ? s.value()->Upload(local_ + ".up", server_.dir() + "/line_up", nullptr)
                   : s.value()->Download(source_, local_, nullptr);
    if (!st) fail(std::string(up ? "upload: " : "download: ") + st.error());
    // Taken before the session and connection are closed, so that teardown is not part of the
    // rate.
    const double t = seconds(Clock::now() - t0);
    s.value()->Close();
    conn->close();
    return mbps(t);
  }
  double opensshSftp(bool up) {
    // Brought up before the timed program, so that sftp only has to open a session on an existing
    // connection. The master lives until the end of the method.
    SshMaster master(*this);
    const std::string batch = server_.dir() + "/line_batch";
    // The stream is a temporary and is destroyed at the end of this statement, which flushes and
    // closes the batch file before sftp reads it.
    std::ofstream(batch, std::ios::trunc) << (up ? "put " + local_ + ".up " + server_.dir() + "/line_up\n"
                                                 : "get " + source_ + " " + local_ + "\n");
    std::vector<std::string> argv = {"/usr/bin/sftp", "-q", "-b", batch, "-P", std::to_string(port_)};
    for (auto& o : sshOptions(server_, knownHosts_)) argv.push_back(o);
    // ControlMaster=no with the master's ControlPath makes sftp a client of that master rather
    // than a new one.
    argv.insert(argv.end(), {"-o", "ControlPath=" + master.path(), "-o", "ControlMaster=no",
                             server_.user() + "@" + server_.host()});
    return mbps(timeProgram(argv));
  }

  // ---- exec cat ----
  double oursCat() {
    auto conn = dialOurs();
    ByteSink sink;
    auto t0 = Clock::now();
    auto ch = conn->openExec("cat " + source_, sink.callbacks());
    if (!ch.ok()) fail("exec: " + ch.error());
    // The output arrives through the sink's callbacks, so the end of the transfer is the channel's
    // closing and not the return of openExec. The byte count is checked afterwards, since a
    // command that ended early would otherwise look fast.
    sink.waitClosed();
    const double t = seconds(Clock::now() - t0);
    if (sink.bytes() != bytes_) fail("cat: short");
    conn->close();
    return mbps(t);
  }
  double opensshCat() {
    SshMaster master(*this);
    return mbps(timeProgram(sshArgv(master.path(), "cat " + source_)));
  }

  // ---- local forward: the data comes from a service beside the server ----
  double oursForward() {
    Source src(bytes_);
    auto conn = dialOurs();
    auto f = forward::Forward::startLocal(*conn, "127.0.0.1", 0, "127.0.0.1", src.port());
    if (!f) fail("forward: " + f.error());
    const std::string addr = f.value()->localAddr();
    const int port = std::atoi(addr.substr(addr.rfind(':') + 1).c_str());
    const double t = readAll(port);
    f.value()->stop();
    conn->close();
    return mbps(t);
  }
  double opensshForward() {
    // Declared before the master and therefore destroyed after it: ssh and its forwarded
    // connection are gone by the time the source's thread is joined.
    Source src(bytes_);
    SshMaster master(*this);
    const int port = freePort();
    auto argv = sshArgv(master.path(), "");
    // With an empty command the argument list ends in user@host, so inserting one place before the
    // end puts the -O and -L options ahead of the destination, where ssh expects them. The request
    // goes to the running master, which does the listening; the forward ends with it.
    argv.insert(argv.end() - 1, {"-O", "forward", "-L", std::to_string(port) + ":127.0.0.1:" + std::to_string(src.port())});
    if (timeProgram(argv) < 0) fail("ssh -O forward");
    const double t = readAll(port);
    return mbps(t);
  }

  // ---- keystroke echo during a download on the same connection ----
  std::vector<double> oursEcho(int keystrokes) {
    // A terminal and an SFTP session share this one connection, so each keystroke competes with
    // the download's data. The result is one echo time in milliseconds for each keystroke.
    std::shared_ptr<ssh::Connection> conn = dialOurs();
    Screen screen;
    ssh::ChannelCallbacks cb;
    cb.onData = [&screen](std::string_view b, bool) { screen.add(b); };
    auto term = conn->openTerminal(80, 24, "xterm", kEchoCommand, cb);
    if (!term.ok()) fail("terminal: " + term.error());
    // Everything printed up to here is the base that type() counts from, so it must be taken
    // before the first key is sent.
    const std::size_t shown = screen.waitPast("READY");
    auto s = sftp::openSession(conn);
    if (!s) fail("sftp: " + s.error());
    std::atomic<bool> stop{false};
    sftp::CancelToken cancel;
    std::thread bulk([&] {
      while (!stop) (void)s.value()->Download(source_, local_, nullptr, &cancel);
    });
    std::this_thread::sleep_for(1s);  // the download is at full speed
    auto rtt = type(screen, shown, keystrokes, [&](char c) { (void)term.value()->write(std::string(1, c)); });
    // The flag is set before the cancel: the cancelled Download returns to the loop condition,
    // which must already read true or another download would begin.
    stop = true;
    cancel.cancel();
    bulk.join();
    if (std::getenv("ECHO_SAMPLES")) {
      for (double r : rtt) std::fprintf(stderr, "%.0f ", r);
      std::fprintf(stderr, "\n");
    }
    term.value()->close();
    s.value()->Close();
    conn->close();
    return rtt;
  }
  std::vector<double> opensshEcho(int keystrokes) {
    SshMaster master(*this);
    int in[2], out[2];
    // O_CLOEXEC keeps the pipe ends opened here from leaking into the programs started later. If
    // the sftp process held a copy of out[1], the reader would not see the end of the output when
    // the terminal's ssh exits.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) fail("pipe");
    auto targv = sshArgv(master.path(), kEchoCommand);
    // The list ends in user@host and the command, so two places before the end is just ahead of
    // the destination. -tt forces a terminal although ssh's standard input is a pipe here.
    targv.insert(targv.end() - 2, "-tt");
    pid_t term = spawn(targv, in[0], out[1]);
    ::close(in[0]);
    ::close(out[1]);
    Screen screen;
    // Drains ssh's output into the screen from a thread of its own, while this thread sends keys
    // and waits. It ends when read() returns 0 or an error.
    std::thread reader([&] {
      char buf[4096];
      for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) screen.add(std::string_view(buf, static_cast<std::size_t>(n)));
    });
    const std::size_t shown = screen.waitPast("READY");
    const std::string batch = server_.dir() + "/line_echo_batch";
    {
      // Scoped so that the file is flushed and closed before sftp opens it. The repeated gets do
      // the work of the download loop on our side; sftp is killed once the typing is over.
      std::ofstream b(batch, std::ios::trunc);
      for (int i = 0; i < 50; i++) b << "get " << source_ << " " << local_ << "\n";
    }
    std::vector<std::string> argv = {"/usr/bin/sftp", "-q", "-b", batch, "-P", std::to_string(port_)};
    for (auto& o : sshOptions(server_, knownHosts_)) argv.push_back(o);
    argv.insert(argv.end(), {"-o", "ControlPath=" + master.path(), "-o", "ControlMaster=no",
                             server_.user() + "@" + server_.host()});
    pid_t bulk = spawn(argv);
    std::this_thread::sleep_for(1s);
    auto rtt = type(screen, shown, keystrokes, [&](char c) {
      if (::write(in[1], &c, 1) != 1) fail("write to ssh");
    });
    ::kill(bulk, SIGTERM);
    ::waitpid(bulk, nullptr, 0);
    ::kill(term, SIGTERM);
    ::waitpid(term, nullptr, 0);
    ::close(in[1]);
    // Can only finish once ssh is gone and the last write end of the pipe is closed, hence after
    // the kill and the wait. out[0] stays open until then because the reader uses it.
    reader.join();
    ::close(out[0]);
    return rtt;
  }

 private:
  // Raw mode without the terminal's own echo leaves cat as the only source of output, so each key
  // comes back exactly once and after a full trip to the remote program. READY is printed after
  // stty, so seeing it means the mode is already set.
  static constexpr const char* kEchoCommand = "stty raw -echo; echo READY; exec cat";

  // OpenSSH's master connection through the line; sessions ride on it.
  class SshMaster {
   public:
    // Starts ssh and returns once its control socket exists. The path is the same for every master
    // of a fixture, so only one may live at a time; a socket left by an earlier one is removed
    // first, or the wait below would end at once on the stale file.
    explicit SshMaster(Bench& b) : path_(b.server_.dir() + "/line_ctl") {
      ::unlink(path_.c_str());
      std::vector<std::string> argv = {"/usr/bin/ssh", "-q", "-p", std::to_string(b.port_)};
      for (auto& o : sshOptions(b.server_, b.knownHosts_)) argv.push_back(o);
      // -N runs no remote command, and ControlPersist=no keeps the master from moving to the
      // background, so `pid_` remains the process that the destructor has to stop.
      argv.insert(argv.end(), {"-M", "-S", path_, "-N", "-o", "ControlPersist=no", b.server_.user() + "@" + b.server_.host()});
      pid_ = spawn(argv);
      struct stat st {};
      // Up to 400 waits of 25 ms, about 10 s, for the socket to appear; the stat after the loop
      // tells success from running out of tries.
      for (int i = 0; i < 400 && ::stat(path_.c_str(), &st) != 0; ++i) std::this_thread::sleep_for(25ms);
      if (::stat(path_.c_str(), &st) != 0) fail("ssh master connection did not come up");
    }
    ~SshMaster() {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
      ::unlink(path_.c_str());
    }
    const std::string& path() const { return path_; }

   private:
    std::string path_;
    pid_t pid_ = -1;
  };

  // Builds an ssh call that rides on the master. User@host comes last, followed by the command if
  // there is one; callers that insert options count back from the end and rely on this order.
  std::vector<std::string> sshArgv(const std::string& control, const std::string& command) {
    std::vector<std::string> argv = {"/usr/bin/ssh", "-q", "-p", std::to_string(port_)};
    for (auto& o : sshOptions(server_, knownHosts_)) argv.push_back(o);
    argv.insert(argv.end(), {"-S", control, "-o", "ControlMaster=no", server_.user() + "@" + server_.host()});
    if (!command.empty()) argv.push_back(command);
    return argv;
  }

  // Everything a terminal has shown so far; thread-safe.
  class Screen {
   public:
    void add(std::string_view b) {
      std::lock_guard<std::mutex> lk(mu_);
      text_.append(b);
      cv_.notify_all();
    }
    // `n` is the total size since the start, not the number of new characters. Returns false if it
    // was not reached in time.
    bool waitSize(std::size_t n, std::chrono::milliseconds within) {
      std::unique_lock<std::mutex> lk(mu_);
      return cv_.wait_for(lk, within, [&] { return text_.size() >= n; });
    }
    // Waits for the marker and then for the newline that follows it, which may arrive in a later
    // piece. Returning before it came would let that newline count as the echo of the first key.
    // For "READY\n" the marker ends at 5 and the result is 6.
    std::size_t waitPast(const std::string& marker) {
      std::unique_lock<std::mutex> lk(mu_);
      std::size_t at = std::string::npos;
      if (!cv_.wait_for(lk, 20s, [&] { return (at = text_.find(marker)) != std::string::npos; }))
        fail("the terminal never printed " + marker);
      const std::size_t end = at + marker.size();
      cv_.wait_for(lk, 5s, [&] { return text_.size() > end && text_.back() == '\n'; });
      return text_.size();
    }

   private:
    std::mutex mu_;
    std::condition_variable cv_;
    std::string text_;
  };

  // Sends one key at a time and waits for its echo before the next, so samples never overlap. Only
  // the number of characters is checked, not which they are: with `shown` at 6, the third key (i =
  // 2) is done when the screen holds 9. The pause between keys lies outside the measured time.
  static std::vector<double> type(Screen& screen, std::size_t shown, int count, const std::function<void(char)>& send) {
    std::vector<double> rtt;
    for (int i = 0; i < count; ++i) {
      auto t0 = Clock::now();
      send(static_cast<char>('a' + i % 26));
      if (!screen.waitSize(shown + static_cast<std::size_t>(i) + 1, 30s)) fail("a keystroke never echoed");
      rtt.push_back(millis(Clock::now() - t0));
      std::this_thread::sleep_for(20ms);
    }
    return rtt;
  }

  // A loopback service that sends `bytes` zero bytes to each connection.
  class Source {
   public:
    // Listens before the constructor returns, so port() can be handed to a forward at once. The
    // thread serves a single connection, sends it the bytes and ends; a second measurement needs a
    // new Source.
    explicit Source(std::size_t bytes) {
      fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 4) != 0) fail("source listen");
      socklen_t len = sizeof a;
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
      port_ = ntohs(a.sin_port);
      thread_ = std::thread([this, bytes] {
        int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return;
        std::string block(1 << 20, '\0');
        for (std::size_t left = bytes; left > 0;) {
          // A write may take less than the block, so only what was accepted is subtracted. As main
          // ignores SIGPIPE, a reader that went away shows up as an error here instead of ending
          // the program.
          ssize_t w = ::write(c, block.data(), std::min(left, block.size()));
          if (w <= 0) break;
          left -= static_cast<std::size_t>(w);
        }
        ::close(c);
      });
    }
    // On Linux the shutdown wakes an accept that is still waiting, so the join also returns when
    // nobody ever connected. The descriptor is closed only after the thread has stopped using it.
    ~Source() {
      ::shutdown(fd_, SHUT_RDWR);
      thread_.join();
      ::close(fd_);
    }
    int port() const { return port_; }

   private:
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
  };

  // Binding to port 0 makes the system pick a port, which is read back and released. It is needed
  // because the -L argument has to name the port before ssh listens on it.
  static int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
  }

  // Connects to the port (waiting for it to listen) and reads to the end.
  double readAll(int port) {
    int fd = -1;
    // Up to 200 tries 20 ms apart, about 4 s. Each try takes a new socket, as one whose connect
    // failed cannot be relied on for another.
    for (int i = 0; i < 200 && fd < 0; i++) {
      fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<uint16_t>(port));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        fd = -1;
        std::this_thread::sleep_for(20ms);
      }
    }
    if (fd < 0) fail("forward port never listened");
    std::vector<char> buf(1 << 20);
    std::size_t got = 0;
    // Starts after the local connect, so waiting for the listener is not counted, but the time
    // until the first byte has come through the forward is.
    auto t0 = Clock::now();
    for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;) got += static_cast<std::size_t>(n);
    const double t = seconds(Clock::now() - t0);
    ::close(fd);
    if (got != bytes_) fail("forward: got " + std::to_string(got) + " of " + std::to_string(bytes_));
    return t;
  }

  // Sets the length without writing data; the file reads back as zeros, so making a large upload
  // source costs neither time nor disk space.
  static void sparseLocal(const std::string& path, std::size_t bytes) {
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(bytes)) != 0) fail("cannot make " + path);
    ::close(fd);
  }

  // Decimal megabytes, while the size is given in MiB: 256 MiB is 268,435,456 bytes, which in 2 s
  // makes 134.2 MB/s.
  double mbps(double secs) const { return static_cast<double>(bytes_) / 1e6 / secs; }

  testing::SshdFixture& server_;
  int port_;  // the line's, or the server's own for loopback
  std::size_t bytes_;
  std::string knownHosts_;
  std::string source_, local_;
};

// Runs ours and OpenSSH's `runs` times each, alternating which goes first.
void compare(const char* label, int runs, const std::function<double()>& ours, const std::function<double()>& theirs,
             const char* unit = "MB/s") {
  std::vector<double> a, b, r;
  for (int i = 0; i < runs; i++) {
    if (i % 2 == 0) {
      a.push_back(ours());
      b.push_back(theirs());
    } else {
      b.push_back(theirs());
      a.push_back(ours());
    }
    // Divides the two results of the same round, so a slow spell of the machine that hits both
    // sides largely cancels out. With rates of 120 and 100 it gives 1.20; above 1 means ours was
    // faster.
    r.push_back(a.back() / b.back());
  }
  std::printf("  %-22s ours %s %s   OpenSSH %s %s   ratio %s\n", label, medianRange(a).c_str(), unit, medianRange(b).c_str(), unit,
              medianRange(r, "%.2f").c_str());
  std::fflush(stdout);
}

// Peak and current resident memory of this process, in the kernel's kB of 1024 bytes. Both labels
// are six characters long, hence the + 6; strtol skips the blanks after them. A value stays -1 if
// its line is not found.
std::pair<long, long> memoryKiB() {
  std::ifstream f("/proc/self/status");
  std::string line;
  long hwm = -1, rss = -1;
  while (std::getline(f, line)) {
    if (line.rfind("VmHWM:", 0) == 0) hwm = std::strtol(line.c_str() + 6, nullptr, 10);
    if (line.rfind("VmRSS:", 0) == 0) rss = std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return {hwm, rss};
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  // Options are read as pairs of name and value, so every option needs a value.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i], v = argv[i + 1];
    if (k == "--rtt") o.rtts = intList(v);
    else if (k == "--rate") o.rates = intList(v);
    else if (k == "--mib") o.mib = std::strtoul(v.c_str(), nullptr, 10);
    else if (k == "--limited-mib") o.limitedMib = std::strtoul(v.c_str(), nullptr, 10);
    else if (k == "--runs") o.runs = std::atoi(v.c_str());
    else if (k == "--only") o.only = v;
    else if (k == "--memory") o.memoryMib = std::strtoul(v.c_str(), nullptr, 10);
    else fail("unknown option " + k);
  }
  ::signal(SIGPIPE, SIG_IGN);
  auto server = startServer();
  std::printf("load: %s\n", [] {
    std::ifstream f("/proc/loadavg");
    std::string s;
    std::getline(f, s);
    return s;
  }().c_str());

  if (o.memoryMib > 0) {
    // Peak resident memory growth of a download and an upload on loopback.
    Bench b(*server, server->port(), o.memoryMib << 20);
    // Ours runs inside this process, so its own status shows the cost. The peak does not fall
    // between the two transfers: the upload's growth is only what it adds above the peak the
    // download left.
    for (bool up : {false, true}) {
      auto [hwm0, rss0] = memoryKiB();
      const double rate = b.oursSftp(up);
      auto [hwm1, rss1] = memoryKiB();
      std::printf("memory, %s of %zu MiB: VmHWM %.1f → %.1f MiB (growth %.1f MiB, limit 64), %.0f MB/s\n",
                  up ? "upload" : "download", o.memoryMib, hwm0 / 1024.0, hwm1 / 1024.0, (hwm1 - hwm0) / 1024.0, rate);
    }
    return 0;
  }

  for (int rate : o.rates) {
    for (int rtt : o.rtts) {
      if (rtt == 0) {
        // Straight to the server: loopback, no line.
        Bench b(*server, server->port(), o.mib << 20);
        std::printf("\nloopback (no delay line), %zu MiB, %d alternated runs:\n", o.mib, o.runs);
        if (wanted(o, "sftp")) {
          compare("SFTP download", o.runs, [&] { return b.oursSftp(false); }, [&] { return b.opensshSftp(false); });
          compare("SFTP upload", o.runs, [&] { return b.oursSftp(true); }, [&] { return b.opensshSftp(true); });
        }
        if (wanted(o, "cat")) compare("exec cat", o.runs, [&] { return b.oursCat(); }, [&] { return b.opensshCat(); });
        if (wanted(o, "forward"))
          compare("forward read, defaults", o.runs, [&] { return b.oursForward(); }, [&] { return b.opensshForward(); });
        // A round trip of 0 skips the line, and with it the rate limit and the echo measurement.
        continue;
      }
      // Half the round trip in microseconds and the rate in bytes per second: 20 ms becomes 10,000
      // µs each way, 100 Mbit/s becomes 12,500,000. A rate of 0 stays 0, which the line takes as
      // no limit.
      LinkShape shape{std::chrono::microseconds(rtt * 500), rate * 1e6 / 8};
      DelayLine line(server->port(), shape);
      // A smaller size keeps limited runs short: at 100 Mbit/s, 64 MiB take at least 5.4 s and 256
      // MiB would take 21.5 s.
      const std::size_t mib = rate > 0 ? o.limitedMib : o.mib;
      std::printf("\nRTT %d ms (measured %.1f ms), %s, %zu MiB, %d alternated runs:\n", rtt,
                  DelayLine::measureRttMs(shape), rate > 0 ? (std::to_string(rate) + " Mbit/s").c_str() : "no rate limit",
                  mib, o.runs);
      Bench b(*server, line.port(), mib << 20);
      if (wanted(o, "sftp")) {
        compare("SFTP download", o.runs, [&] { return b.oursSftp(false); }, [&] { return b.opensshSftp(false); });
        compare("SFTP upload", o.runs, [&] { return b.oursSftp(true); }, [&] { return b.opensshSftp(true); });
      }
      if (wanted(o, "cat")) compare("exec cat", o.runs, [&] { return b.oursCat(); }, [&] { return b.opensshCat(); });
      if (wanted(o, "forward"))
        compare("forward read, defaults", o.runs, [&] { return b.oursForward(); }, [&] { return b.opensshForward(); });
      if (wanted(o, "echo")) {
        std::vector<double> ours, theirs;
        for (int i = 0; i < o.runs; i++) {
          // OpenSSH always runs in the middle; ours goes before it in even rounds and after it in
          // odd ones, which gives the same alternation as compare().
          auto a = i % 2 == 0 ? b.oursEcho(60) : std::vector<double>{};
          auto t = b.opensshEcho(60);
          if (i % 2 != 0) a = b.oursEcho(60);
          // By nearest rank the 99th percentile of 60 samples is number ceil(59.4) = 60, so each
          // round contributes its slowest keystroke.
          ours.push_back(percentile(a, 99));
          theirs.push_back(percentile(t, 99));
        }
        std::printf("  %-22s ours %s ms   OpenSSH %s ms   (RTT + 20 = %d ms)\n", "echo p99 in download",
                    medianRange(ours).c_str(), medianRange(theirs).c_str(), rtt + 20);
      }
    }
  }
  return 0;
}
