// The forward engine. Threads of one forward:
//   * the poll thread: owns the listener (local forward) and every carried
//     socket, all non-blocking; moves bytes both ways and ends connections.
//     It waits on one epoll set that holds a socket only while it waits for
//     that socket, so a wake costs what is ready rather than every
//     connection of the forward;
//   * one dial thread per connection being opened: the blocking channel open
//     of a local forward, or the TCP connect of a remote forward;
//   * the connection's I/O thread, which runs our channel callbacks: channel
//     output is gathered and written into the (non-blocking) socket from
//     there, in pieces of kSendBatch or whenever the I/O thread has read all
//     that has arrived (onIdle), and only what the socket does not take is
//     left to the poll thread; the callbacks never block.
// Back-pressure, both ways. Toward the server: the socket is not read while
// the channel's write queue holds more than kChannelHighWater bytes; reading
// resumes when the queue drains. Toward the local peer: channel output the
// socket does not take is queued, and once kQueueHighWater bytes wait the
// channel's output is held (Channel::holdOutput: its receive window is not
// topped up, so the server stops sending and the rest waits on the far side);
// when the socket has taken the queue down to kQueueLowWater the poll thread
// lets it go again. Nothing is dropped, and a connection never queues more
// than kQueueBound bytes here (see forward.h).
// A connection ends once the channel has closed and its output is delivered,
// on an error, or on stop. When both directions have ended first, the socket
// closes at once and the channel is left to the server's close: closing it
// ourselves would drop bytes it still holds for the server.
#include "forward/forward.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "common/handle.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/unique_fd.h"

namespace kelvor::forward {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kDialTimeout{kDialTimeoutSeconds};
constexpr std::chrono::seconds kConnectTimeout{kConnectTimeoutSeconds};
constexpr std::chrono::seconds kRemoteBindTimeout{kRemoteBindTimeoutSeconds};
// Size of one read from a socket.
constexpr std::size_t kReadChunk = 64 * 1024;
// Bytes read from one socket per pass, so that one busy connection cannot
// hold up the others of the forward.
constexpr std::size_t kReadSlice = 1024 * 1024;
// Above this many bytes in the channel's write queue the socket is not read.
constexpr std::size_t kChannelHighWater = 1024 * 1024;
// Channel output is held until this much is queued or the connection's
// thread has nothing more to read, and then written to the socket at once:
// one write per packet costs a call and a wake of the reader per 32 KiB.
constexpr std::size_t kSendBatch = 256 * 1024;
// What the server may send ahead on one channel: the engine's bulk window,
// sized for long links.
constexpr std::uint32_t kReceiveWindow = ssh::kBulkReceiveWindow;
// The server-side address of every remote forward: all of the server's
// interfaces (whether it listens on all of them is the server's policy).
constexpr const char* kRemoteListenHost = "0.0.0.0";

const char* const kLogTag = "fwd";

using Fd = UniqueFd;

std::string joinHostPort(const std::string& host, int64_t port) { return host + ":" + std::to_string(port); }

// Splits "host:port" the way addresses are read everywhere: an IPv6 host
// needs brackets, so a bare IPv6 literal has too many colons.
Result<std::pair<std::string, std::string>> splitAddress(const std::string& addr) {
  auto colon = addr.rfind(':');
  if (colon == std::string::npos) return Error{"address " + addr + ": missing port in address"};
  std::string host = addr.substr(0, colon);
  std::string port = addr.substr(colon + 1);
  if (!host.empty() && host.front() == '[') {
    if (host.back() != ']') return Error{"address " + addr + ": missing ']' in address"};
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string::npos) {
    return Error{"address " + addr + ": too many colons in address"};
  }
  if (port.empty() || port.find_first_not_of("0123456789") != std::string::npos || port.size() > 5 ||
      std::stoi(port) > 65535)
    return Error{"address " + addr + ": invalid port"};
  return std::make_pair(std::move(host), std::move(port));
}

using AddrInfoPtr = Handle<addrinfo, freeaddrinfo>;

Result<AddrInfoPtr> resolve(const std::string& host, const std::string& port, bool passive) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | (passive ? AI_PASSIVE : 0);
  addrinfo* list = nullptr;
  int rc = getaddrinfo(host.empty() ? nullptr : host.c_str(), port.c_str(), &hints, &list);
  if (rc != 0) {
    std::string cause = rc == EAI_SYSTEM ? systemErrorTextLower(errno) : gai_strerror(rc);
    if (!cause.empty()) cause[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(cause[0])));
    return Error{"lookup " + host + ": " + cause};
  }
  return AddrInfoPtr(list);
}

// Numeric host and port of a socket address.
std::pair<std::string, int> numericAddress(const sockaddr* sa, socklen_t len) {
  char host[NI_MAXHOST] = "";
  char serv[NI_MAXSERV] = "";
  if (getnameinfo(sa, len, host, sizeof host, serv, sizeof serv, NI_NUMERICHOST | NI_NUMERICSERV) != 0) return {"", 0};
  return {host, std::atoi(serv)};
}

// A listening socket on bindAddr ("host:port"), non-blocking.
Result<Fd> listenOn(const std::string& bindAddr) {
  auto parts = splitAddress(bindAddr);
  if (!parts) return std::move(parts).takeError();
  auto list = resolve(parts.value().first, parts.value().second, true);
  if (!list) return std::move(list).takeError();
  int firstErr = 0;
  for (addrinfo* ai = list.value().get(); ai != nullptr; ai = ai->ai_next) {
    Fd fd(::socket(ai->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.valid()) {
      if (firstErr == 0) firstErr = errno;
      continue;
    }
    // A forward stopped a moment ago leaves connections in TIME_WAIT; starting
    // it again must still bind. A port someone listens on still fails.
    int one = 1;
    (void)::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd.get(), ai->ai_addr, ai->ai_addrlen) == 0 && ::listen(fd.get(), SOMAXCONN) == 0) return fd;
    if (firstErr == 0) firstErr = errno;
  }
  return Error{systemErrorTextLower(firstErr != 0 ? firstErr : EADDRNOTAVAIL)};
}

// "host:port" of a bound socket, IPv6 hosts in brackets.
std::string boundAddress(int fd) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return "";
  auto [host, port] = numericAddress(reinterpret_cast<sockaddr*>(&ss), len);
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  return joinHostPort(host, port);
}

void setNoDelay(int fd) {
  int one = 1;
  (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// A TCP connection to target ("host:port"), given up at the deadline or when
// stopFd becomes readable. The socket answered is non-blocking.
Result<Fd> connectTo(const std::string& target, Clock::time_point deadline, int stopFd) {
  auto parts = splitAddress(target);
  if (!parts) return std::move(parts).takeError();
  auto list = resolve(parts.value().first, parts.value().second, false);
  if (!list) return std::move(list).takeError();
  std::string firstErr;
  for (addrinfo* ai = list.value().get(); ai != nullptr; ai = ai->ai_next) {
    Fd fd(::socket(ai->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    int err = 0;
    if (!fd.valid()) {
      err = errno;
    } else if (::connect(fd.get(), ai->ai_addr, ai->ai_addrlen) != 0) {
      err = errno;
      while (err == EINPROGRESS || err == EINTR) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return Error{"connect: timed out after " + std::to_string(kConnectTimeoutSeconds) + "s"};
        pollfd p[2] = {{fd.get(), POLLOUT, 0}, {stopFd, POLLIN, 0}};
        int n = ::poll(p, 2, static_cast<int>(left + 1));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          err = errno;
          break;
        }
        if (p[1].revents != 0) return Error{"connect: forward stopped"};
        if (p[0].revents == 0) continue;
        socklen_t len = sizeof err;
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        break;
      }
    }
    if (err == 0) {
      setNoDelay(fd.get());
      return fd;
    }
    if (firstErr.empty()) firstErr = "connect: " + systemErrorTextLower(err);
  }
  return Error{firstErr.empty() ? "connect: no address" : firstErr};
}

void signalFd(int fd) {
  std::uint64_t one = 1;
  while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

// Writes as much of `bytes` to the non-blocking socket as it takes and drops
// that from the front; false when the peer is gone.
bool sendSome(int fd, std::string_view& bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  return true;
}

// One carried connection as the callbacks, its dial thread and the poll
// thread share it.
struct Link {
  std::mutex mu;
  // The carried socket while the poll thread keeps it open: the I/O thread
  // writes channel output to it, under mu, unless the socket is stalled.
  int sock = -1;
  // Channel output not written yet (held for a bigger write, or not taken
  // by the socket), from toSocketOff.
  std::string toSocket;
  std::size_t toSocketOff = 0;
  bool channelEof = false;
  bool channelClosed = false;
  bool stalled = false;   // the socket took less than offered: the poll thread writes the rest
  bool peerGone = false;  // a write to the socket failed
  bool ended = false;     // the poll thread has ended the connection: output is dropped
  // The channel, to hold its output from the callbacks; set before any
  // output can matter (remote: by the acceptor; local: by the dial thread).
  std::weak_ptr<ssh::Channel> handle;
  // The channel's output is held until the queue drains. Holds and releases
  // are both made under mu, so a release (which the I/O thread carries out
  // later) never undoes a hold made after it: no new output, hence no new
  // hold, can arrive before the release has been carried out.
  bool outputHeld = false;
  bool holdWanted = false;  // the queue filled before the handle was known
  // The one-slot answer of the dial thread.
  bool dialDone = false;
  bool abandoned = false;  // nobody waits any more: the dial thread closes what it gets
  std::shared_ptr<ssh::Channel> channel;  // local forward
  Fd socket;                              // remote forward
  std::string dialError;

  std::atomic<bool> awaitingDrain{false};

  std::size_t queuedLocked(const std::lock_guard<std::mutex>&) const { return toSocket.size() - toSocketOff; }
  // After output was queued: true when the channel's output has to be held
  // now. Requires mu held.
  bool holdDueLocked(const std::lock_guard<std::mutex>& lock) {
    if (outputHeld || queuedLocked(lock) < kQueueHighWater) return false;
    outputHeld = true;
    return true;
  }
  // After the socket took some: true when held output may come again.
  // Requires mu held.
  bool resumeDueLocked(const std::lock_guard<std::mutex>& lock) {
    if (!outputHeld || queuedLocked(lock) > kQueueLowWater) return false;
    outputHeld = false;
    holdWanted = false;
    return true;
  }
  // Writes what is queued to the socket, as much as it takes; false when the
  // peer is gone. Requires mu held.
  bool flushLocked(const std::lock_guard<std::mutex>& lock) {
    if (sock < 0 || queuedLocked(lock) == 0) return true;
    std::string_view rest(toSocket.data() + toSocketOff, queuedLocked(lock));
    bool ok = sendSome(sock, rest);
    toSocketOff = toSocket.size() - rest.size();
    if (rest.empty()) {
      toSocket.clear();
      toSocketOff = 0;
    }
    return ok;
  }
  // Offers what is queued to the socket unless the poll thread already
  // waits to write it; true when the poll thread has to be told (the socket
  // is full, or the peer is gone). Requires mu held.
  bool pushLocked(const std::lock_guard<std::mutex>& lock) {
    if (sock < 0 || stalled || queuedLocked(lock) == 0) return false;
    if (!flushLocked(lock)) {
      peerGone = true;
      return true;
    }
    stalled = queuedLocked(lock) != 0;
    return stalled;
  }
};

struct Incoming {
  std::uint64_t id;
  std::shared_ptr<ssh::Channel> channel;
  std::shared_ptr<Link> link;
};

// How everyone else reaches the poll thread. Outlives the forward while a
// channel still holds callbacks that point here.
struct Mailbox {
  Fd wake;     // eventfd; edge-triggered in the poll thread's epoll set, never read
  Fd stopped;  // eventfd; written once by stop() and never drained
  std::mutex mu;
  std::vector<std::uint64_t> dirty;  // connections with news for the poll thread
  std::vector<Incoming> incoming;    // remote forward: channels the server opened
  bool closed = false;               // stopping: channels from the server are refused
  std::uint64_t nextId = 1;

  // Traffic counters behind Forward::stats(); written by the poll thread and
  // the channel callbacks, read from any thread.
  std::atomic<std::int64_t> connections{0};
  std::atomic<std::uint64_t> bytesOut{0};
  std::atomic<std::uint64_t> bytesIn{0};
  std::atomic<std::int64_t> held{0};
  std::atomic<std::uint64_t> holds{0};
  std::atomic<std::uint64_t> queuedPeak{0};

  void noteQueued(std::size_t n) {
    std::uint64_t peak = queuedPeak.load(std::memory_order_relaxed);
    while (n > peak && !queuedPeak.compare_exchange_weak(peak, n, std::memory_order_relaxed)) {
    }
  }
  void noteHeld() {
    held.fetch_add(1, std::memory_order_relaxed);
    holds.fetch_add(1, std::memory_order_relaxed);
  }
  void noteResumed() { held.fetch_sub(1, std::memory_order_relaxed); }

  static Result<std::shared_ptr<Mailbox>> create() {
    auto mb = std::make_shared<Mailbox>();
    mb->wake = Fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    mb->stopped = Fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!mb->wake.valid() || !mb->stopped.valid()) return Error{"eventfd: " + systemErrorTextLower(errno)};
    return mb;
  }

  std::uint64_t newId() {
    std::lock_guard<std::mutex> lock(mu);
    return nextId++;
  }

  // Tells the poll thread that connection `id` has news. Any thread.
  void notify(std::uint64_t id) {
    bool first = false;
    {
      std::lock_guard<std::mutex> lock(mu);
      first = dirty.empty() && incoming.empty();
      dirty.push_back(id);
    }
    if (first) signalFd(wake.get());
  }

  // Hands a channel from the server to the poll thread; false once stopping.
  bool admit(Incoming in) {
    bool first = false;
    {
      std::lock_guard<std::mutex> lock(mu);
      if (closed) return false;
      first = dirty.empty() && incoming.empty();
      incoming.push_back(std::move(in));
    }
    if (first) signalFd(wake.get());
    return true;
  }
};

// The channel's callbacks for one carried connection: they write to the
// socket or queue, and wake the poll thread; they never block.
ssh::ChannelCallbacks linkCallbacks(const std::shared_ptr<Link>& link, const std::shared_ptr<Mailbox>& mb,
                                    std::uint64_t id) {
  ssh::ChannelCallbacks cb;
  cb.maxChunk = 0;  // whole packets: they are gathered for the socket anyway
  cb.receiveWindow = kReceiveWindow;
  cb.onData = [link, mb, id](std::string_view bytes, bool) {
    bool wake = false;
    std::shared_ptr<ssh::Channel> hold;
    {
      std::lock_guard<std::mutex> lock(link->mu);
      if (link->ended || link->peerGone) return;
      const bool wasEmpty = link->queuedLocked(lock) == 0;
      if (link->toSocketOff > 0 && link->toSocketOff >= link->toSocket.size() / 2) {
        link->toSocket.erase(0, link->toSocketOff);
        link->toSocketOff = 0;
      }
      link->toSocket.append(bytes);
      mb->bytesIn.fetch_add(bytes.size(), std::memory_order_relaxed);
      mb->noteQueued(link->queuedLocked(lock));
      if (link->sock < 0) {
        wake = wasEmpty;  // the poll thread writes it once the dial is done
      } else if (link->queuedLocked(lock) >= kSendBatch) {
        wake = link->pushLocked(lock);
      }  // else held for onIdle: one write for many packets
      if (link->holdDueLocked(lock)) {
        // Takes effect after this arrival: the next ones wait in the window.
        hold = link->handle.lock();
        if (hold) {
          hold->holdOutput();
        } else {
          link->holdWanted = true;
        }
        mb->noteHeld();
      }
    }
    if (wake) mb->notify(id);
  };
  cb.onIdle = [link, mb, id] {
    bool wake = false;
    std::shared_ptr<ssh::Channel> channel;
    {
      std::lock_guard<std::mutex> lock(link->mu);
      if (link->ended || link->peerGone) return;
      wake = link->pushLocked(lock);
      if (link->resumeDueLocked(lock)) {
        mb->noteResumed();
        channel = link->handle.lock();
        if (channel) channel->releaseOutput();
      }
    }
    if (wake) mb->notify(id);
  };
  cb.onEof = [link, mb, id] {
    {
      std::lock_guard<std::mutex> lock(link->mu);
      link->channelEof = true;
    }
    mb->notify(id);
  };
  cb.onClose = [link, mb, id](int) {
    {
      std::lock_guard<std::mutex> lock(link->mu);
      link->channelClosed = true;
    }
    mb->notify(id);
  };
  cb.onDrain = [link, mb, id] {
    if (link->awaitingDrain.exchange(false)) mb->notify(id);
  };
  return cb;
}

// A carried connection as the poll thread sees it.
struct Carried {
  std::shared_ptr<Link> link;
  Fd sock;
  std::shared_ptr<ssh::Channel> channel;
  bool dialing = true;
  Clock::time_point dialDeadline;  // local forward: the channel must be open by then
  std::thread dialer;

  bool outQueued = false;    // the link holds channel output the socket did not take
  bool sockEof = false;      // the local peer ended its stream; EOF sent on the channel
  bool sockShut = false;     // the channel's EOF passed on: the socket's writing side is shut
  bool channelEof = false;   // copies of the link's flags
  bool channelClosed = false;
  bool channelGone = false;  // a write failed: the channel is closing
  bool paused = false;       // not reading the socket until the channel's queue drains
  bool hangup = false;       // the socket reported a hang-up
  bool readable = false;     // the socket reported input not read yet
  bool watched = false;      // the socket is in the poll thread's epoll set
  std::uint32_t events = 0;  // with these events

  bool wantRead() const { return !sockEof && !channelClosed && !channelGone && !paused; }
  bool wantWrite() const { return outQueued; }
};

// A dial thread whose connection has already ended; joined once it answers.
struct Orphan {
  std::shared_ptr<Link> link;
  std::thread dialer;
};

}  // namespace

struct Forward::Impl {
  Impl(ssh::Connection& c, bool isLocal, std::shared_ptr<Mailbox> m)
      : conn(c), local(isLocal), mb(std::move(m)), buf(kReadChunk) {}

  ssh::Connection& conn;
  const bool local;
  std::string targetHost;
  int targetPort = 0;
  std::string target;  // targetHost:targetPort
  Fd listener;         // local forward
  int serverPort = 0;  // remote forward: the port the server listens on
  std::string addr;    // what localAddr() answers
  std::shared_ptr<Mailbox> mb;
  std::thread poller;
  std::once_flag once;

  Fd epoll;  // the poll thread's: the mailbox, the listener and every carried socket

  // Poll thread only (then the destructor, after joining it).
  std::map<std::uint64_t, Carried> carried;
  std::map<std::uint64_t, Orphan> orphans;
  std::size_t dialingCount = 0;  // carried connections still dialing
  bool acceptFailed = false;
  std::vector<char> buf;

  // Epoll tags of the fixed descriptors; connections use their ids (from 1).
  static constexpr std::uint64_t kStopTag = ~std::uint64_t{0};
  static constexpr std::uint64_t kWakeTag = kStopTag - 1;
  static constexpr std::uint64_t kListenTag = kStopTag - 2;

  // Creates the epoll set with the mailbox and, for a local forward, the listener.
  Status initEpoll();
  void serve();
  // Brings the connection's epoll registration in line with what it waits for.
  void watch(std::uint64_t id, Carried& c);
  // Closes the connection's socket, out of the epoll set first.
  void closeSocket(Carried& c);
  void stopDialing(Carried& c);
  void acceptAll();
  // Start the connection's dial thread; false (and logged) when no thread
  // can be had, and the connection ends.
  bool startLocalDial(std::uint64_t id, Carried& c, const std::string& originHost, int originPort);
  bool startRemoteDial(std::uint64_t id, Carried& c);
  bool startDialer(Carried& c, std::function<void()> body);
  // Takes a finished dial's answer; false when the connection ends with it.
  bool completeDial(std::uint64_t id, Carried& c);
  // Moves bytes both ways; false once the connection has ended.
  bool pump(Carried& c);
  void discardInput(Carried& c);
  void endConnection(std::uint64_t id, Carried& c);
  void abandonDial(std::uint64_t id, Carried& c);
  void stopAll();
  const char* loopName() const { return local ? "serveLocal" : "serveRemote"; }
};

bool Forward::Impl::startDialer(Carried& c, std::function<void()> body) {
  try {
    c.dialer = std::thread(std::move(body));
    return true;
  } catch (const std::system_error& e) {
    logLine(kLogTag, std::string(local ? "handleLocal" : "handleRemote") + ": dial " + target + ": " + e.what());
    return false;
  }
}

bool Forward::Impl::startLocalDial(std::uint64_t id, Carried& c, const std::string& originHost, int originPort) {
  c.dialDeadline = Clock::now() + kDialTimeout;
  return startDialer(c, [open = conn.directTcpipOpener(), link = c.link, mb = mb, id, host = targetHost,
                          port = targetPort, originHost, originPort] {
    auto r = open(host, port, originHost, originPort, linkCallbacks(link, mb, id));
    std::shared_ptr<ssh::Channel> late;
    {
      std::lock_guard<std::mutex> lock(link->mu);
      link->dialDone = true;
      if (!r.ok()) {
        link->dialError = r.error();
      } else if (link->abandoned) {
        late = std::move(r).value();
      } else {
        link->channel = std::move(r).value();
        link->handle = link->channel;
        // Output may have filled the queue before the handle was known.
        if (link->holdWanted) {
          link->holdWanted = false;
          link->channel->holdOutput();
        }
      }
    }
    if (late) late->close();  // timed out or stopped meanwhile
    mb->notify(id);
  });
}

bool Forward::Impl::startRemoteDial(std::uint64_t id, Carried& c) {
  return startDialer(c, [link = c.link, mb = mb, id, target = target] {
    auto r = connectTo(target, Clock::now() + kConnectTimeout, mb->stopped.get());
    {
      std::lock_guard<std::mutex> lock(link->mu);
      link->dialDone = true;
      if (!r.ok()) {
        link->dialError = r.error();
      } else if (!link->abandoned) {
        link->socket = std::move(r).value();
      }  // else the socket closes here
    }
    mb->notify(id);
  });
}

bool Forward::Impl::completeDial(std::uint64_t, Carried& c) {
  std::string error;
  {
    std::lock_guard<std::mutex> lock(c.link->mu);
    if (!c.link->dialDone) return true;
    if (local && c.link->channel) c.channel = std::move(c.link->channel);
    if (!local && c.link->socket.valid()) {
      c.sock = std::move(c.link->socket);
      c.link->sock = c.sock.get();
    }
    error = c.link->dialError;
  }
  c.dialer.join();  // it has answered; only its return is left
  stopDialing(c);
  if (!error.empty()) {
    logLine(kLogTag, std::string(local ? "handleLocal" : "handleRemote") + ": dial " + target + ": " + error);
    return false;
  }
  if (local) setNoDelay(c.sock.get());
  c.readable = true;  // input may have arrived while the channel opened
  return pump(c);
}

bool Forward::Impl::pump(Carried& c) {
  Link& link = *c.link;
  if (!c.sock.valid()) {
    // Both directions have ended; the channel may still be sending what we
    // queued, and it ends with the server's close.
    std::lock_guard<std::mutex> lock(link.mu);
    return !link.channelClosed;
  }
  // Channel to socket: what the I/O thread could not write at once.
  bool flushed = false;
  {
    std::lock_guard<std::mutex> lock(link.mu);
    if (link.peerGone) return false;
    if (!link.flushLocked(lock)) return false;  // the local peer is gone
    // The socket has taken the queue down: the held output comes again.
    if (link.resumeDueLocked(lock)) {
      mb->noteResumed();
      if (c.channel) c.channel->releaseOutput();
    }
    flushed = link.queuedLocked(lock) == 0;
    link.stalled = !flushed;
    // Read with the data: nothing arrives after the end of the stream.
    c.channelEof = link.channelEof;
    c.channelClosed = link.channelClosed;
  }
  c.outQueued = !flushed;
  // Closed without an end of stream: the connection was lost, and the rest
  // of the data with it.
  if (c.channelClosed && !c.channelEof) return false;

  if (c.channelEof && flushed && !c.sockShut) {
    (void)::shutdown(c.sock.get(), SHUT_WR);
    c.sockShut = true;
  }

  // Socket to channel, when epoll has reported the socket readable or the
  // channel's queue may have drained: a read that finds nothing costs a call
  // on every wake (a one-way stream wakes us once per packet it carries).
  if (!c.sockEof && !c.channelClosed && !c.channelGone && (c.readable || c.paused)) {
    c.paused = false;
    c.readable = false;  // a socket with more to read is reported again
    std::size_t slice = 0;
    while (slice < kReadSlice) {
      if (c.channel->queuedBytes() >= kChannelHighWater) {
        // Set before the second look, so a drain in between still wakes us.
        link.awaitingDrain = true;
        if (c.channel->queuedBytes() >= kChannelHighWater) {
          c.paused = true;
          break;
        }
        link.awaitingDrain = false;
      }
      ssize_t n = ::recv(c.sock.get(), buf.data(), buf.size(), 0);
      if (n > 0) {
        if (!c.channel->write(std::string(buf.data(), static_cast<std::size_t>(n))).ok()) {
          // Closing under us: its close callback follows; deliver what came.
          c.channelGone = true;
          break;
        }
        slice += static_cast<std::size_t>(n);
        mb->bytesOut.fetch_add(static_cast<std::size_t>(n), std::memory_order_relaxed);
        continue;
      }
      if (n == 0) {
        c.sockEof = true;
        (void)c.channel->sendEof();
        break;
      }
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      return false;
    }
  }

  // The connection ends when the channel is gone and its data delivered.
  if (c.channelClosed && flushed) {
    discardInput(c);
    return false;
  }
  // Both directions have ended: the socket is done. The channel is left to
  // the server's close, since closing it here would drop what it still has
  // queued for the server.
  if (c.sockEof && c.sockShut) closeSocket(c);
  return true;
}

void Forward::Impl::discardInput(Carried& c) {
  // Closing a socket with unread input resets it, and the reset can destroy
  // answer bytes not yet delivered. Input that can no longer be carried is
  // read and dropped first (a peer that keeps sending gets the reset).
  for (std::size_t total = 0; !c.sockEof && total < kReadSlice;) {
    ssize_t n = ::recv(c.sock.get(), buf.data(), buf.size(), 0);
    if (n > 0) {
      total += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
}

void Forward::Impl::endConnection(std::uint64_t id, Carried& c) {
  if (c.dialing) {
    abandonDial(id, c);
  } else if (c.dialer.joinable()) {
    c.dialer.join();
  }
  {
    std::lock_guard<std::mutex> lock(c.link->mu);
    c.link->ended = true;
    if (c.link->outputHeld) {
      c.link->outputHeld = false;
      mb->noteResumed();
    }
    c.link->toSocket.clear();
    c.link->toSocketOff = 0;
  }
  closeSocket(c);
  if (c.channel) c.channel->close();
  c.channel.reset();
}

void Forward::Impl::abandonDial(std::uint64_t id, Carried& c) {
  bool done = false;
  {
    std::lock_guard<std::mutex> lock(c.link->mu);
    c.link->abandoned = true;
    done = c.link->dialDone;
    // An answer that is already here is closed with the connection.
    if (c.link->channel) c.channel = std::move(c.link->channel);
    c.link->socket.reset();
  }
  stopDialing(c);
  if (done) {
    c.dialer.join();
  } else {
    orphans.emplace(id, Orphan{c.link, std::move(c.dialer)});
  }
}

void Forward::Impl::acceptAll() {
  for (;;) {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    int fd = ::accept4(listener.get(), reinterpret_cast<sockaddr*>(&ss), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      int err = errno;
      if (err == EAGAIN || err == EWOULDBLOCK) return;
      // Network errors of the new connection only: the listener is fine.
      if (err == EINTR || err == ECONNABORTED || err == EPROTO || err == ENETDOWN || err == ENOPROTOOPT ||
          err == EHOSTDOWN || err == ENONET || err == EHOSTUNREACH || err == EOPNOTSUPP || err == ENETUNREACH)
        continue;
      logLine(kLogTag, std::string(loopName()) + ": accept error: " + systemErrorTextLower(err));
      acceptFailed = true;
      return;
    }
    auto [originHost, originPort] = numericAddress(reinterpret_cast<sockaddr*>(&ss), len);
    std::uint64_t id = mb->newId();
    Carried c;
    c.link = std::make_shared<Link>();
    c.sock = Fd(fd);
    c.link->sock = fd;  // no callback runs before the dial starts
    if (startLocalDial(id, c, originHost, originPort)) {
      carried.emplace(id, std::move(c));
      ++dialingCount;
    }
  }
}

void Forward::Impl::stopAll() {
  std::vector<Incoming> refused;
  {
    std::lock_guard<std::mutex> lock(mb->mu);
    mb->closed = true;
    refused.swap(mb->incoming);
  }
  for (auto& in : refused) in.channel->close();
  for (auto& [id, c] : carried) endConnection(id, c);
  carried.clear();
  mb->connections.store(0, std::memory_order_relaxed);
}

Status Forward::Impl::initEpoll() {
  epoll = Fd(::epoll_create1(EPOLL_CLOEXEC));
  if (!epoll.valid()) return Error{"epoll: " + systemErrorTextLower(errno)};
  auto add = [&](int fd, std::uint64_t tag, std::uint32_t events = EPOLLIN) -> Status {
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = tag;
    if (::epoll_ctl(epoll.get(), EPOLL_CTL_ADD, fd, &ev) != 0) return Error{"epoll: " + systemErrorTextLower(errno)};
    return {};
  };
  if (auto st = add(mb->stopped.get(), kStopTag); !st.ok()) return st;
  // Edge-triggered: every write to the wake counter reports once, so it is
  // never read back (one call less per wake; it cannot fill up in practice).
  if (auto st = add(mb->wake.get(), kWakeTag, EPOLLIN | EPOLLET); !st.ok()) return st;
  if (local) return add(listener.get(), kListenTag);
  return {};
}

void Forward::Impl::watch(std::uint64_t id, Carried& c) {
  std::uint32_t want = 0;
  bool on = false;
  if (!c.dialing && c.sock.valid()) {
    want = (c.wantRead() ? EPOLLIN : 0u) | (c.wantWrite() ? EPOLLOUT : 0u);
    // After a hang-up epoll reports it at once: watch the socket only while
    // there is something to do with it (a wake brings the next change).
    on = want != 0 || !c.hangup;
  }
  if (!on) {
    if (c.watched) (void)::epoll_ctl(epoll.get(), EPOLL_CTL_DEL, c.sock.get(), nullptr);
    c.watched = false;
    return;
  }
  if (c.watched && want == c.events) return;
  epoll_event ev{};
  ev.events = want;
  ev.data.u64 = id;
  if (::epoll_ctl(epoll.get(), c.watched ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, c.sock.get(), &ev) != 0) {
    // Cannot happen with a valid socket; the connection then waits for its
    // channel's news only.
    logLine(kLogTag, std::string(loopName()) + ": epoll: " + systemErrorTextLower(errno));
    return;
  }
  c.watched = true;
  c.events = want;
}

void Forward::Impl::closeSocket(Carried& c) {
  if (c.watched && c.sock.valid()) (void)::epoll_ctl(epoll.get(), EPOLL_CTL_DEL, c.sock.get(), nullptr);
  c.watched = false;
  if (c.sock.valid()) {
    // The I/O thread writes to the socket only under the link's lock.
    std::lock_guard<std::mutex> lock(c.link->mu);
    c.link->sock = -1;
  }
  c.sock.reset();
}

void Forward::Impl::stopDialing(Carried& c) {
  if (!c.dialing) return;
  c.dialing = false;
  --dialingCount;
}

void Forward::Impl::serve() {
  constexpr int kMaxEvents = 256;
  epoll_event events[kMaxEvents];
  std::vector<std::uint64_t> work;
  std::vector<std::uint64_t> dirty;
  std::vector<Incoming> incoming;
  for (;;) {
    int timeout = -1;
    if (local && dialingCount > 0) {
      std::optional<Clock::time_point> deadline;
      for (auto& [id, c] : carried)
        if (c.dialing && (!deadline || c.dialDeadline < *deadline)) deadline = c.dialDeadline;
      if (deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
        timeout = static_cast<int>(std::max<long long>(0, left + 1));
      }
    }
    int n = ::epoll_wait(epoll.get(), events, kMaxEvents, timeout);
    if (n < 0 && errno != EINTR) {
      // Cannot happen with a valid epoll set; end as an accept failure would.
      logLine(kLogTag, std::string(loopName()) + ": accept error: " + systemErrorTextLower(errno));
      stopAll();
      return;
    }
    bool woken = false;
    bool acceptable = false;
    work.clear();
    for (int i = 0; i < n; ++i) {
      std::uint64_t tag = events[i].data.u64;
      if (tag == kStopTag) {
        logLine(kLogTag, std::string(loopName()) + ": stopped");
        stopAll();
        return;
      }
      if (tag == kWakeTag) {
        woken = true;
      } else if (tag == kListenTag) {
        acceptable = true;
      } else {
        work.push_back(tag);
      }
    }

    dirty.clear();
    incoming.clear();
    if (woken) {
      std::lock_guard<std::mutex> lock(mb->mu);
      dirty.swap(mb->dirty);
      incoming.swap(mb->incoming);
    }
    for (auto& in : incoming) {
      Carried c;
      c.link = std::move(in.link);
      c.channel = std::move(in.channel);
      if (startRemoteDial(in.id, c)) {
        carried.emplace(in.id, std::move(c));
        ++dialingCount;
      } else {
        c.channel->close();
      }
    }

    // Socket events first: an error ends the connection, a hang-up is noted.
    for (int i = 0; i < n; ++i) {
      std::uint64_t id = events[i].data.u64;
      if (id == kStopTag || id == kWakeTag || id == kListenTag) continue;
      auto it = carried.find(id);
      if (it == carried.end()) continue;
      if (events[i].events & EPOLLERR) {
        endConnection(it->first, it->second);
        carried.erase(it);
        continue;
      }
      if (events[i].events & EPOLLHUP) it->second.hangup = true;
      if (events[i].events & (EPOLLIN | EPOLLHUP)) it->second.readable = true;
    }

    // Each connection with news or socket events gets one pass.
    work.insert(work.end(), dirty.begin(), dirty.end());
    std::sort(work.begin(), work.end());
    work.erase(std::unique(work.begin(), work.end()), work.end());
    for (std::uint64_t id : work) {
      if (auto o = orphans.find(id); o != orphans.end()) {
        bool done = false;
        {
          std::lock_guard<std::mutex> lock(o->second.link->mu);
          done = o->second.link->dialDone;
        }
        if (done) {
          o->second.dialer.join();
          orphans.erase(o);
        }
        continue;
      }
      auto it = carried.find(id);
      if (it == carried.end()) continue;
      Carried& c = it->second;
      bool alive = c.dialing ? completeDial(id, c) : pump(c);
      if (!alive) {
        endConnection(id, c);
        carried.erase(it);
      } else {
        watch(id, c);
      }
    }

    // Channels that did not open in time.
    if (local && dialingCount > 0) {
      auto now = Clock::now();
      for (auto it = carried.begin(); it != carried.end();) {
        Carried& c = it->second;
        if (!c.dialing || now < c.dialDeadline) {
          ++it;
          continue;
        }
        bool answered = false;
        {
          std::lock_guard<std::mutex> lock(c.link->mu);
          answered = c.link->dialDone;
        }
        if (answered) {  // its wake is on the way; take it now
          if (!completeDial(it->first, c)) {
            endConnection(it->first, c);
            it = carried.erase(it);
          } else {
            watch(it->first, c);
            ++it;
          }
          continue;
        }
        logLine(kLogTag, "handleLocal: dial timeout to " + target);
        endConnection(it->first, c);
        it = carried.erase(it);
      }
    }

    if (acceptable && !acceptFailed) {
      acceptAll();
      if (acceptFailed) (void)::epoll_ctl(epoll.get(), EPOLL_CTL_DEL, listener.get(), nullptr);
    }
    mb->connections.store(static_cast<std::int64_t>(carried.size()), std::memory_order_relaxed);
  }
}

Forward::Forward(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Forward::~Forward() {
  stopOnce(*impl_);
  if (impl_->orphans.empty()) return;
  // Channels still opening answer when the server does, or when the
  // connection closes; their threads are joined off the caller's path, so a
  // stop never waits for a slow server. They hold nothing of this forward.
  std::thread([orphans = std::move(impl_->orphans)]() mutable {
    for (auto& [id, o] : orphans) o.dialer.join();
  }).detach();
}

Result<std::unique_ptr<Forward>> Forward::startLocal(ssh::Connection& conn, const std::string& localHost,
                                                     int64_t localPort, const std::string& remoteHost, int64_t remotePort) {
  const std::string bindAddr = joinHostPort(localHost, localPort);
  auto mb = Mailbox::create();
  if (!mb) return wrapError("local forward: bind " + bindAddr, mb.error());
  auto listener = listenOn(bindAddr);
  if (!listener) return wrapError("local forward: bind " + bindAddr, listener.error());

  auto impl = std::make_unique<Impl>(conn, true, std::move(mb).value());
  impl->targetHost = remoteHost;
  impl->targetPort = remotePort;
  impl->target = joinHostPort(remoteHost, remotePort);
  impl->listener = std::move(listener).value();
  impl->addr = boundAddress(impl->listener.get());
  if (auto st = impl->initEpoll(); !st.ok()) return wrapError("local forward: bind " + bindAddr, st.error());
  logLine(kLogTag, "local forward listening " + bindAddr + " → " + impl->target);
  Impl* raw = impl.get();
  impl->poller = std::thread([raw] { raw->serve(); });
  return std::unique_ptr<Forward>(new Forward(std::move(impl)));
}

Result<std::unique_ptr<Forward>> Forward::startRemote(ssh::Connection& conn, int64_t remotePort,
                                                      const std::string& localHost, int64_t localPort) {
  const std::string port = std::to_string(remotePort);
  if (remotePort < 0 || remotePort > 65535) return Error{"remote forward: invalid port " + port};
  auto mb = Mailbox::create();
  if (!mb) return wrapError("remote forward", mb.error());
  std::shared_ptr<Mailbox> box = std::move(mb).value();
  auto impl = std::make_unique<Impl>(conn, false, box);
  if (auto st = impl->initEpoll(); !st.ok()) return wrapError("remote forward", st.error());

  logLine(kLogTag, "requesting remote forward port " + port + " on server");
  ssh::ForwardAcceptor acceptor = [box](std::shared_ptr<ssh::Channel> channel,
                                        const ssh::ForwardedConnection&) -> ssh::ChannelCallbacks {
    auto link = std::make_shared<Link>();
    link->handle = channel;  // no callback runs before the acceptor returns
    std::uint64_t id = box->newId();
    auto callbacks = linkCallbacks(link, box, id);
    if (!box->admit(Incoming{id, channel, link})) {
      channel->close();
      return {};
    }
    return callbacks;
  };

  // The one-slot answer of the listen thread.
  struct Slot {
    std::mutex mu;
    std::condition_variable cv;
    std::optional<Result<int>> result;
  };
  auto slot = std::make_shared<Slot>();
  std::thread listen([&conn, slot, remotePort, acceptor = std::move(acceptor)]() mutable {
    auto r = conn.listenForward(kRemoteListenHost, static_cast<int>(remotePort), std::move(acceptor));
    std::lock_guard<std::mutex> lock(slot->mu);
    slot->result = std::move(r);
    slot->cv.notify_all();
  });
  bool answered = false;
  {
    std::unique_lock<std::mutex> lock(slot->mu);
    answered = slot->cv.wait_for(lock, kRemoteBindTimeout, [&] { return slot->result.has_value(); });
  }
  // The listen thread uses the connection, which may be gone once we return:
  // it is joined even after a time-out. The connection gives up a request by
  // its own limit of the same length, so this wait is short.
  listen.join();
  Result<int> bound = std::move(*slot->result);
  if (!answered) {
    {
      std::lock_guard<std::mutex> lock(box->mu);
      box->closed = true;
    }
    // A late success must not leave the port forwarded on the server.
    if (bound.ok()) (void)conn.cancelForward(kRemoteListenHost, bound.value());
    return Error{"remote forward: timed out binding port " + port + " on server"};
  }
  if (!bound.ok()) return wrapError("remote forward: server rejected port " + port, bound.error());

  impl->serverPort = bound.value();
  impl->targetHost = localHost;
  impl->targetPort = localPort;
  impl->target = joinHostPort(localHost, localPort);
  impl->addr = joinHostPort(kRemoteListenHost, impl->serverPort);
  logLine(kLogTag, "remote forward bound on server port " + std::to_string(impl->serverPort));
  Impl* raw = impl.get();
  impl->poller = std::thread([raw] { raw->serve(); });
  return std::unique_ptr<Forward>(new Forward(std::move(impl)));
}

void Forward::stop() {
  logLine(kLogTag, "Stop called");
  stopOnce(*impl_);
  logLine(kLogTag, "Stop returned");
}

void Forward::stopOnce(Impl& impl) {
  std::call_once(impl.once, [&s = impl] {
    {
      std::lock_guard<std::mutex> lock(s.mb->mu);
      s.mb->closed = true;
    }
    signalFd(s.mb->stopped.get());
    if (s.poller.joinable()) s.poller.join();  // it closes every carried connection on its way out
    if (s.local) {
      s.listener.reset();
    } else {
      (void)s.conn.cancelForward(kRemoteListenHost, s.serverPort);
    }
  });
}

std::string Forward::localAddr() const { return impl_->addr; }

Forward::Stats Forward::stats() const {
  const Mailbox& mb = *impl_->mb;
  return Stats{mb.connections.load(std::memory_order_relaxed), mb.bytesOut.load(std::memory_order_relaxed),
               mb.bytesIn.load(std::memory_order_relaxed),    mb.held.load(std::memory_order_relaxed),
               mb.holds.load(std::memory_order_relaxed),      mb.queuedPeak.load(std::memory_order_relaxed)};
}

}  // namespace kelvor::forward
