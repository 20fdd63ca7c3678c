/*
 * Joins a direct-tcpip channel to one end of a local socket pair, so that an SSH dial can run over
 * the other end. Channel callbacks append what the jump server sends to a shared buffer and wake a
 * pump thread, which alone reads and writes our end of the pair and passes its input to the
 * channel. The buffer and the state flags are shared under one mutex. The channel must be open and
 * stored before the pump starts, and destruction stops, wakes and joins the pump.
 */
#include "ssh/jump_tunnel.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "common/unique_fd.h"

namespace kelvor::ssh {

namespace {

// Channel output waiting for the socket beyond this holds the channel (its
// window then stops the jump server); below kLow it flows again. Socket input
// waits likewise while the channel has this much queued.
constexpr std::size_t kHigh = 4u << 20;
// The distance from 4 MiB down to 1 MiB keeps the channel from being held and released again for
// every chunk.
constexpr std::size_t kLow = 1u << 20;
constexpr std::uint32_t kWindow = 8u << 20;

}  // namespace

struct JumpTunnel::Impl {
  UniqueFd fd;        // our end, non-blocking
  UniqueFd targetFd;  // the dial's end, until taken
  UniqueFd wake;      // eventfd: something for the pump to look at

  std::mutex mu;  // guards everything below
  std::shared_ptr<Channel> ch;
  std::string toSocket;  // channel output not yet written to the socket
  bool eof = false;      // the target sent its end of output
  bool closed = false;   // the channel is gone
  bool held = false;     // the channel's output is held back
  bool stop = false;
  std::thread pump;

  void poke() const {
    uint64_t one = 1;
    (void)!::write(wake.get(), &one, sizeof one);
  }

  void run();
};

void JumpTunnel::Impl::run() {
  char buf[65536];
  bool shutWrite = false;
  bool readEnded = false;
  for (;;) {
    bool wantRead, wantWrite;
    std::shared_ptr<Channel> channel;
    {
      std::lock_guard<std::mutex> lock(mu);
      // After the channel has gone the loop goes on until its last output is written to the
      // socket; stop ends it at once and drops the rest.
      if (stop || (closed && toSocket.empty())) break;
      channel = ch;
      if (eof && toSocket.empty() && !shutWrite) {
        ::shutdown(fd.get(), SHUT_WR);
        shutWrite = true;
      }
      wantWrite = !toSocket.empty();
      // Leaving POLLIN out keeps the bytes in the socket's buffer, so the dial's writes stall
      // until onDrain wakes the pump to look again.
      wantRead = !readEnded && !closed && channel && channel->queuedBytes() < kHigh;
    }
    pollfd p[2] = {{fd.get(), short((wantRead ? POLLIN : 0) | (wantWrite ? POLLOUT : 0)), 0}, {wake.get(), POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (p[1].revents & POLLIN) {
      uint64_t n;
      (void)!::read(wake.get(), &n, sizeof n);
    }
    if (p[0].revents & POLLOUT) {
      bool release = false;
      {
        std::lock_guard<std::mutex> lock(mu);
        // Sent under mu, as onData may append and move the string's storage; MSG_DONTWAIT keeps
        // the lock from being held by a blocked send, and MSG_NOSIGNAL turns a closed peer into an
        // error instead of SIGPIPE.
        ssize_t n = ::send(fd.get(), toSocket.data(), toSocket.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) toSocket.erase(0, static_cast<std::size_t>(n));
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
          toSocket.clear();
          closed = true;
        }
        if (held && toSocket.size() < kLow) {
          held = false;
          release = true;
        }
      }
      if (release && channel) channel->releaseOutput();
    }
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = ::recv(fd.get(), buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) {
        if (channel) (void)channel->write(std::string(buf, static_cast<std::size_t>(n)));
      } else if (n == 0) {
        readEnded = true;
        if (channel) (void)channel->sendEof();
      } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        break;
      }
    }
  }
  // The target's dial sees the end at once.
  ::shutdown(fd.get(), SHUT_RDWR);
  std::shared_ptr<Channel> channel;
  {
    std::lock_guard<std::mutex> lock(mu);
    channel = ch;
  }
  if (channel) channel->close();
}

Result<std::unique_ptr<JumpTunnel>> JumpTunnel::open(Connection& jump, const std::string& host, int port) {
  auto impl = std::make_shared<Impl>();
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
    return Error{std::string("socket pair: ") + std::strerror(errno)};
  impl->fd = UniqueFd(pair[0]);
  impl->targetFd = UniqueFd(pair[1]);
  impl->wake = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!impl->wake.valid()) return Error{std::string("eventfd: ") + std::strerror(errno)};

  // Weak, since Impl owns the channel that keeps these callbacks; a shared pointer here would make
  // a cycle that is never freed.
  std::weak_ptr<Impl> weak = impl;
  ChannelCallbacks cb;
  cb.maxChunk = 0;
  cb.receiveWindow = kWindow;
  cb.onData = [weak](std::string_view bytes, bool) {
    auto t = weak.lock();
    if (!t) return;
    std::lock_guard<std::mutex> lock(t->mu);
    t->toSocket.append(bytes);
    // Data can arrive before open() has stored the channel; the hold then waits for a later chunk.
    if (!t->held && t->ch && t->toSocket.size() > kHigh) {
      t->held = true;
      t->ch->holdOutput();
    }
    t->poke();
  };
  cb.onEof = [weak] {
    if (auto t = weak.lock()) {
      std::lock_guard<std::mutex> lock(t->mu);
      t->eof = true;
      t->poke();
    }
  };
  cb.onClose = [weak](int) {
    if (auto t = weak.lock()) {
      std::lock_guard<std::mutex> lock(t->mu);
      t->closed = true;
      t->poke();
    }
  };
  cb.onDrain = [weak] {
    if (auto t = weak.lock()) t->poke();
  };
  auto ch = jump.openDirectTcpip(host, port, "127.0.0.1", 0, std::move(cb));
  if (!ch) return std::move(ch).takeError();
  {
    std::lock_guard<std::mutex> lock(impl->mu);
    impl->ch = std::move(ch).value();
  }
  // Started only now so that its first pass already finds the channel.
  impl->pump = std::thread([impl] { impl->run(); });
  return std::unique_ptr<JumpTunnel>(new JumpTunnel(std::move(impl)));
}

int JumpTunnel::takeTargetFd() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->targetFd.release();
}

JumpTunnel::~JumpTunnel() {
  {
    std::lock_guard<std::mutex> lock(impl_->mu);
    impl_->stop = true;
  }
  impl_->poke();
  if (impl_->pump.joinable()) impl_->pump.join();
}

}  // namespace kelvor::ssh
