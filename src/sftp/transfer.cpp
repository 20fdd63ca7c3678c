#include "sftp/transfer.h"

#include <condition_variable>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>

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
  std::string data;
  std::string error;
};

// Outlives the transfer call: replies that arrive after an early return still
// have somewhere to land.
struct Shared {
  std::mutex mu;
  std::condition_variable cv;
  bool eofSeen = false;
  const void* awaited = nullptr;  // the slot the transfer thread sleeps on
};

using SlotPtr = std::shared_ptr<Slot>;

// Stores a reply in its slot and wakes the transfer thread.
void complete(const std::shared_ptr<Shared>& sh, const SlotPtr& slot, Result<Reply> r, bool expectData) {
  std::lock_guard<std::mutex> lk(sh->mu);
  slot->done = true;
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

void waitDone(Shared& sh, const Slot& slot) {
  std::unique_lock<std::mutex> lk(sh.mu);
  sh.awaited = &slot;
  sh.cv.wait(lk, [&] { return slot.done; });
  sh.awaited = nullptr;
}

}  // namespace

Status pipelinedRead(Client& client, const std::string& handle, uint64_t sizeHint, uint32_t chunk,
                     std::size_t window, const std::function<Status(std::string_view data)>& sink) {
  auto sh = std::make_shared<Shared>();
  std::deque<SlotPtr> queue;
  uint64_t next = 0;
  if (window == 0) window = 1;

  auto issue = [&](uint64_t offset, uint32_t length, bool front) -> Status {
    auto slot = std::make_shared<Slot>(offset, length);
    Status st = client.submit([&](uint32_t id) { return encodeRead(id, handle, offset, length); },
                              [sh, slot](Result<Reply> r) { complete(sh, slot, std::move(r), true); });
    if (!st) return st;
    if (front) queue.push_front(std::move(slot));
    else queue.push_back(std::move(slot));
    return {};
  };

  for (;;) {
    bool eofSeen = false;
    {
      std::lock_guard<std::mutex> lk(sh->mu);
      eofSeen = sh->eofSeen;
    }
    // Past the expected size, one read at a time finds out whether the file grew.
    while (!eofSeen && queue.size() < window && (next < sizeHint || queue.empty())) {
      if (Status st = issue(next, chunk, false); !st) return st;
      next += chunk;
    }
    if (queue.empty()) return {};
    SlotPtr slot = queue.front();
    waitDone(*sh, *slot);
    queue.pop_front();
    // The slot is complete; its fields are no longer written by anyone.
    if (slot->failed) return Error{slot->error};
    if (slot->eof) return {};
    if (Status st = sink(slot->data); !st) return st;
    const uint64_t got = slot->data.size();
    if (slot->offset >= sizeHint) sizeHint = std::numeric_limits<uint64_t>::max();  // the file grew
    if (got < slot->length) {
      // A short read that is not end of file: ask again for the rest before
      // anything after it is passed on.
      if (Status st = issue(slot->offset + got, static_cast<uint32_t>(slot->length - got), true); !st) return st;
    }
  }
}

Status pipelinedWrite(Client& client, const std::string& handle, uint32_t chunk, std::size_t window,
                      const ChunkSource& source, const std::function<void(std::size_t n)>& acked) {
  auto sh = std::make_shared<Shared>();
  std::deque<SlotPtr> queue;
  uint64_t offset = 0;
  bool sourceDone = false;
  std::string buf;
  buf.reserve(chunk);
  if (window == 0) window = 1;

  for (;;) {
    while (!sourceDone && queue.size() < window) {
      buf.clear();
      if (Status st = source(buf); !st) return st;
      if (buf.empty()) {
        sourceDone = true;
        break;
      }
      auto slot = std::make_shared<Slot>(offset, static_cast<uint32_t>(buf.size()));
      const uint64_t at = offset;
      Status st = client.submit([&](uint32_t id) { return encodeWrite(id, handle, at, buf); },
                                [sh, slot](Result<Reply> r) { complete(sh, slot, std::move(r), false); });
      if (!st) return st;
      offset += buf.size();
      queue.push_back(std::move(slot));
    }
    if (queue.empty()) return {};
    SlotPtr slot = queue.front();
    waitDone(*sh, *slot);
    queue.pop_front();
    if (slot->failed) return Error{slot->error};
    if (acked) acked(slot->length);
  }
}

}  // namespace kelvor::sftp::detail
