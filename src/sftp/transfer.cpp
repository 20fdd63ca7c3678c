#include "sftp/transfer.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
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
// pacing, and at most `window` requests in any case.
struct Budget {
  Budget(std::size_t window, Pacer* pacer) : window(window), pacer(pacer) {}
  bool room(std::size_t requests, std::size_t bytes, uint32_t next) const {
    if (requests >= window) return false;
    return pacer == nullptr || requests == 0 || bytes + next <= pacer->target();
  }
  void answered(const Slot& s) {
    if (pacer) pacer->answered(s.length, s.sent, s.answered);
  }
  std::size_t window;
  Pacer* pacer;
};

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
  if (window == 0) window = 1;
  if (chunk == 0) chunk = 1;
  if (pacer) window = std::max<std::size_t>(window, (pacer->cap() + chunk - 1) / chunk);
  Budget budget(window, pacer);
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
      uint32_t length = chunk;
      if (next < sizeHint && sizeHint - next < chunk) length = static_cast<uint32_t>(sizeHint - next);
      if (!budget.room(queue.size() + batch.count(), inFlight + batch.requested(), length)) break;
      if (next >= sizeHint) probing = true;
      batch.bytes() += encodeRead(0, handle, next, length);
      batch.added(std::make_shared<Slot>(next, length));
      next += length;
      if (batch.bytes().size() >= kBatchBytes) {
        inFlight += batch.requested();
        if (Status st = batch.send(queue); !st) return st;
      }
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
        // A short read that is not end of file: ask again for the rest before
        // anything after it is passed on.
        auto rest = std::make_shared<Slot>(slot->offset + got, static_cast<uint32_t>(slot->length - got));
        Status st = client.submit(
            [&](uint32_t id) { return encodeRead(id, handle, rest->offset, rest->length); },
            [sh, rest](Result<Reply> r) { complete(sh, rest, std::move(r), true); });
        if (!st) return st;
        inFlight += rest->length;
        queue.push_front(std::move(rest));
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
  if (window == 0) window = 1;
  if (chunk == 0) chunk = 1;
  if (pacer) window = std::max<std::size_t>(window, (pacer->cap() + chunk - 1) / chunk);
  Budget budget(window, pacer);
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
    while (!sourceDone && budget.room(queue.size() + batch.count(), inFlight + batch.requested(), chunk)) {
      std::string& bytes = batch.bytes();
      if (bytes.empty()) bytes.reserve(kBatchBytes + header + chunk);  // never copied while it grows
      const std::size_t at = bytes.size();
      bytes.resize(at + header + chunk);
      Result<std::size_t> n = source(bytes.data() + at + header, chunk);
      if (!n) return failed(std::move(n).takeError());
      const std::size_t got = std::min<std::size_t>(n.value(), chunk);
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
                           const CancelToken* cancel, Pacer* pacer) {
  auto sh = std::make_shared<Shared>();
  const CancelToken::Subscription watching = watch(cancel, sh);
  std::deque<SlotPtr> queue;
  Batch batch(client, sh, true);
  if (window == 0) window = 1;
  if (chunk == 0) chunk = 1;
  if (pacer) window = std::max<std::size_t>(window, (pacer->cap() + chunk - 1) / chunk);
  Budget budget(window, pacer);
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
      const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(chunk, pieceEnd - pieceAt));
      if (!budget.room(queue.size() + batch.count(), inFlight + batch.requested(), length)) break;
      batch.bytes() += encodeRead(0, handle, pieceAt, length);
      batch.added(std::make_shared<Slot>(pieceAt, length));
      pieceAt += length;
      if (batch.bytes().size() >= kBatchBytes) {
        inFlight += batch.requested();
        if (Status st = batch.send(queue); !st) return st;
      }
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
        auto rest = std::make_shared<Slot>(slot->offset + got, static_cast<uint32_t>(slot->length - got));
        Status st = client.submit(
            [&](uint32_t id) { return encodeRead(id, handle, rest->offset, rest->length); },
            [sh, rest](Result<Reply> r) { complete(sh, rest, std::move(r), true); });
        if (!st) return st;
        inFlight += rest->length;
        queue.push_front(std::move(rest));
        break;
      }
    }
  }
}

Status pipelinedWritePieces(Client& client, const std::string& handle, const NextPiece& next, uint32_t chunk,
                            std::size_t window, const PieceSource& source,
                            const std::function<void(std::size_t n)>& acked, const CancelToken* cancel, Pacer* pacer) {
  auto sh = std::make_shared<Shared>();
  const CancelToken::Subscription watching = watch(cancel, sh);
  std::deque<SlotPtr> queue;
  Batch batch(client, sh, false);
  if (window == 0) window = 1;
  if (chunk == 0) chunk = 1;
  if (pacer) window = std::max<std::size_t>(window, (pacer->cap() + chunk - 1) / chunk);
  Budget budget(window, pacer);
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
      const uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(chunk, pieceEnd - pieceAt));
      if (!budget.room(queue.size() + batch.count(), inFlight + batch.requested(), length)) break;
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
  if (now > sent) minRtt_ = std::min(minRtt_, now - sent);
  if (since_ == Clock::time_point{}) {
    since_ = now;
    return;  // the first answer starts the measurement
  }
  bytes_ += bytes;
  const auto span = now - since_;
  // A rate needs at least a round trip (and a few milliseconds) of answers.
  if (span < std::max<Clock::duration>(minRtt_, std::chrono::milliseconds(2))) return;
  rates_[nextRate_++ % rates_.size()] = static_cast<double>(bytes_) / std::chrono::duration<double>(span).count();
  since_ = now;
  bytes_ = 0;
  // The best recent rate is what the link can carry: a dip (the server busy
  // for a moment) does not shrink what is kept in flight.
  const double rate = *std::max_element(rates_.begin(), rates_.end());
  const double rtt = std::chrono::duration<double>(minRtt_).count();
  if (minRtt_ < kShortRtt) {
    target_ = initial_;
    return;
  }
  const double want = rate * (kRttGain * rtt + std::chrono::duration<double>(kQueueAllowance).count());
  target_ = static_cast<std::size_t>(std::clamp(want, static_cast<double>(std::min(kPaceFloorBytes, cap_)),
                                                static_cast<double>(cap_)));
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
