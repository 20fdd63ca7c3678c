/*
 * Builds a local file under a random hidden name in its target's folder and renames it over the
 * target at the end. create() must succeed before fd() is used, and commit() comes last. commit()
 * empties partial_, which tells the destructor that nothing is left to unlink. Errors name the
 * target the caller gave, not the temporary name.
 */
#include "sftp/partial_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>

#include "common/paths.h"

namespace kelvor::sftp::detail {
namespace {

Error systemError(const char* op, const std::string& path, int err) {
  return Error{std::string(op) + " " + path + ": " + systemErrorText(err)};
}

}  // namespace

std::string partialNameBeside(const std::string& path) {
  static std::mutex mu;
  static std::mt19937_64 rng{std::random_device{}()};
  uint64_t r = 0;
  {
    std::lock_guard<std::mutex> lk(mu);
    r = rng();
  }
  const auto slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // The name grows by 25 bytes (1 + 11 + 8 + 5), so a cut one has at most 225, below the usual
  // limit of 255.
  if (base.size() > 200) {
    base.resize(200);
    // Not in the middle of a UTF-8 sequence.
    while (!base.empty() && (static_cast<unsigned char>(base.back()) & 0xC0) == 0x80) base.pop_back();
    // A lead byte without its tail goes too.
    if (!base.empty() && static_cast<unsigned char>(base.back()) >= 0xC0) base.pop_back();
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(r));
  return dir + "." + base + ".kelvorssh-" + std::string(hex, 8) + ".part";
}

PartialFile::~PartialFile() {
  fd_.reset();
  if (!partial_.empty()) ::unlink(partial_.c_str());
}

Status PartialFile::create() {
  struct stat lst {};
  if (::lstat(target_.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    // A link stays a link: what it points to is what gets replaced.
    if (char* real = ::realpath(target_.c_str(), nullptr)) {
      final_ = real;
      std::free(real);
    }
  }
  if (final_.empty()) final_ = target_;
  struct stat st {};
  mode_t mode = 0666;
  if (::stat(final_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return wrapError("create local file", systemError("open", target_, EISDIR).text);
    mode = st.st_mode & 07777;
  }
  // Only a name already taken is worth another try, with a new random part.
  for (int attempt = 0; attempt < 4 && !fd_; attempt++) {
    partial_ = partialNameBeside(final_);
    fd_.reset(::open(partial_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (!fd_ && errno != EEXIST) break;
  }
  if (!fd_) {
    const int err = errno;
    partial_.clear();
    return wrapError("create local file", systemError("open", target_, err).text);
  }
  return {};
}

Status PartialFile::commit() {
  // Some file systems report a failed write only at close, so this is checked before the target is
  // replaced.
  if (fd_.closeChecked() != 0) return systemError("write", target_, errno);
  if (::rename(partial_.c_str(), final_.c_str()) != 0) return systemError("rename", target_, errno);
  partial_.clear();
  return {};
}


}  // namespace kelvor::sftp::detail
