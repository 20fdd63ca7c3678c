// One large transfer over several SFTP channels of the same connection.
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <mutex>
#include <thread>

#include "common/paths.h"
#include "sftp/session.h"
#include "sftp/transfer.h"

namespace kelvor::sftp {
namespace {

// Hands out the file's pieces in order to whichever channel asks first.
class Pieces {
 public:
  explicit Pieces(uint64_t total) : total_(total) {}
  detail::NextPiece next() {
    return [this](uint64_t& offset, uint32_t& length, uint32_t max) {
      const uint64_t at = next_.fetch_add(kParallelPieceBytes);
      if (at >= total_) return false;
      offset = at;
      length = static_cast<uint32_t>(std::min<uint64_t>({kParallelPieceBytes, total_ - at, max}));
      return true;
    };
  }

 private:
  const uint64_t total_;
  std::atomic<uint64_t> next_{0};
};

// The first failure of the channels, which stops the others; a cancel by
// the caller stops them all and is the result.
class Outcome {
 public:
  explicit Outcome(const CancelToken* caller)
      : watching_(caller ? caller->onCancel([this] { stop_.cancel(); }) : CancelToken::Subscription{}),
        caller_(caller) {}
  const CancelToken* stop() const { return &stop_; }
  void failed(Status st) {
    {
      std::lock_guard<std::mutex> lk(mu_);
      if (first_) first_ = std::move(st);
    }
    stop_.cancel();
  }
  Status result() {
    if (caller_ && caller_->cancelled()) return Error{kCancelledText};
    std::lock_guard<std::mutex> lk(mu_);
    return first_;
  }

 private:
  CancelToken stop_;
  const CancelToken::Subscription watching_;
  const CancelToken* caller_;
  std::mutex mu_;
  Status first_;  // ok until a channel fails
};

// Runs work(i) for i in [0, n): the first here, the rest on threads of their own.
void runAll(std::size_t n, const std::function<void(std::size_t)>& work) {
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < n; i++) threads.emplace_back(work, i);
  work(0);
  for (auto& t : threads) t.join();
}

Result<std::string> openOn(Client& c, const std::string& path, uint32_t flags) {
  Result<Reply> r = c.call([&](uint32_t id) { return encodeOpen(id, path, flags, Attrs{}); });
  if (!r) return std::move(r).takeError();
  if (r.value().type == PacketType::Handle) return std::move(r.value().handle);
  if (r.value().type == PacketType::Status) return Error{statusText(r.value().status, r.value().message)};
  return Error{"malformed packet: unexpected reply type"};
}

// Opens the file on each client, side by side: the clients it opened on,
// with their handles.
std::vector<std::pair<Client*, std::string>> openAll(const std::vector<std::shared_ptr<Client>>& clients,
                                                     const std::string& path, uint32_t flags) {
  std::vector<std::future<Result<std::string>>> opening;
  for (const auto& c : clients) {
    opening.push_back(std::async(std::launch::async, [&c, &path, flags] { return openOn(*c, path, flags); }));
  }
  std::vector<std::pair<Client*, std::string>> open;
  for (std::size_t i = 0; i < clients.size(); i++) {
    if (Result<std::string> h = opening[i].get()) open.emplace_back(clients[i].get(), std::move(h).value());
  }
  return open;
}

}  // namespace

void SFTPSession::setParallel(std::size_t channels, int64_t threshold) {
  parallel_ = std::max<std::size_t>(channels, 1);
  parallelThreshold_ = threshold;
}

void SFTPSession::allowMoreChannels(ChannelOpener open) {
  std::vector<std::shared_ptr<Client>> previous;
  std::lock_guard<std::mutex> lk(helpersMu_);
  open_ = std::move(open);
  // Channels made by the opener before are let go: a transfer using them
  // holds its own references until it ends, later ones open theirs anew.
  previous.swap(helpers_);
}

std::size_t SFTPSession::channelsFor(int64_t size) const {
  if (size < parallelThreshold_.load() || size <= 0) return 1;
  {
    std::lock_guard<std::mutex> lk(helpersMu_);
    if (!open_) return 1;
  }
  // Once a transfer has learnt the link, more channels are for a link one
  // channel cannot fill; on a slower one they would only queue more.
  {
    std::lock_guard<std::mutex> lk(paceMu_);
    if (downPace_.minRtt() != detail::Pacer::Clock::duration::max() && downPace_.target() < downPace_.cap() / 2) return 1;
  }
  return parallel_.load();
}

std::vector<std::shared_ptr<Client>> SFTPSession::helpers(std::size_t n) {
  std::lock_guard<std::mutex> lk(helpersMu_);
  std::erase_if(helpers_, [](const std::shared_ptr<Client>& c) {
    if (!c->closed()) return false;
    c->close("session closed");
    return true;
  });
  // The missing ones open side by side: each costs two round trips.
  std::vector<std::future<std::shared_ptr<Client>>> opening;
  for (std::size_t i = helpers_.size(); i < n; i++) {
    opening.push_back(std::async(std::launch::async, [this]() -> std::shared_ptr<Client> {
      auto c = std::make_shared<Client>();
      Result<std::shared_ptr<ByteChannel>> ch = open_(c);
      if (!ch) return nullptr;
      if (!c->start(std::move(ch).value(), kHandshakeTimeout)) {
        c->close("failed to open SFTP session");
        return nullptr;
      }
      return c;
    }));
  }
  for (auto& f : opening) {
    if (auto c = f.get()) helpers_.push_back(std::move(c));
  }
  return {helpers_.begin(), helpers_.begin() + static_cast<std::ptrdiff_t>(std::min(n, helpers_.size()))};
}

Status SFTPSession::downloadParallel(const std::string& remotePath, const std::string& handle, uint64_t total, int fd,
                                     const std::string& localPath, const std::function<void(std::size_t)>& progress,
                                     const CancelToken* cancel, std::size_t n) {
  Pieces pieces(total);
  Outcome outcome(cancel);
  // The channels share the link, and so one pacer: together they start
  // from what one channel learnt, and do not burst past it.
  detail::SharedPacer pacer(pacerFor(false), n);
  auto read = [&](Client& client, const std::string& h) {
    Status st = detail::pipelinedReadPieces(
        client, h, pieces.next(), readSize_, readWindow_,
        [&](uint64_t offset, std::string_view data) -> Status {
          for (std::size_t done = 0; done < data.size();) {
            ssize_t w = ::pwrite(fd, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return Error{"write " + localPath + ": " + systemErrorText(errno)};
            done += static_cast<std::size_t>(w);
          }
          progress(data.size());
          return {};
        },
        outcome.stop(), &pacer);
    if (!st) outcome.failed(std::move(st));
  };
  // The helpers join once one channel is shown not to be enough. On a slow
  // line they never do: what the line queues ahead of a terminal's echo is
  // then one channel's, and start-up measures the link without several
  // channels' replies interleaved.
  // A failure or a cancel ends the transfer for the pacer too.
  const CancelToken::Subscription stopping = outcome.stop()->onCancel([&] { pacer.over(); });
  std::thread joining([&] {
    if (!pacer.awaitMore()) return;
    std::vector<std::shared_ptr<Client>> more = helpers(n - 1);
    if (pacer.ended()) return;
    std::vector<std::pair<Client*, std::string>> open = openAll(more, remotePath, open_flag::kRead);
    if (open.empty()) return;
    // From what one channel reached, towards what all of them can carry.
    pacer.regrow();
    runAll(open.size(), [&](std::size_t i) { read(*open[i].first, open[i].second); });
    for (auto& [c, h] : open) {
      (void)c->submit([&](uint32_t id) { return encodeClose(id, h); }, [](Result<Reply>) {});
    }
  });
  read(*client_, handle);
  pacer.over();
  joining.join();
  if (outcome.result()) learnt(false, pacer.learnt());
  // The session's own handle is closed by the caller.
  return outcome.result();
}

Status SFTPSession::uploadParallel(const std::string& partial, const std::string& handle, uint64_t total,
                                   const detail::PieceSource& source, const std::function<void(std::size_t)>& acked,
                                   const CancelToken* cancel, std::size_t n) {
  std::vector<Client*> clients{client_.get()};
  std::vector<std::string> handles{handle};
  const std::vector<std::shared_ptr<Client>> more = helpers(n - 1);  // held until the transfer ends
  for (auto& [c, h] : openAll(more, partial, open_flag::kWrite)) {
    clients.push_back(c);
    handles.push_back(std::move(h));
  }
  Pieces pieces(total);
  Outcome outcome(cancel);
  // One pacer for all channels, as for a download.
  detail::SharedPacer pacer(pacerFor(true), clients.size());
  // Each channel closes its own handle: after its last write (waited for,
  // so that the file is complete before the rename) or at once on failure.
  runAll(clients.size(), [&](std::size_t i) {
    Status st = detail::pipelinedWritePieces(*clients[i], handles[i], pieces.next(), writeSize_, writeWindow_, source,
                                             acked, outcome.stop(), &pacer);
    if (!st) outcome.failed(std::move(st));
  });
  Status result = outcome.result();
  if (result) learnt(true, pacer.learnt());
  return result;
}

}  // namespace kelvor::sftp
