// A shell on this machine, on a pseudo-terminal, for the built-in local host.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "common/result.h"
#include "common/unique_fd.h"

namespace kelvor::terminal {

class LocalTerminal {
 public:
  // Receives each chunk of output (at most 4096 bytes) on the reader thread.
  using OnData = std::function<void(std::string_view)>;

  // Starts $SHELL (else /bin/sh) with "-l" on a new pseudo-terminal of the
  // given size, TERM=xterm-256color, in the home folder ($HOME, else the
  // user's entry; this program's folder when that cannot be entered). The
  // shell inherits no descriptor of this process but its terminal. "failed
  // to start local terminal: ...", also when the shell cannot be executed.
  static Result<std::unique_ptr<LocalTerminal>> start(int cols, int rows, OnData onData);
  ~LocalTerminal();
  LocalTerminal(const LocalTerminal&) = delete;
  LocalTerminal& operator=(const LocalTerminal&) = delete;

  // Queues the bytes for the shell, in order, and returns without waiting
  // for the terminal to take them all (the reader thread feeds the rest).
  // After close, or once the shell's terminal has gone away, it succeeds and
  // writes nothing.
  Status write(std::string_view bytes);
  // Sets the pseudo-terminal's window size (the shell gets SIGWINCH).
  Status resize(int cols, int rows);
  // Kills the shell, drops input not yet taken and stops the reader.
  // Idempotent.
  void close();

  pid_t pid() const { return pid_; }

 private:
  LocalTerminal(UniqueFd master, pid_t pid, UniqueFd pidFd, UniqueFd wakeFd, OnData onData);
  void readLoop();
  void wakeReader();
  // Writes queued input until the terminal would block. Needs mu_.
  Status flushInputLocked();
  // Collects the shell's exit status if it has ended. Needs mu_.
  void reapLocked();

  UniqueFd master_;  // non-blocking
  pid_t pid_;
  UniqueFd pidFd_;   // becomes readable when the shell ends; none if the kernel has no pidfd
  UniqueFd wakeFd_;  // eventfd: input was queued, or close() wants the reader to end
  OnData onData_;
  std::mutex mu_;  // guards everything below, and the use of pid_ for kill and waitpid
  bool closed_ = false;
  bool ended_ = false;   // the terminal reported end of output; input has nowhere to go
  bool reaped_ = false;  // the shell's exit status was collected; its pid may be reused
  std::string input_;    // input not yet taken by the terminal, from inputOff_ on
  size_t inputOff_ = 0;
  std::thread reader_;
};

}  // namespace kelvor::terminal
