/*
 * Passes a link between two processes over a Unix stream socket: the sender writes it, closes its
 * writing side and waits for a short receipt. listen() claims the path and starts a thread in
 * run(), which serves one connection at a time until stop() wakes it through an eventfd. Sockets
 * are non-blocking, and the helpers wait in poll() against one deadline per exchange, so a silent
 * peer cannot hold either side for long.
 */
#include "shell/link_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/log.h"
#include "common/paths.h"
#include "common/unique_fd.h"

namespace kelvor::shell {

namespace {

constexpr size_t kMaxLinkBytes = 64 * 1024;
constexpr const char* kReceipt = "ok\n";
// Covers reading the link, the handler and the receipt together; a handler that uses it up leaves
// the sender without a receipt.
constexpr auto kPeerTimeout = std::chrono::seconds(2);

using Clock = std::chrono::steady_clock;

using Fd = UniqueFd;

Result<sockaddr_un> socketAddress(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // One byte is kept for the terminating NUL: with the 108 bytes of sun_path on Linux, a path may
  // have 107.
  if (path.size() >= sizeof(addr.sun_path)) return Error{"socket path is too long: " + path};
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return addr;
}

// Waits until fd is ready for events or the deadline passes.
bool waitReady(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    // Worked out anew each round, so that interrupted polls do not lengthen the wait. Less than a
    // whole millisecond counts as passed.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, static_cast<int>(left));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

Status writeAll(int fd, std::string_view data, Clock::time_point deadline) {
  while (!data.empty()) {
    if (!waitReady(fd, POLLOUT, deadline)) return Error{"timed out"};
    // MSG_NOSIGNAL turns a peer that has gone into an EPIPE error instead of a SIGPIPE that would
    // end the process. A send may take only part of the data; the rest goes in the next round.
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return Error{systemErrorText(errno)};
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

// Reads until the peer closes its side, at most limit bytes.
Result<std::string> readAll(int fd, size_t limit, Clock::time_point deadline) {
  std::string out;
  char buf[4096];
  for (;;) {
    if (!waitReady(fd, POLLIN, deadline)) return Error{"timed out"};
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return Error{systemErrorText(errno)};
    }
    if (n == 0) return out;
    out.append(buf, static_cast<size_t>(n));
    // Checked after appending, so out may exceed the limit by up to one buffer before the read is
    // refused.
    if (out.size() > limit) return Error{"message too long"};
  }
}

Result<Fd> connectTo(const std::string& path) {
  auto addr = socketAddress(path);
  if (!addr) return std::move(addr).takeError();
  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0) return Error{systemErrorText(errno)};
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr.value()), sizeof(sockaddr_un)) != 0) {
    return Error{systemErrorText(errno)};
  }
  return fd;
}

}  // namespace

Result<std::string> linkSocketPath() {
  auto cfg = userConfigDir();
  if (!cfg) return std::move(cfg).takeError();
  return cfg.value() + "/KelvorSSH/instance.sock";
}

Status sendLink(const std::string& path, const std::string& link, std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  auto fd = connectTo(path);
  if (!fd) return std::move(fd).takeError();
  Fd sock = std::move(fd).value();
  if (auto st = writeAll(sock.get(), link, deadline); !st) return st;
  ::shutdown(sock.get(), SHUT_WR);
  // The listener reads up to end of stream, so it handles the link only after the shutdown above;
  // without that both sides would wait until a deadline passes.
  auto answer = readAll(sock.get(), 64, deadline);
  if (!answer) return std::move(answer).takeError();
  // An empty answer ends up here too: the listener closes the connection without a receipt when it
  // refuses the peer or gets an empty link.
  if (answer.value() != kReceipt) return Error{"the running instance did not take the link"};
  return {};
}

LinkListener::LinkListener(Handler handler) : handler_(std::move(handler)) {}

LinkListener::~LinkListener() { stop(); }

Status LinkListener::listen(const std::string& path) {
  if (listenFd_.valid()) return Error{"already listening"};
  auto addr = socketAddress(path);
  if (!addr) return std::move(addr).takeError();
  std::string dir = path.substr(0, path.rfind('/'));
  if (auto st = makeDirs(dir, 0700); !st) return st;

  // A socket file nobody answers on is left over from an instance that ended.
  if (auto probe = connectTo(path); probe) {
    return Error{"another instance is listening on " + path};
  }
  struct stat sb {};
  // lstat() does not follow a symbolic link, so a link or an ordinary file at this path gives an
  // error and is not deleted.
  if (::lstat(path.c_str(), &sb) == 0) {
    if (!S_ISSOCK(sb.st_mode)) return Error{"not a socket: " + path};
    ::unlink(path.c_str());
  }

  Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0) return Error{systemErrorText(errno)};
  // bind() creates the file with 0777 less the umask, here 0600, so other users have no access
  // even before the chmod. The umask belongs to the whole process and is put back at once.
  mode_t old = ::umask(0177);
  int rc = ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr.value()), sizeof(sockaddr_un));
  int bindErr = errno;
  ::umask(old);
  if (rc != 0) return wrapError("bind " + path, systemErrorText(bindErr));
  ::chmod(path.c_str(), 0600);
  if (::listen(fd.get(), 8) != 0) {
    // Saved first, as unlink() may overwrite errno.
    int err = errno;
    ::unlink(path.c_str());
    return wrapError("listen " + path, systemErrorText(err));
  }
  Fd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (wake.get() < 0) {
    ::unlink(path.c_str());
    return Error{systemErrorText(errno)};
  }
  // The members are set only once everything has succeeded, so stop() does nothing after a failed
  // listen(), and before the thread starts, since run() reads them.
  path_ = path;
  listenFd_ = std::move(fd);
  wakeFd_ = std::move(wake);
  thread_ = std::thread([this] { run(); });
  return {};
}

void LinkListener::stop() {
  if (!listenFd_.valid()) return;
  uint64_t one = 1;
  (void)!::write(wakeFd_.get(), &one, sizeof one);
  // The thread must end before the descriptors it polls are closed. For the same reason the
  // handler must not call stop(): the thread would be joining itself.
  if (thread_.joinable()) thread_.join();
  listenFd_.reset();
  wakeFd_.reset();
  ::unlink(path_.c_str());
}

void LinkListener::run() {
  for (;;) {
    pollfd p[2] = {{listenFd_.get(), POLLIN, 0}, {wakeFd_.get(), POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      logLine("links", "socket poll failed: " + systemErrorText(errno));
      return;
    }
    // Looked at before the listening socket, so stopping goes ahead of waiting connections.
    if (p[1].revents) return;
    if (!(p[0].revents & POLLIN)) continue;
    Fd conn(::accept4(listenFd_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (conn.get() < 0) continue;
    ucred peer{};
    socklen_t len = sizeof peer;
    if (::getsockopt(conn.get(), SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != ::getuid()) {
      logLine("links", "refused a link from another user");
      continue;
    }
    auto deadline = Clock::now() + kPeerTimeout;
    auto link = readAll(conn.get(), kMaxLinkBytes, deadline);
    // An empty message is another instance checking whether this one lives.
    if (!link || link.value().empty()) continue;
    // The receipt follows the handler, so a sender that gets it knows the handler has returned.
    handler_(link.value());
    (void)writeAll(conn.get(), kReceipt, deadline);
  }
}

}  // namespace kelvor::shell
