// Pipelined reads and writes on an open remote handle. Internal to the session.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "sftp/cancel.h"
#include "sftp/client.h"

namespace kelvor::sftp::detail {

// Request packets queued for one write to the transport: a batch goes out once
// it holds this many bytes, or when the transfer is about to wait.
inline constexpr std::size_t kBatchBytes = 256 * 1024;

// Reads the handle from offset 0 to end of file with up to `window` reads of
// `chunk` bytes in flight, sent in batches. `sink` gets the data in file
// order, one call per reply; its failure ends the read at once. `sizeHint` is
// where end of file is expected: the last read stops there and one more read
// at that offset, in flight with the others, finds out whether the file grew
// (reads beyond it then continue in the same way). Blocking; memory is at
// most window x chunk. A cancelled `cancel` ends it at once with
// kCancelledText; replies still in flight are dropped as they come.
Status pipelinedRead(Client& client, const std::string& handle, uint64_t sizeHint, uint32_t chunk,
                     std::size_t window, const std::function<Status(std::string_view data)>& sink,
                     const CancelToken* cancel = nullptr);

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
// cancelled `cancel` is a failure with kCancelledText.
Status pipelinedWrite(Client& client, const std::string& handle, uint32_t chunk, std::size_t window,
                      const ChunkSource& source, const std::function<void(std::size_t n)>& acked,
                      bool closeAtEnd, const CancelToken* cancel = nullptr);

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
