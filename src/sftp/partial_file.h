// A file written under a name of its own beside its target, so that the
// target is replaced only by a complete copy. Internal to the session.
#pragma once

#include <string>

#include "common/result.h"
#include "common/unique_fd.h"

namespace kelvor::sftp::detail {

// A name beside `path` for its content while it is being written:
// ".NAME.kelvorssh-XXXXXXXX.part", NAME cut to keep within a file name's limit.
std::string partialNameBeside(const std::string& path);

// A local file written under a name of its own beside its target, which it
// replaces only once complete; removed unless committed.
class PartialFile {
 public:
  explicit PartialFile(std::string target) : target_(std::move(target)) {}
  ~PartialFile();
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  // Creates the file; it gets the target's permissions when the target
  // exists, and a link as target is followed. Error: "create local file:
  // open TARGET: REASON".
  Status create();
  int fd() const { return fd_.get(); }
  // Closes the file and puts it in the target's place.
  Status commit();

 private:
  std::string target_;
  std::string final_;
  std::string partial_;
  UniqueFd fd_;
};

}  // namespace kelvor::sftp::detail
