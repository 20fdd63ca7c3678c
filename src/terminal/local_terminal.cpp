#include "terminal/local_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/paths.h"

extern char** environ;

namespace kelvor::terminal {
namespace {

constexpr const char* kStartFailed = "failed to start local terminal";
// In the child, the pipe that reports a failed exec lives here.
constexpr int kExecErrFd = 3;


// One past the highest descriptor number the child closes one by one when
// close_range is not available.
int descriptorLimit() {
  long limit = ::sysconf(_SC_OPEN_MAX);
  if (limit < 1024) limit = 1024;
  if (limit > (1L << 20)) limit = 1L << 20;
  return static_cast<int>(limit);
}

// A descriptor that becomes readable when the process ends (Linux 5.3),
// close-on-exec; none if the kernel has none. Called directly: the C library's
// header for it cannot be used from C++ here.
UniqueFd openPidFd(pid_t pid) { return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))); }

void reapBlocking(pid_t pid) {
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

Result<std::unique_ptr<LocalTerminal>> LocalTerminal::start(int cols, int rows, OnData onData) {
  const char* sh = std::getenv("SHELL");
  std::string shell = sh && *sh ? sh : "/bin/sh";
  // Everything the child needs is prepared before fork: after it, only
  // async-signal-safe calls may run.
  // The shell starts in the home folder, as terminal emulators start it,
  // not in whatever folder this program was started from; PWD says so. When
  // the home folder cannot be entered it stays where this program is.
  const std::string home = userHomeDir();
  std::vector<std::string> env;
  for (char** e = environ; *e; e++) {
    if (std::strncmp(*e, "TERM=", 5) != 0 && std::strncmp(*e, "PWD=", 4) != 0 && std::strncmp(*e, "OLDPWD=", 7) != 0)
      env.emplace_back(*e);
  }
  env.emplace_back("TERM=xterm-256color");
  const bool homeUsable = !home.empty() && ::access(home.c_str(), X_OK) == 0;
  if (homeUsable) env.emplace_back("PWD=" + home);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string dashL = "-l";
  char* argv[] = {shell.data(), dashL.data(), nullptr};
  const int fdLimit = descriptorLimit();
  sigset_t noSignals;
  sigemptyset(&noSignals);

  UniqueFd wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake) return wrapError(kStartFailed, systemErrorText(errno));
  // The child writes its errno here if the exec fails; a successful exec
  // closes it, so the parent reads end of file.
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return wrapError(kStartFailed, systemErrorText(errno));
  UniqueFd errRead(pipeFds[0]);
  UniqueFd errWrite(pipeFds[1]);
  if (errWrite.get() <= STDERR_FILENO) {
    // Standard descriptors of ours were closed; the child's terminal takes
    // their numbers.
    int moved = ::fcntl(errWrite.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    int e = errno;
    errWrite.reset(moved);
    if (!errWrite) return wrapError(kStartFailed, systemErrorText(e));
  }
  struct winsize ws {};
  ws.ws_col = static_cast<unsigned short>(cols > 0 ? cols : 80);
  ws.ws_row = static_cast<unsigned short>(rows > 0 ? rows : 24);
  int masterFd = -1;
  pid_t pid = forkpty(&masterFd, nullptr, nullptr, &ws);
  if (pid < 0) return wrapError(kStartFailed, systemErrorText(errno));
  if (pid == 0) {
    // The shell gets its terminal on 0, 1 and 2 and nothing else of ours:
    // listening sockets, connections and files would otherwise stay open in
    // it and in every job it starts. The exec-error pipe moves to a fixed
    // number, still close-on-exec, so it survives the closing below.
    int errFd = errWrite.get();
    if (errFd != kExecErrFd) {
      if (::dup3(errFd, kExecErrFd, O_CLOEXEC) < 0) {
        int e = errno;
        if (::write(errFd, &e, sizeof e) < 0) {
        }
        _exit(127);
      }
      errFd = kExecErrFd;
    }
    if (::close_range(kExecErrFd + 1, ~0U, 0) != 0) {
      for (int fd = kExecErrFd + 1; fd < fdLimit; fd++) ::close(fd);
    }
    // Nor our signal handling: the back end ignores SIGPIPE and blocks the
    // stop signals for its own thread that waits for them; the shell and its
    // jobs need the defaults (Ctrl-C, `yes | head`).
    if (homeUsable && ::chdir(home.c_str()) != 0) {
      // Left in this program's folder; the shell corrects PWD itself.
    }
    ::signal(SIGPIPE, SIG_DFL);
    ::sigprocmask(SIG_SETMASK, &noSignals, nullptr);
    ::execve(shell.c_str(), argv, envp.data());
    int e = errno;
    if (::write(errFd, &e, sizeof e) < 0) {
    }
    _exit(127);
  }
  UniqueFd master(masterFd);
  errWrite.reset();
  int flagsErr = 0;
  int fl = ::fcntl(master.get(), F_GETFL);
  if (::fcntl(master.get(), F_SETFD, FD_CLOEXEC) != 0 || fl < 0 ||
      ::fcntl(master.get(), F_SETFL, fl | O_NONBLOCK) != 0)
    flagsErr = errno;
  int childErr = 0;
  ssize_t n;
  do {
    n = ::read(errRead.get(), &childErr, sizeof childErr);
  } while (n < 0 && errno == EINTR);
  errRead.reset();
  const bool execFailed = n == static_cast<ssize_t>(sizeof childErr);
  if (execFailed || flagsErr) {
    if (!execFailed) ::kill(pid, SIGKILL);  // the shell is running
    reapBlocking(pid);
    if (execFailed) return wrapError(kStartFailed, "fork/exec " + shell + ": " + systemErrorTextLower(childErr));
    return wrapError(kStartFailed, systemErrorText(flagsErr));
  }
  // Without a pidfd (kernels before 5.3) the reader waits for the shell
  // once its terminal has closed.
  auto t = std::unique_ptr<LocalTerminal>(
      new LocalTerminal(std::move(master), pid, openPidFd(pid), std::move(wake), std::move(onData)));
  t->reader_ = std::thread([p = t.get()] { p->readLoop(); });
  return t;
}

LocalTerminal::LocalTerminal(UniqueFd master, pid_t pid, UniqueFd pidFd, UniqueFd wakeFd, OnData onData)
    : master_(std::move(master)),
      pid_(pid),
      pidFd_(std::move(pidFd)),
      wakeFd_(std::move(wakeFd)),
      onData_(std::move(onData)) {}

LocalTerminal::~LocalTerminal() {
  close();
  if (reader_.joinable()) reader_.join();
}

void LocalTerminal::wakeReader() {
  uint64_t one = 1;
  if (::write(wakeFd_.get(), &one, sizeof one) < 0) {
    // The counter is already set: the reader wakes anyway.
  }
}

void LocalTerminal::reapLocked() {
  if (reaped_) return;
  pid_t r;
  do {
    r = ::waitpid(pid_, nullptr, WNOHANG);
  } while (r < 0 && errno == EINTR);
  // ECHILD: collected elsewhere (SIGCHLD ignored); the pid is no longer ours.
  if (r == pid_ || (r < 0 && errno == ECHILD)) reaped_ = true;
}

Status LocalTerminal::flushInputLocked() {
  while (inputOff_ < input_.size()) {
    ssize_t n = ::write(master_.get(), input_.data() + inputOff_, input_.size() - inputOff_);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      int e = errno;
      input_.clear();
      inputOff_ = 0;
      return Error{"write /dev/ptmx: " + systemErrorText(e)};
    }
    inputOff_ += static_cast<size_t>(n);
  }
  if (inputOff_ == input_.size()) {
    input_.clear();
    inputOff_ = 0;
  } else if (inputOff_ >= 65536 && inputOff_ * 2 >= input_.size()) {
    input_.erase(0, inputOff_);
    inputOff_ = 0;
  }
  return {};
}

void LocalTerminal::readLoop() {
  char buf[4096];
  bool outputOpen = true;
  for (;;) {
    bool wantOut = false;
    bool watchShell = false;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (closed_) return;  // close() kills and reaps the shell
      if (!outputOpen && reaped_) return;
      wantOut = outputOpen && inputOff_ < input_.size();
      watchShell = !reaped_ && pidFd_.valid();
    }
    if (!outputOpen && !watchShell) {
      // No pidfd: wait for the shell to end without collecting it, so that
      // close() may still signal its pid, then collect it under the lock.
      siginfo_t info{};
      int r;
      do {
        r = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
      } while (r < 0 && errno == EINTR);
      std::lock_guard<std::mutex> lock(mu_);
      reapLocked();
      if (r < 0 || !reaped_) return;  // close() collects it
      continue;
    }

    pollfd fds[3];
    nfds_t count = 0;
    int masterAt = -1, shellAt = -1;
    if (outputOpen) {
      masterAt = static_cast<int>(count);
      fds[count++] = {master_.get(), static_cast<short>(POLLIN | (wantOut ? POLLOUT : 0)), 0};
    }
    const int wakeAt = static_cast<int>(count);
    fds[count++] = {wakeFd_.get(), POLLIN, 0};
    if (watchShell) {
      shellAt = static_cast<int>(count);
      fds[count++] = {pidFd_.get(), POLLIN, 0};
    }
    if (::poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[wakeAt].revents) {
      uint64_t v;
      if (::read(wakeFd_.get(), &v, sizeof v) < 0) {
        // Already reset by an earlier read.
      }
    }
    if (shellAt >= 0 && fds[shellAt].revents) {
      std::lock_guard<std::mutex> lock(mu_);
      reapLocked();
    }
    if (masterAt < 0) continue;
    const short ev = fds[masterAt].revents;
    if (ev & POLLOUT) {
      std::lock_guard<std::mutex> lock(mu_);
      if (!closed_) {
        // A failure here shows again on the next write(), which reports it.
        (void)flushInputLocked();
      }
    }
    if (ev & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = ::read(master_.get(), buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (n <= 0) {
        // EIO once the shell and everything it started have let go of the
        // terminal. The shell is collected as soon as it has ended.
        outputOpen = false;
        std::lock_guard<std::mutex> lock(mu_);
        ended_ = true;
        input_.clear();
        inputOff_ = 0;
        continue;
      }
      if (onData_) onData_(std::string_view(buf, static_cast<size_t>(n)));
    }
  }
}

Status LocalTerminal::write(std::string_view bytes) {
  std::lock_guard<std::mutex> lock(mu_);
  if (closed_ || ended_ || bytes.empty()) return {};
  const bool wasIdle = inputOff_ == input_.size();
  input_.append(bytes);
  Status st = flushInputLocked();
  if (wasIdle && inputOff_ < input_.size()) wakeReader();  // to wait for room
  return st;
}

Status LocalTerminal::resize(int cols, int rows) {
  std::lock_guard<std::mutex> lock(mu_);
  if (closed_) return {};
  struct winsize ws {};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  if (::ioctl(master_.get(), TIOCSWINSZ, &ws) != 0) return Error{"resize: " + systemErrorText(errno)};
  return {};
}

void LocalTerminal::close() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (closed_) return;
    closed_ = true;
    input_.clear();
    inputOff_ = 0;
    if (!reaped_) ::kill(pid_, SIGKILL);
    wakeReader();
  }
  if (reader_.joinable() && reader_.get_id() != std::this_thread::get_id()) reader_.join();
  std::lock_guard<std::mutex> lock(mu_);
  if (!reaped_) {
    reapBlocking(pid_);  // killed above: ends at once
    reaped_ = true;
  }
}

}  // namespace kelvor::terminal
