// The one owner of a file descriptor: move-only, closes what it holds when it
// is destroyed or reset.
#pragma once

#include <unistd.h>

#include <cerrno>

#include <utility>

namespace kelvor {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }
  explicit operator bool() const noexcept { return valid(); }

  // Gives the descriptor up without closing it.
  [[nodiscard]] int release() noexcept { return std::exchange(fd_, -1); }

  // Closes what is held (if anything) and takes `fd`. A close interrupted by
  // a signal is not retried: on Linux the descriptor is released either way,
  // and a retry could close one another thread has just been given.
  void reset(int fd = -1) noexcept {
    int old = std::exchange(fd_, fd);
    if (old >= 0 && old != fd) (void)::close(old);
  }

  // Closes what is held and answers close()'s result: 0, or -1 with errno
  // set (EINTR counts as closed). For writers that must know their data
  // reached the file system.
  int closeChecked() noexcept {
    int old = std::exchange(fd_, -1);
    if (old < 0) return 0;
    int rc = ::close(old);
    return rc != 0 && errno == EINTR ? 0 : rc;
  }

 private:
  int fd_ = -1;
};

// A pipe()/pipe2() pair, each end owned.
struct UniquePipe {
  UniqueFd read;
  UniqueFd write;
};

}  // namespace kelvor
