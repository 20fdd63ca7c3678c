/*
 * Relays TCP connections on loopback to a target port, adding a fixed delay each way and, if
 * asked, a rate limit. Every accepted client is paired with a new connection to the target, and
 * each direction of the pair has a reader and a writer thread around one queue. The reader stamps
 * each piece with the time it is due, the writer sends it then, and the count of bytes still held
 * makes the reader pause when the line is full. An end of input travels through the queue like
 * data and becomes a half-close on the far side. Shutting down stops the acceptor first, then cuts
 * and joins the pairs.
 */
#include "bench/delay_line.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <stdexcept>

namespace kelvor::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Bytes the line holds in one direction without a rate limit (the delay
// alone), so that a fast sender cannot grow it without bound.
constexpr std::size_t kUnlimitedHold = 256u << 20;
// A kernel socket buffer of this size on the line's ends: the queue is the
// line's own, not the kernel's auto-tuned one.
constexpr int kSocketBuffer = 256 * 1024;
// What a rate-limited line takes in at a time: it serialises and delivers
// each piece on its own, as a router does packets, so that a byte is not
// held back until a large read around it has crossed the bottleneck.
constexpr std::size_t kRatedPiece = 4 * 1024;

// The port is left at 0, so the system picks a free one; portOf() reads it back. The caller owns
// the descriptor.
int listenLoopback() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 64) != 0) {
    ::close(fd);
    throw std::runtime_error("delay line: cannot listen");
  }
  return fd;
}

int portOf(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

// TCP_NODELAY matters because small pieces such as a keystroke would otherwise be held back while
// earlier data is unacknowledged, adding delay the line did not ask for.
void tune(int fd) {
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  int size = kSocketBuffer;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
}

int connectLoopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Before connect, because the receive buffer's size affects the window scale agreed in the
  // handshake.
  tune(fd);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// One direction: a reader that timestamps what arrives, a writer that hands
// it on when its time has come.
class Direction {
 public:
  Direction(int from, int to, LinkShape shape) : from_(from), to_(to), shape_(shape) {
    // The bottleneck's buffer: one bandwidth-delay product of the whole
    // round trip, at least 64 KiB.
    const double rtt = 2.0 * std::chrono::duration<double>(shape.oneWay).count();
    // At 12,500,000 bytes/s and 10 ms each way the product is 250,000 bytes. At 2,500,000 it would
    // be 50,000, so the floor of 65,536 applies.
    hold_ = shape.bytesPerSecond > 0 ? std::max<std::size_t>(64 * 1024, static_cast<std::size_t>(shape.bytesPerSecond * rtt))
                                     : kUnlimitedHold;
  }
  void start() {
    reader_ = std::thread([this] { read(); });
    writer_ = std::thread([this] { write(); });
  }
  void stop() {
    {
      std::lock_guard<std::mutex> lk(mu_);
      stopped_ = true;
    }
    cv_.notify_all();
  }
  void join() {
    if (reader_.joinable()) reader_.join();
    if (writer_.joinable()) writer_.join();
  }

 private:
  struct Chunk {
    std::string data;
    Clock::time_point due;
  };

  void read() {
    std::string buf(256 * 1024, '\0');
    for (;;) {
      {
        std::unique_lock<std::mutex> lk(mu_);
        // While the line is full nothing is read, so the kernel's buffers fill and TCP slows the
        // sender down. The check comes before the read, so the held bytes can pass `hold_` by less
        // than one piece.
        cv_.wait(lk, [&] { return stopped_ || queued_ < hold_; });
        if (stopped_) break;
      }
      ssize_t n = ::read(from_, buf.data(), shape_.bytesPerSecond > 0 ? kRatedPiece : buf.size());
      if (n <= 0) break;
      const auto now = Clock::now();
      Clock::time_point leaves = now;  // when the bottleneck has sent it
      if (shape_.bytesPerSecond > 0) {
        const auto serialise = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(static_cast<double>(n) / shape_.bytesPerSecond));
        // A piece starts when the link is free or when it arrives, whichever is later, so idle
        // time is not saved up for a burst. At 12,500,000 bytes/s, 4096 bytes take 0.328 ms: two
        // pieces arriving together leave after 0.328 and 0.655 ms, and with 10 ms of delay are due
        // at 10.328 and 10.655. Due times never decrease, so the queue's order is the sending
        // order.
        linkFree_ = std::max(linkFree_, now) + serialise;
        leaves = linkFree_;
      }
      std::lock_guard<std::mutex> lk(mu_);
      queue_.push_back({std::string(buf.data(), static_cast<std::size_t>(n)), leaves + shape_.oneWay});
      queued_ += static_cast<std::size_t>(n);
      cv_.notify_all();
    }
    std::lock_guard<std::mutex> lk(mu_);
    // Set on end of input, error or stop alike. The writer acts on it only once the queue is
    // empty, so data already taken in is still delivered first.
    readerDone_ = true;
    cv_.notify_all();
  }

  void write() {
    for (;;) {
      Chunk c;
      {
        std::unique_lock<std::mutex> lk(mu_);
        for (;;) {
          // A stop drops whatever is still queued, unlike the end of input below, which is passed
          // on only after the last chunk.
          if (stopped_) return;
          if (queue_.empty()) {
            if (readerDone_) {
              ::shutdown(to_, SHUT_WR);
              return;
            }
            cv_.wait(lk);
            continue;
          }
          // The line's own delay: wait for the chunk's time.
          const auto due = queue_.front().due;
          if (Clock::now() >= due) break;
          // Wakes at the due time or on any notification, and the loop then checks again, so a
          // stop does not have to sit out the delay. Only this thread removes chunks, so the front
          // stays the same meanwhile.
          cv_.wait_until(lk, due);
        }
        c = std::move(queue_.front());
        queue_.pop_front();
      }
      // Sent without the lock, so the reader can go on queueing while a slow receiver blocks this
      // thread.
      std::size_t off = 0;
      while (off < c.data.size()) {
        ssize_t w = ::send(to_, c.data.data() + off, c.data.size() - off, MSG_NOSIGNAL);
        if (w <= 0) {
          stop();
          return;
        }
        off += static_cast<std::size_t>(w);
      }
      std::lock_guard<std::mutex> lk(mu_);
      // Bytes count as held until they have been sent, not just until they leave the queue; only
      // then may a waiting reader take in more.
      queued_ -= c.data.size();
      cv_.notify_all();
    }
  }

  int from_, to_;
  LinkShape shape_;
  std::size_t hold_;
  Clock::time_point linkFree_{};  // reader thread only
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Chunk> queue_;
  std::size_t queued_ = 0;
  bool stopped_ = false;
  bool readerDone_ = false;
  std::thread reader_, writer_;
};

}  // namespace

struct DelayLine::Pipe {
  Pipe(int a, int b, LinkShape shape) : client(a), server(b), up(a, b, shape), down(b, a, shape) {}
  // The descriptors are closed only after all four threads have ended; otherwise a thread could
  // use a number the system had already given to another file.
  ~Pipe() {
    cut();
    up.join();
    down.join();
    ::close(client);
    ::close(server);
  }
  // Both halves are needed: the shutdowns wake threads blocked in read or send, the stops wake
  // those waiting on the condition variable. Calling it again does no harm, which the destructor
  // relies on after cutAll().
  void cut() {
    ::shutdown(client, SHUT_RDWR);
    ::shutdown(server, SHUT_RDWR);
    up.stop();
    down.stop();
  }
  int client, server;
  Direction up, down;
};

DelayLine::DelayLine(int targetPort, LinkShape shape) : targetPort_(targetPort), shape_(shape) {
  listenFd_ = listenLoopback();
  port_ = portOf(listenFd_);
  // Made before the acceptor starts, as its loop polls this descriptor to learn when to end.
  stopFd_ = ::eventfd(0, EFD_CLOEXEC);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

DelayLine::~DelayLine() {
  uint64_t one = 1;
  (void)!::write(stopFd_, &one, sizeof one);
  // Joined before the list is taken, so that no new pair can be added behind it. The swap lets the
  // pairs be destroyed, and their threads joined, without holding the mutex.
  acceptor_.join();
  std::vector<std::shared_ptr<Pipe>> pipes;
  {
    std::lock_guard<std::mutex> lk(mu_);
    pipes.swap(pipes_);
  }
  pipes.clear();
  ::close(listenFd_);
  ::close(stopFd_);
}

// Breaks the present connections only; the line goes on accepting new ones. The cut pairs stay in
// the list until the destructor.
void DelayLine::cutAll() {
  std::lock_guard<std::mutex> lk(mu_);
  for (auto& p : pipes_) p->cut();
}

void DelayLine::acceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) return;
    int c = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) continue;
    tune(c);
    // One connection to the target for each client. If it fails, the client is closed and the loop
    // goes on. The TCP handshakes themselves are not delayed, only the bytes that follow.
    int s = connectLoopback(targetPort_);
    if (s < 0) {
      ::close(c);
      continue;
    }
    auto p = std::make_shared<Pipe>(c, s, shape_);
    p->up.start();
    p->down.start();
    accepted_++;
    std::lock_guard<std::mutex> lk(mu_);
    pipes_.push_back(std::move(p));
  }
}

// Sends one byte at a time through a line of its own to an echo thread and times its return, which
// shows the real round trip including thread wake-ups. Returns milliseconds, or -1 if no sample
// was taken.
double DelayLine::measureRttMs(LinkShape shape, int n) {
  int lfd = listenLoopback();
  std::thread echo([lfd] {
    int c = ::accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return;
    tune(c);
    char b[64];
    for (;;) {
      ssize_t r = ::read(c, b, sizeof b);
      if (r <= 0) break;
      (void)!::send(c, b, static_cast<std::size_t>(r), MSG_NOSIGNAL);
    }
    ::close(c);
  });
  std::vector<double> rtts;
  {
    // The inner scope ends the line before the echo thread is joined: destroying it closes the
    // connection to that thread, whose read then returns and lets it finish.
    DelayLine line(portOf(lfd), shape);
    int fd = connectLoopback(line.port());
    for (int i = 0; i < n && fd >= 0; i++) {
      char x = 'x';
      const auto t0 = Clock::now();
      if (::write(fd, &x, 1) != 1 || ::read(fd, &x, 1) != 1) break;
      rtts.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    if (fd >= 0) ::close(fd);
  }
  echo.join();
  ::close(lfd);
  if (rtts.empty()) return -1;
  std::sort(rtts.begin(), rtts.end());
  // The middle of the sorted samples; for an even count the upper of the two, so the third of
  // four.
  return rtts[rtts.size() / 2];
}

}  // namespace kelvor::bench
