#include "sftp/transfer.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace kelvor::sftp::detail {
namespace {

// One request of a transfer; filled by the reply callback under Shared::mu.
struct Slot {
  Slot(uint64_t o, uint32_t l) : offset(o), length(l) {}
  uint64_t offset;
  uint32_t length;
  bool done = false;
  bool eof = false;
  bool failed = false;
  bool isClose = false;  // pipelinedWrite's CLOSE behind the last write
  Pacer::Clock::time_point sent{};
  Pacer::Clock::time_point answered{};
  std::string data;
  std::string error;
};

// Outlives the transfer call: replies that arrive after an early return still
// have somewhere to land.
struct Shared {
  std::mutex mu;
  std::condition_variable cv;
  bool eofSeen = false;
  bool cancelled = false;         // the transfer's token was cancelled
  const void* awaited = nullptr;  // the slot the transfer thread sleeps on
};

// Wakes the transfer thread when its token is cancelled.
CancelToken::Subscription watch(const CancelToken* cancel, const std::shared_ptr<Shared>& sh) {
  if (!cancel) return {};
  return cancel->onCancel([sh] {
    std::lock_guard<std::mutex> lk(sh->mu);
    sh->cancelled = true;
    sh->cv.notify_all();
  });
}

using SlotPtr = std::shared_ptr<Slot>;

// Stores a reply in its slot and wakes the transfer thread.
void complete(const std::shared_ptr<Shared>& sh, const SlotPtr& slot, Result<Reply> r, bool expectData) {
  const auto now = Pacer::Clock::now();
  std::lock_guard<std::mutex> lk(sh->mu);
  slot->done = true;
  slot->answered = now;
  if (!r) {
    slot->failed = true;
    slot->error = r.error();
  } else {
    Reply& rep = r.value();
    if (expectData && rep.type == PacketType::Data) {
      if (rep.data.size() > slot->length) {
        slot->failed = true;
        slot->error = "malformed packet: more data than requested";
      } else if (rep.data.empty()) {
        slot->eof = true;
        sh->eofSeen = true;
      } else {
        slot->data = std::move(rep.data);
      }
    } else if (rep.type == PacketType::Status) {
      if (expectData && rep.status == StatusCode::Eof) {
        slot->eof = true;
        sh->eofSeen = true;
      } else if (expectData || rep.status != StatusCode::Ok) {
        slot->failed = true;
        slot->error = statusText(rep.status, rep.message);
      }
    } else {
      slot->failed = true;
      slot->error = "malformed packet: unexpected reply type " + std::to_string(static_cast<int>(rep.type));
    }
  }
  // Replies behind the awaited one need no wake-up: the transfer thread
  // takes them in order once the awaited one is in.
  if (sh->awaited == slot.get()) sh->cv.notify_one();
}

// Waits for the slot's reply; false when the transfer was cancelled first.
bool waitDone(Shared& sh, const Slot& slot) {
  std::unique_lock<std::mutex> lk(sh.mu);
  sh.awaited = &slot;
  sh.cv.wait(lk, [&] { return slot.done || sh.cancelled; });
  sh.awaited = nullptr;
  return !sh.cancelled;
}

bool isCancelled(Shared& sh) {
  std::lock_guard<std::mutex> lk(sh.mu);
  return sh.cancelled;
}

bool isDone(Shared& sh, const Slot& slot) {
  std::lock_guard<std::mutex> lk(sh.mu);
  return slot.done;
}

// Requests collected for one write to the transport.
class Batch {
 public:
  Batch(Client& client, std::shared_ptr<Shared> sh, bool expectData)
      : client_(client), sh_(std::move(sh)), expectData_(expectData) {}

  std::string& bytes() { return bytes_; }
  std::size_t count() const { return slots_.size(); }
  std::size_t requested() const { return requested_; }
  // The packet for `slot` has just been appended to bytes().
  void added(SlotPtr slot) {
    requested_ += slot->length;
    callbacks_.push_back(
        [sh = sh_, slot, expect = expectData_](Result<Reply> r) { complete(sh, slot, std::move(r), expect); });
    slots_.push_back(std::move(slot));
  }
  // Sends what was collected; on success the slots join `queue` in order.
  Status send(std::deque<SlotPtr>& queue) {
    if (slots_.empty()) return {};
    const auto now = Pacer::Clock::now();
    for (auto& s : slots_) s->sent = now;  // read back only once answered
    Status st = client_.submitPackets(std::move(bytes_), std::move(callbacks_));
    bytes_.clear();
    callbacks_.clear();
    requested_ = 0;
    if (st) {
      for (auto& s : slots_) queue.push_back(std::move(s));
    }
    slots_.clear();
    return st;
  }

 private:
  Client& client_;
  std::shared_ptr<Shared> sh_;
  bool expectData_;
  std::string bytes_;
  std::vector<Client::Callback> callbacks_;
  std::vector<SlotPtr> slots_;
  std::size_t requested_ = 0;  // bytes the collected requests read or write
};

// The bytes in flight a transfer may add to: under the pacer's target when
// pacing, and at most `window` requests (enough for the pacer's) in any case.
template <class P>
struct Budget {
  Budget(std::size_t window, uint32_t chunk, P* pacer)
      : window(std::max<std::size_t>(pacer ? std::max(window, pacer->requestsFor(chunk)) : window, 1)), pacer(pacer) {
    if constexpr (std::is_same_v<P, SharedPacer>) {
      if (pacer) pacer->join();
    }
  }
  ~Budget() {
    if constexpr (std::is_same_v<P, SharedPacer>) {
      if (pacer) pacer->leave();
    }
  }
  Budget(const Budget&) = delete;
  Budget& operator=(const Budget&) = delete;
  // Whether one more request may go out with `requests` of `bytes` in
  // flight: while under the target, so that the requests in flight are not
  // held below it by their own size.
  bool room(std::size_t requests, std::size_t bytes) const {
    if (requests >= window) return false;
    return pacer == nullptr || requests == 0 || admits(bytes);
  }
  void answered(const Slot& s) {
    if (pacer) pacer->answered(s.length, s.sent, s.answered);
  }
  // The size of the next request, at most `full`.
  uint32_t request(uint32_t full) const { return pacer ? pacer->request(full) : full; }
  std::size_t window;
  P* pacer;

 private:
  bool admits(std::size_t bytes) const {
    if constexpr (std::is_same_v<P, Pacer>) {
      return bytes < pacer->target();
    } else {
      return pacer->admits(bytes);
    }
  }
};

// Adds a read of `length` bytes at `offset` to the batch; sends the batch
// once it is full, counting what it asked for in `inFlight`.
Status addRead(Batch& batch, std::deque<SlotPtr>& queue, std::size_t& inFlight, const std::string& handle,
               uint64_t offset, uint32_t length) {
  batch.bytes() += encodeRead(0, handle, offset, length);
  batch.added(std::make_shared<Slot>(offset, length));
  if (batch.bytes().size() < kBatchBytes) return {};
  inFlight += batch.requested();
  return batch.send(queue);
}

// `slot` was answered with `got` bytes, fewer than it asked for, and not at
// end of file: asks again for the rest, ahead of everything after it.
Status askForRest(Client& client, const std::shared_ptr<Shared>& sh, std::deque<SlotPtr>& queue,
                  std::size_t& inFlight, const std::string& handle, const Slot& slot, uint64_t got) {
  auto rest = std::make_shared<Slot>(slot.offset + got, static_cast<uint32_t>(slot.length - got));
  Status st = client.submit([&](uint32_t id) { return encodeRead(id, handle, rest->offset, rest->length); },
                            [sh, rest](Result<Reply> r) { complete(sh, rest, std::move(r), true); });
  if (!st) return st;
  inFlight += rest->length;
  queue.push_front(std::move(rest));
  return {};
}

}  // namespace

Status pipelinedRead(Client& client, const std::string& handle, uint64_t sizeHint, uint32_t chunk,
                     std::size_t window, const std::function<Status(std::string_view data)>& sink,
                     const CancelToken* cancel, Pacer* pacer) {
  auto sh = std::make_shared<Shared>();
  const CancelToken::Subscription watching = watch(cancel, sh);
  std::deque<SlotPtr> queue;
  Batch batch(client, sh, true);
  uint64_t next = 0;
  bool probing = false;  // a read at or past sizeHint is in flight
  if (chunk == 0) chunk = 1;
  Budget budget(window, chunk, pacer);
  std::size_t inFlight = 0;  // bytes asked for and not yet taken in

  for (;;) {
    bool eofSeen = false;
    {
      std::lock_guard<std::mutex> lk(sh->mu);
      eofSeen = sh->eofSeen;
    }
    // Up to the expected size in full; past it, one read at a time finds out
    // whether the file grew.
    for (;;) {
      if (eofSeen || (next >= sizeHint && probing)) break;
      uint32_t length = budget.request(chunk);
      if (next < sizeHint && sizeHint - next < length) length = static_cast<uint32_t>(sizeHint - next);
      if (!budget.room(queue.size() + batch.count(), inFlight + batch.requested())) break;
      if (next >= sizeHint) probing = true;
      if (Status st = addRead(batch, queue, inFlight, handle, next, length); !st) return st;
      next += length;
    }
    inFlight += batch.requested();
    if (Status st = batch.send(queue); !st) return st;
    if (queue.empty()) return {};
    if (!waitDone(*sh, *queue.front())) return Error{kCancelledText};
    // Everything already answered in order, then refill in one batch.
    while (!queue.empty() && isDone(*sh, *queue.front())) {
      SlotPtr slot = std::move(queue.front());
      queue.pop_front();
      inFlight -= slot->length;
      budget.answered(*slot);
      // The slot is complete; its fields are no longer written by anyone.
      if (slot->failed) return Error{slot->error};
      if (slot->eof) return {};
      if (Status st = sink(slot->data); !st) return st;
      const uint64_t got = slot->data.size();
      if (slot->offset >= sizeHint) {
        sizeHint = std::numeric_limits<uint64_t>::max();  // the file grew
        probing = false;
      }
      if (got < slot->length) {
        // Nothing after it is passed on before the rest.
        if (Status st = askForRest(client, sh, queue, inFlight, handle, *slot, got); !st) return st;
        break;
      }
    }
  }
}

Status pipelinedWrite(Client& client, const std::string& handle, uint32_t chunk, std::size_t window,
                      const ChunkSource& source, const std::function<void(std::size_t n)>& acked,
                      bool closeAtEnd, const CancelToken* cancel, Pacer* pacer) {
  auto sh = std::make_shared<Shared>();
  const CancelToken::Subscription watching = watch(cancel, sh);
  std::deque<SlotPtr> queue;
  Batch batch(client, sh, false);
  uint64_t offset = 0;
  bool sourceDone = false;
  bool closeSent = false;
  if (chunk == 0) chunk = 1;
  Budget budget(window, chunk, pacer);
  std::size_t inFlight = 0;  // bytes written and not yet confirmed
  const std::size_t header = writeHeaderSize(handle);

  // After a failure the handle is still closed, without waiting.
  auto failed = [&](Status st) -> Status {
    if (closeAtEnd && !closeSent) {
      (void)client.submit([&](uint32_t id) { return encodeClose(id, handle); }, [](Result<Reply>) {});
    }
    return st;
  };

  for (;;) {
    if (isCancelled(*sh)) return failed(Error{kCancelledText});
    for (uint32_t step = budget.request(chunk);
         !sourceDone && budget.room(queue.size() + batch.count(), inFlight + batch.requested());
         step = budget.request(chunk)) {
      std::string& bytes = batch.bytes();
      if (bytes.empty()) bytes.reserve(kBatchBytes + header + chunk);  // never copied while it grows
      const std::size_t at = bytes.size();
      bytes.resize(at + header + step);
      Result<std::size_t> n = source(bytes.data() + at + header, step);
      if (!n) return failed(std::move(n).takeError());
      const std::size_t got = std::min<std::size_t>(n.value(), step);
      if (got == 0) {
        bytes.resize(at);
        sourceDone = true;
        if (closeAtEnd) {
          bytes += encodeClose(0, handle);
          auto slot = std::make_shared<Slot>(offset, 0);
          slot->isClose = true;
          batch.added(std::move(slot));
          closeSent = true;
        }
        break;
      }
      bytes.resize(at + header + got);
      putWriteHeader(bytes.data() + at, 0, handle, offset, static_cast<uint32_t>(got));
      batch.added(std::make_shared<Slot>(offset, static_cast<uint32_t>(got)));
      offset += got;
      if (bytes.size() >= kBatchBytes) {
        inFlight += batch.requested();
        if (Status st = batch.send(queue); !st) return failed(std::move(st));
      }
    }
    inFlight += batch.requested();
    if (Status st = batch.send(queue); !st) {
      closeSent = false;  // it never went out
      return failed(std::move(st));
    }
    if (queue.empty()) return {};
    if (!waitDone(*sh, *queue.front())) {
      if (!closeSent) return failed(Error{kCancelledText});
      // Cancelled after the last write went out: the file is complete, but
      // the caller asked to stop, so it is not reported as copied.
      return Error{kCancelledText};
    }
    while (!queue.empty() && isDone(*sh, *queue.front())) {
      SlotPtr slot = std::move(queue.front());
      queue.pop_front();
      if (slot->isClose) return {};  // its answer is not the copy's
      if (slot->failed) return failed(Error{slot->error});
      inFlight -= slot->length;
      budget.answered(*slot);
      if (acked) acked(slot->length);
    }
  }
}

Status pipelinedReadPieces(Client& client, const std::string& handle, const NextPiece& next, uint32_t chunk,
                           std::size_t window, const std::function<Status(uint64_t offset, std::string_view data)>& sink,
                           const CancelToken* cancel, SharedPacer* pacer) {
  auto sh = std::make_shared<Shared>();
  const CancelToken::Subscription watching = watch(cancel, sh);
  std::deque<SlotPtr> queue;
  Batch batch(client, sh, true);
  if (chunk == 0) chunk = 1;
  Budget budget(window, chunk, pacer);
  std::size_t inFlight = 0;
  bool more = true;
  uint64_t pieceAt = 0, pieceEnd = 0;  // what is left of the current piece
  for (;;) {
    while (more) {
      if (pieceAt == pieceEnd) {
        uint32_t len = 0;
        more = next(pieceAt, len, std::numeric_limits<uint32_t>::max());
        if (!more) break;
        pieceEnd = pieceAt + len;
        if (len == 0) continue;
      }
      const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(budget.request(chunk), pieceEnd - pieceAt));
      if (!budget.room(queue.size() + batch.count(), inFlight + batch.requested())) break;
      if (Status st = addRead(batch, queue, inFlight, handle, pieceAt, length); !st) return st;
      pieceAt += length;
    }
    inFlight += batch.requested();
    if (Status st = batch.send(queue); !st) return st;
    if (queue.empty()) return {};
    if (!waitDone(*sh, *queue.front())) return Error{kCancelledText};
    while (!queue.empty() && isDone(*sh, *queue.front())) {
      SlotPtr slot = std::move(queue.front());
      queue.pop_front();
      inFlight -= slot->length;
      budget.answered(*slot);
      if (slot->failed) return Error{slot->error};
      if (slot->eof) return Error{"the file became shorter during the transfer"};
      if (Status st = sink(slot->offset, slot->data); !st) return st;
      const uint64_t got = slot->data.size();
      if (got < slot->length) {
        if (Status st = askForRest(client, sh, queue, inFlight, handle, *slot, got); !st) return st;
        break;
      }
    }
  }
}

Status pipelinedWritePieces(Client& client, const std::string& handle, const NextPiece& next, uint32_t chunk,
                            std::size_t window, const PieceSource& source,
                            const std::function<void(std::size_t n)>& acked, const CancelToken* cancel, SharedPacer* pacer) {
  auto sh = std::make_shared<Shared>();
  const CancelToken::Subscription watching = watch(cancel, sh);
  std::deque<SlotPtr> queue;
  Batch batch(client, sh, false);
  if (chunk == 0) chunk = 1;
  Budget budget(window, chunk, pacer);
  std::size_t inFlight = 0;
  bool more = true, closeSent = false;
  uint64_t pieceAt = 0, pieceEnd = 0;
  const std::size_t header = writeHeaderSize(handle);
  auto failed = [&](Status st) -> Status {
    if (!closeSent) (void)client.submit([&](uint32_t id) { return encodeClose(id, handle); }, [](Result<Reply>) {});
    return st;
  };
  for (;;) {
    if (isCancelled(*sh)) return failed(Error{kCancelledText});
    while (more) {
      if (pieceAt == pieceEnd) {
        uint32_t len = 0;
        more = next(pieceAt, len, std::numeric_limits<uint32_t>::max());
        if (!more) {
          batch.bytes() += encodeClose(0, handle);
          auto slot = std::make_shared<Slot>(pieceAt, 0);
          slot->isClose = true;
          batch.added(std::move(slot));
          closeSent = true;
          break;
        }
        pieceEnd = pieceAt + len;
        if (len == 0) continue;
      }
      const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(budget.request(chunk), pieceEnd - pieceAt));
      if (!budget.room(queue.size() + batch.count(), inFlight + batch.requested())) break;
      std::string& bytes = batch.bytes();
      if (bytes.empty()) bytes.reserve(kBatchBytes + header + chunk);
      const std::size_t at = bytes.size();
      bytes.resize(at + header + length);
      if (Status st = source(pieceAt, bytes.data() + at + header, length); !st) return failed(std::move(st));
      putWriteHeader(bytes.data() + at, 0, handle, pieceAt, length);
      batch.added(std::make_shared<Slot>(pieceAt, length));
      pieceAt += length;
      if (bytes.size() >= kBatchBytes) {
        inFlight += batch.requested();
        if (Status st = batch.send(queue); !st) return failed(std::move(st));
      }
    }
    inFlight += batch.requested();
    if (Status st = batch.send(queue); !st) {
      closeSent = false;
      return failed(std::move(st));
    }
    if (queue.empty()) return {};
    if (!waitDone(*sh, *queue.front())) return closeSent ? Status(Error{kCancelledText}) : failed(Error{kCancelledText});
    while (!queue.empty() && isDone(*sh, *queue.front())) {
      SlotPtr slot = std::move(queue.front());
      queue.pop_front();
      if (slot->isClose) return {};
      if (slot->failed) return failed(Error{slot->error});
      inFlight -= slot->length;
      budget.answered(*slot);
      if (acked) acked(slot->length);
    }
  }
}

void Pacer::answered(std::size_t bytes, Clock::time_point sent, Clock::time_point now) {
  using Seconds = std::chrono::duration<double>;
  last_ = bytes;
  // Includes the answer's own time on the wire: once requests are cut
  // small on a slow link, that is short too.
  if (now > sent) {
    minRtt_ = std::min(minRtt_, now - sent);
    spanRtt_ = std::min(spanRtt_, now - sent);
  }
  if (since_ == Clock::time_point{}) {
    since_ = latest_ = now;
    sinceSent_ = latestSent_ = sent;
    return;  // the first answer starts the measurement
  }
  // Channels sharing a pacer report in their own order: an answer from
  // before this measurement began belonged to the last one, and the
  // measurement spans up to the latest answer it counts (not the one that
  // happens to be reported last, which would credit it with later ones).
  if (now < since_) return;
  bytes_ += bytes;
  latest_ = std::max(latest_, now);
  latestSent_ = std::max(latestSent_, sent);
  const auto span = latest_ - since_;
  // A rate needs at least a round trip (and a few milliseconds) of answers.
  if (span < std::max<Clock::duration>(minRtt_, std::chrono::milliseconds(2))) return;
  // Over the longer of the answers' span and their requests': answers taken
  // in late, in a burst (the receiving thread was busy), would otherwise
  // measure a rate the link does not have, and the best rate would keep it
  // for the next eight measurements.
  const auto over = std::max(span, latestSent_ - sinceSent_);
  rates_[nextRate_++ % rates_.size()] = static_cast<double>(bytes_) / Seconds(over).count();
  // Every answer of this measurement waited in a queue: the link is full.
  const bool queued = spanRtt_ > minRtt_ + minRtt_ / 4 + std::chrono::milliseconds(1);
  since_ = latest_;
  sinceSent_ = latestSent_;
  bytes_ = 0;
  spanRtt_ = Clock::duration::max();
  if (minRtt_ < kShortRtt) {
    target_ = initial_;
    return;
  }
  const double rate = bestRate();
  const double bdp = rate * Seconds(minRtt_).count();
  if (style_ == Style::ShortQueue && startup_) {
    if (rate >= fullRate_ * kGrowth) {
      fullRate_ = rate;
      flat_ = 0;
    } else if (queued || ++flat_ >= kFlatRounds) {
      // A rate that stopped growing while a queue formed is a full line; a
      // queue while the rate still grows is the far end working harder.
      startup_ = false;
      draining_ = queued;
    }
  }
  double want;
  if (style_ == Style::Margin) {
    want = rate * (kMarginGain * Seconds(minRtt_).count() + Seconds(kMarginTime).count());
  } else if (startup_) {
    want = kStartupGain * bdp;
  } else if (draining_) {
    // A full line: the queue start-up built is emptied (what is in flight
    // drops to the floor) until the small requests measure the round trip
    // of the line itself, for at most kDrainRounds measurements.
    want = 0;
    if (!queued || ++drained_ >= kDrainRounds) {
      draining_ = false;
      drained_ = 0;
    }
  } else {
    const double gain = ++round_ % kProbeEvery == 0 ? kProbeGain : 1.0;
    want = gain * bdp + static_cast<double>(last_) + rate * Seconds(kQueueAllowance).count();
  }
  target_ = static_cast<std::size_t>(
      std::clamp(want, static_cast<double>(std::min(kPaceFloorBytes, cap_)), static_cast<double>(cap_)));
}

std::uint32_t Pacer::request(std::uint32_t full) const {
  if (style_ == Style::Margin || startup_ || minRtt_ < kShortRtt) return full;
  // In whole pages, so that the server's reads stay aligned.
  const double wanted = bestRate() * std::chrono::duration<double>(kRequestTime).count();
  const auto pages = static_cast<std::uint32_t>(std::min(wanted, static_cast<double>(full))) / 4096 * 4096;
  return std::clamp(pages, std::min(full, kSmallestRequest), full);
}

Pacer Pacer::withCap(std::size_t cap) const {
  Pacer p = *this;
  p.cap_ = cap;
  p.initial_ = std::min(p.initial_, cap);
  p.target_ = std::min(p.target_, cap);
  return p;
}

void Pacer::regrow() {
  startup_ = true;
  draining_ = false;
  drained_ = 0;
  spanRtt_ = Clock::duration::max();
  fullRate_ = 0;
  flat_ = 0;
}

SharedPacer::SharedPacer(const Pacer& learnt, std::size_t channels)
    : pacer_(learnt.withCap(learnt.cap() * std::max<std::size_t>(channels, 1))), cap_(learnt.cap()) {
  pacer_.regrow();
  pacer_.restart();
}

void SharedPacer::answered(std::size_t bytes, Pacer::Clock::time_point sent, Pacer::Clock::time_point now) {
  std::lock_guard<std::mutex> lk(mu_);
  pacer_.answered(bytes, sent, now);
  if (wantsMoreLocked()) grown_.notify_all();
}

bool SharedPacer::wantsMoreLocked() const {
  using Seconds = std::chrono::duration<double>;
  return pacer_.target() >= cap_ || pacer_.minRtt() < Pacer::kShortRtt ||
         pacer_.rate() * Seconds(kFastTime).count() >= static_cast<double>(kFastRequest);
}

bool SharedPacer::wantsMore() const {
  std::lock_guard<std::mutex> lk(mu_);
  return wantsMoreLocked();
}

bool SharedPacer::awaitMore() {
  std::unique_lock<std::mutex> lk(mu_);
  grown_.wait(lk, [&] { return over_ || wantsMoreLocked(); });
  return !over_;
}

void SharedPacer::over() {
  std::lock_guard<std::mutex> lk(mu_);
  over_ = true;
  grown_.notify_all();
}

bool SharedPacer::ended() const {
  std::lock_guard<std::mutex> lk(mu_);
  return over_;
}

void SharedPacer::join() {
  std::lock_guard<std::mutex> lk(mu_);
  working_++;
}

void SharedPacer::leave() {
  std::lock_guard<std::mutex> lk(mu_);
  if (working_ > 0) working_--;
}

bool SharedPacer::admits(std::size_t bytes) const {
  std::lock_guard<std::mutex> lk(mu_);
  return bytes < pacer_.target() / std::max<std::size_t>(working_, 1);
}

void SharedPacer::regrow() {
  std::lock_guard<std::mutex> lk(mu_);
  pacer_.regrow();
}

std::uint32_t SharedPacer::request(std::uint32_t full) const {
  std::lock_guard<std::mutex> lk(mu_);
  return pacer_.request(full);
}

std::size_t SharedPacer::requestsFor(std::uint32_t full) const {
  std::lock_guard<std::mutex> lk(mu_);
  // Undivided: a channel alone (a download's first, before the others
  // join) carries the whole target.
  return pacer_.requestsFor(full);
}

Pacer SharedPacer::learnt() const {
  std::lock_guard<std::mutex> lk(mu_);
  return pacer_.withCap(cap_);
}

void ChunkProgress::add(int64_t n) {
  count_ += n;
  if (!fn_) return;
  while (count_ - reported_ >= chunk_) {
    reported_ += chunk_;
    fn_(reported_, total_);
  }
  if (count_ >= total_ && reported_ < count_) {
    reported_ = count_;
    fn_(reported_, total_);
  }
}

void ChunkProgress::finish() {
  if (fn_ && reported_ < count_) {
    reported_ = count_;
    fn_(reported_, total_);
  }
}

}  // namespace kelvor::sftp::detail
