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

namespace kelvor::terminal {

class LocalTerminal {
 public:
  // Receives each chunk of output (at most 4096 bytes) on the reader thread.
  using OnData = std::function<void(std::string_view)>;

  // Starts $SHELL (else /bin/sh) with "-l" on a new pseudo-terminal of the
  // given size, TERM=xterm-256color. "failed to start local terminal: ..."
  static Result<std::unique_ptr<LocalTerminal>> start(int cols, int rows, OnData onData);
  ~LocalTerminal();
  LocalTerminal(const LocalTerminal&) = delete;
  LocalTerminal& operator=(const LocalTerminal&) = delete;

  // Writes every byte; after close it succeeds and writes nothing.
  Status write(std::string_view bytes);
  // Sets the pseudo-terminal's window size (the shell gets SIGWINCH).
  Status resize(int cols, int rows);
  // Kills the shell and stops the reader. Idempotent.
  void close();

  pid_t pid() const { return pid_; }

 private:
  LocalTerminal(int master, pid_t pid, int wakeFd, OnData onData);
  void readLoop();

  int master_;
  pid_t pid_;
  int wakeFd_;  // eventfd that ends the reader
  OnData onData_;
  std::mutex mu_;  // serialises write, resize and close; guards closed_
  bool closed_ = false;
  bool reaped_ = false;  // the shell's exit status was collected; its pid may be reused
  std::thread reader_;
};

}  // namespace kelvor::terminal
