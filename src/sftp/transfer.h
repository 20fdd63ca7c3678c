// Pipelined reads and writes on an open remote handle. Internal to the session.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "common/result.h"
#include "sftp/cancel.h"
#include "sftp/client.h"

namespace kelvor::sftp::detail {

// Request packets queued for one write to the transport: a batch goes out once
// it holds this many bytes, or when the transfer is about to wait.
inline constexpr std::size_t kBatchBytes = 256 * 1024;

// Sizes the bytes a transfer keeps in flight, and the requests it cuts them
// into, to the link it runs over. Answers give the link's rate (the best of
// the recent measurements: a dip, the server busy for a moment, does not
// shrink it) and its round trip (the shortest seen). Two phases (for
// Style::ShortQueue):
// - start-up: twice the bandwidth-delay product, which doubles what is in
//   flight each round trip while that is what limits the rate, until the
//   rate stops growing (by kGrowth) for kFlatRounds measurements, or every
//   answer of a measurement took a quarter longer than the shortest round
//   trip while the rate stopped growing (a queue formed: the line is
//   full); after a full line, what is in flight drops to the floor until
//   the answers come without queue (at most kDrainRounds measurements);
// - steady: one bandwidth-delay product, plus the request being received
//   and kQueueAllowance of queue, with a kProbeGain probe every kProbeEvery
//   measurements in case the link has grown.
// So a long fat link is filled, while on a slow one (a rate-limited line)
// the standing queue ahead of a terminal's echo on the same connection stays
// a few milliseconds; there requests are also cut to kRequestTime of the
// line each, so that one reply on the wire does not hold the echo up.
// A download starts at kFirstFlight (or `initial`, if less). Bounded by
// [kPaceFloorBytes, cap]. On a link of under kShortRtt
// (loopback, a LAN) it stays at `initial`: there the server's processing,
// not the round trip, is what more requests would have to cover. Not
// thread-safe: one transfer thread's at a time.
class Pacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr double kStartupGain = 2.0;
  static constexpr double kGrowth = 1.25;
  static constexpr int kFlatRounds = 3;
  static constexpr int kDrainRounds = 3;
  static constexpr double kProbeGain = 1.1;
  static constexpr int kProbeEvery = 8;
  static constexpr std::chrono::milliseconds kQueueAllowance{2};
  static constexpr std::chrono::milliseconds kRequestTime{2};
  static constexpr std::size_t kPaceFloorBytes = 256 * 1024;
  static constexpr std::uint32_t kSmallestRequest = 32 * 1024;
  static constexpr std::chrono::milliseconds kShortRtt{1};
  // Before the first measurement (ShortQueue): what a slow line queues
  // ahead of a keystroke while the link is still unknown. Start-up doubles
  // it each round trip from there; under kShortRtt it goes to `initial`.
  static constexpr std::size_t kFirstFlight = 1024 * 1024;

  // How much beyond the link's bandwidth-delay product is kept in flight.
  enum class Style {
    // The two phases above: for what the server sends (downloads), which
    // queues on a slow line ahead of a terminal's echo.
    ShortQueue,
    // Always kMarginGain × the round trip plus kMarginTime, in whole
    // requests: for what the server takes (uploads). Its window, not the
    // line, is what limits them, and what it has not taken yet waits here,
    // where more in flight keeps its window in use while its adjusts travel.
    Margin,
  };
  static constexpr double kMarginGain = 1.5;
  static constexpr std::chrono::milliseconds kMarginTime{10};

  Pacer(std::size_t initial, std::size_t cap, Style style = Style::ShortQueue)
      : initial_(std::min(initial, cap)),
        target_(style == Style::ShortQueue ? std::min(initial_, kFirstFlight) : initial_),
        cap_(cap),
        style_(style) {}
  // A request of `bytes` sent at `sent` was answered at `now`.
  void answered(std::size_t bytes, Clock::time_point sent, Clock::time_point now);
  std::size_t target() const { return target_; }
  std::size_t cap() const { return cap_; }
  // The size of the next request, at most `full`: smaller only once the
  // link is known to be slow.
  std::uint32_t request(std::uint32_t full) const;
  // The most requests a transfer may need to keep `cap` in flight.
  std::size_t requestsFor(std::uint32_t full) const {
    const std::uint32_t smallest = std::max<std::uint32_t>(1, std::min(full, kSmallestRequest));
    return (cap_ + smallest - 1) / smallest;
  }
  // A new transfer begins: what was learnt of the link stays, the
  // measurement in progress starts afresh.
  void restart() {
    since_ = latest_ = sinceSent_ = latestSent_ = {};
    bytes_ = 0;
    spanRtt_ = Clock::duration::max();
  }
  Clock::duration minRtt() const { return minRtt_; }
  // The link's rate as measured (bytes per second; 0 before the first
  // measurement).
  double rate() const { return bestRate(); }
  // The same, with another cap.
  Pacer withCap(std::size_t cap) const;
  // Back to start-up: grow from what is in flight now until the rate stops.
  void regrow();

 private:
  double bestRate() const { return *std::max_element(rates_.begin(), rates_.end()); }

  std::size_t initial_;
  std::size_t target_;
  std::size_t cap_;
  Style style_;
  Clock::duration minRtt_ = Clock::duration::max();
  Clock::time_point since_{};                         // start of the current measurement
  Clock::time_point latest_{};                        // the latest answer it counts
  Clock::time_point sinceSent_{}, latestSent_{};      // when their requests went out
  std::size_t bytes_ = 0;                             // answered since then
  Clock::duration spanRtt_ = Clock::duration::max();  // the shortest round trip since then
  std::size_t last_ = 0;       // the size of the last request answered
  std::array<double, 8> rates_{};  // the last measurements, bytes per second
  std::size_t nextRate_ = 0;
  bool startup_ = true;
  bool draining_ = false;  // after a start-up that ended in a queue
  int drained_ = 0;        // measurements spent draining
  double fullRate_ = 0;  // start-up: the rate the last growth reached
  int flat_ = 0;         // start-up: measurements since it grew
  std::size_t round_ = 0;
};

// One pacer for the channels of one transfer, which share the link: the
// answers of all of them teach it, and each channel at work keeps its share
// of the target in flight (at least one request). Thread-safe.
class SharedPacer {
 public:
  // `learnt` is what one channel knows of the link; `channels` of them may
  // keep up to `channels` × its cap in flight, and grow towards that anew.
  SharedPacer(const Pacer& learnt, std::size_t channels);
  void answered(std::size_t bytes, Pacer::Clock::time_point sent, Pacer::Clock::time_point now);
  // A channel begins its work, or has ended it: the target is shared among
  // those at work. Equal shares, as each channel has a window of its own at
  // the server.
  void join();
  void leave();
  // Whether a channel with `bytes` in flight may send one more request.
  bool admits(std::size_t bytes) const;
  // Channels have joined a transfer under way: grow anew, as at its start.
  void regrow();
  std::uint32_t request(std::uint32_t full) const;
  std::size_t requestsFor(std::uint32_t full) const;
  // What was learnt, for the next transfer.
  Pacer learnt() const;
  // Whether more channels are for this link: what one should keep in flight
  // has reached its cap; or the round trip is too short to be what limits
  // (the server's one process per channel is); or the link moves a full
  // request (kFastRequest) within kFastTime, so that what more channels
  // queue ahead of a terminal's echo is a few milliseconds. A slow line,
  // where one channel fills the line and more would only queue, keeps to
  // one.
  bool wantsMore() const;
  static constexpr std::size_t kFastRequest = 256 * 1024;
  static constexpr std::chrono::milliseconds kFastTime{5};
  // Blocks until wantsMore() (true) or over() (false).
  bool awaitMore();
  // The transfer has ended (done, failed or cancelled): awaitMore() returns
  // false from now on, and ended() true.
  void over();
  bool ended() const;

 private:
  bool wantsMoreLocked() const;
  mutable std::mutex mu_;
  std::condition_variable grown_;      // wantsMore() or over_ became true
  bool over_ = false;                  // under mu_
  Pacer pacer_;                        // under mu_
  std::size_t working_ = 0;            // channels at work; under mu_
  std::size_t cap_;                    // one channel's
};

// Reads the handle from offset 0 to end of file with up to `window` reads of
// `chunk` bytes in flight, sent in batches. `sink` gets the data in file
// order, one call per reply; its failure ends the read at once. `sizeHint` is
// where end of file is expected: the last read stops there and one more read
// at that offset, in flight with the others, finds out whether the file grew
// (reads beyond it then continue in the same way). Blocking; memory is at
// most window x chunk. A cancelled `cancel` ends it at once with
// kCancelledText; replies still in flight are dropped as they come.
// With a `pacer`, `window` is only the most requests in flight: the bytes in
// flight follow the pacer (which goes on learning, for the next transfer).
Status pipelinedRead(Client& client, const std::string& handle, uint64_t sizeHint, uint32_t chunk,
                     std::size_t window, const std::function<Status(std::string_view data)>& sink,
                     const CancelToken* cancel = nullptr, Pacer* pacer = nullptr);

// Fills dst with up to `max` bytes (fewer only at the end or for a source
// that has no more yet); 0 means the end.
using ChunkSource = std::function<Result<std::size_t>(char* dst, std::size_t max)>;

// Writes chunks from `source` at consecutive offsets with up to `window`
// writes of at most `chunk` bytes in flight; the source reads straight into
// the request packets, which go out in batches. `acked` runs once per write,
// in order, with its length, after the server confirmed it. The first failure
// (source, write or server) ends the copy at once. With `closeAtEnd` the
// handle is closed in every case: after a success the CLOSE goes out right
// behind the last write and its answer is waited for (its status is not the
// copy's); after a failure it is sent without waiting. Blocking. A
// cancelled `cancel` is a failure with kCancelledText. `pacer` as for
// pipelinedRead.
Status pipelinedWrite(Client& client, const std::string& handle, uint32_t chunk, std::size_t window,
                      const ChunkSource& source, const std::function<void(std::size_t n)>& acked,
                      bool closeAtEnd, const CancelToken* cancel = nullptr, Pacer* pacer = nullptr);

// The next piece of a transfer that runs over several channels: false when
// there is none left; else `offset` and `length` (at most `max`). Thread-safe
// where several channels share it.
using NextPiece = std::function<bool(uint64_t& offset, uint32_t& length, uint32_t max)>;

// Reads the pieces `next` hands out, each exactly (the file must not end
// before it), with requests in flight as pipelinedRead; `sink` gets every
// reply's data with its offset, in the order the requests went out. End of
// file inside a piece is the error "the file became shorter during the
// transfer". Blocking.
Status pipelinedReadPieces(Client& client, const std::string& handle, const NextPiece& next, uint32_t chunk,
                           std::size_t window, const std::function<Status(uint64_t offset, std::string_view data)>& sink,
                           const CancelToken* cancel, SharedPacer* pacer);

// Fills dst with the `length` bytes at `offset` of what is being sent.
using PieceSource = std::function<Status(uint64_t offset, char* dst, uint32_t length)>;

// Writes the pieces `next` hands out, as pipelinedWrite writes its chunks
// (CLOSE behind the last one, waited for; after a failure, sent without
// waiting). Blocking.
Status pipelinedWritePieces(Client& client, const std::string& handle, const NextPiece& next, uint32_t chunk,
                            std::size_t window, const PieceSource& source,
                            const std::function<void(std::size_t n)>& acked, const CancelToken* cancel, SharedPacer* pacer);

// Reports progress at every chunk boundary: one call per `chunk` bytes, in
// order, with the cumulative count and the total, and one more for a last
// partial chunk once the count reaches the total (or at finish()).
class ChunkProgress {
 public:
  ChunkProgress(const std::function<void(int64_t done, int64_t total)>& fn, int64_t total, int64_t chunk)
      : fn_(fn), total_(total), chunk_(chunk) {}
  // `n` more bytes have been copied.
  void add(int64_t n);
  // The copy has ended: reports a last partial chunk not yet reported.
  void finish();

 private:
  const std::function<void(int64_t, int64_t)>& fn_;
  int64_t total_;
  int64_t chunk_;
  int64_t count_ = 0;
  int64_t reported_ = 0;
};

}  // namespace kelvor::sftp::detail
