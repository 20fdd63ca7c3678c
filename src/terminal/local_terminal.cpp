#include "terminal/local_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/paths.h"

extern char** environ;

namespace kelvor::terminal {

Result<std::unique_ptr<LocalTerminal>> LocalTerminal::start(int cols, int rows, OnData onData) {
  const char* sh = std::getenv("SHELL");
  std::string shell = sh && *sh ? sh : "/bin/sh";
  // Everything the child needs is prepared before fork: after it, only
  // async-signal-safe calls may run.
  std::vector<std::string> env;
  for (char** e = environ; *e; e++) {
    if (std::strncmp(*e, "TERM=", 5) != 0) env.emplace_back(*e);
  }
  env.emplace_back("TERM=xterm-256color");
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string dashL = "-l";
  char* argv[] = {shell.data(), dashL.data(), nullptr};

  int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) return wrapError("failed to start local terminal", systemErrorText(errno));
  struct winsize ws {};
  ws.ws_col = static_cast<unsigned short>(cols > 0 ? cols : 80);
  ws.ws_row = static_cast<unsigned short>(rows > 0 ? rows : 24);
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) {
    int e = errno;
    ::close(wake);
    return wrapError("failed to start local terminal", systemErrorText(e));
  }
  if (pid == 0) {
    execve(shell.c_str(), argv, envp.data());
    _exit(127);
  }
  fcntl(master, F_SETFD, FD_CLOEXEC);
  auto t = std::unique_ptr<LocalTerminal>(new LocalTerminal(master, pid, wake, std::move(onData)));
  t->reader_ = std::thread([p = t.get()] { p->readLoop(); });
  return t;
}

LocalTerminal::LocalTerminal(int master, pid_t pid, int wakeFd, OnData onData)
    : master_(master), pid_(pid), wakeFd_(wakeFd), onData_(std::move(onData)) {}

LocalTerminal::~LocalTerminal() {
  close();
  if (reader_.joinable()) reader_.join();
  ::close(master_);
  ::close(wakeFd_);
}

void LocalTerminal::readLoop() {
  char buf[4096];
  pollfd fds[2] = {{master_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents) break;
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO once the shell and its children are gone
    if (onData_) onData_(std::string_view(buf, static_cast<size_t>(n)));
  }
  // Reap the shell if it has ended on its own; close() reaps it otherwise.
  std::lock_guard<std::mutex> lock(mu_);
  if (!reaped_ && ::waitpid(pid_, nullptr, WNOHANG) == pid_) reaped_ = true;
}

Status LocalTerminal::write(std::string_view bytes) {
  std::lock_guard<std::mutex> lock(mu_);
  if (closed_) return {};
  while (!bytes.empty()) {
    ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error{"write " + std::string("/dev/ptmx: ") + systemErrorText(errno)};
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

Status LocalTerminal::resize(int cols, int rows) {
  std::lock_guard<std::mutex> lock(mu_);
  if (closed_) return {};
  struct winsize ws {};
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_row = static_cast<unsigned short>(rows);
  if (::ioctl(master_, TIOCSWINSZ, &ws) != 0) return Error{"resize: " + systemErrorText(errno)};
  return {};
}

void LocalTerminal::close() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (closed_) return;
    closed_ = true;
    if (!reaped_) ::kill(pid_, SIGKILL);
    uint64_t one = 1;
    (void)::write(wakeFd_, &one, sizeof one);
  }
  if (reader_.joinable() && reader_.get_id() != std::this_thread::get_id()) reader_.join();
  std::lock_guard<std::mutex> lock(mu_);
  if (!reaped_) {
    ::waitpid(pid_, nullptr, 0);  // killed above: ends at once
    reaped_ = true;
  }
}

}  // namespace kelvor::terminal
