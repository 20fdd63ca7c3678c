// Pipelined reads and writes on an open remote handle. Internal to the session.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "sftp/client.h"

namespace kelvor::sftp::detail {

// Reads the handle from offset 0 to end of file with up to `window` reads of
// `chunk` bytes in flight. `sink` gets the data in file order, one call per
// reply; its failure ends the read at once. `sizeHint` is where end of file is
// expected (reads beyond it are issued one at a time until the server says EOF).
// Blocking; memory is at most window x chunk.
Status pipelinedRead(Client& client, const std::string& handle, uint64_t sizeHint, uint32_t chunk,
                     std::size_t window, const std::function<Status(std::string_view data)>& sink);

// Pulls the next chunk into `buf` (at most `chunk` bytes); empty means end.
using ChunkSource = std::function<Status(std::string& buf)>;

// Writes chunks from `source` at consecutive offsets with up to `window` writes
// in flight. `acked` runs once per chunk, in order, after the server confirmed
// it. The first failure (source, write or server) ends the copy at once.
// Blocking.
Status pipelinedWrite(Client& client, const std::string& handle, uint32_t chunk, std::size_t window,
                      const ChunkSource& source, const std::function<void(std::size_t n)>& acked);

}  // namespace kelvor::sftp::detail
