// A transport for tests and benchmarks: a local sftp-server process whose
// standard input and output are pipes, with a reader thread feeding a Client.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/result.h"
#include "sftp/client.h"
#include "sftp/session.h"

namespace kelvor::sftp::testing {

inline constexpr const char* kSftpServer = "/usr/lib/openssh/sftp-server";

class PipeChannel : public ByteChannel {
 public:
  // Starts the server with `args`; its output goes to client->onData, its end
  // to client->onClosed. The reader thread owns the client until the server's
  // output ends, so the client is never destroyed in the middle of a read
  // (closing the client closes the server's input, which ends that output).
  static Result<std::shared_ptr<PipeChannel>> spawn(const std::shared_ptr<Client>& client,
                                                    const std::vector<std::string>& args);
  // Closes the server's input, waits for the reader and the process.
  ~PipeChannel() override;

  // Blocking write to the server's input. Thread-safe.
  Status write(std::string bytes) override;
  // Closes the server's input; the server then exits. Thread-safe; idempotent.
  void close() override;
  // Kills the server at once (SIGKILL). Thread-safe.
  void kill();
  pid_t pid() const { return pid_; }

  PipeChannel(pid_t pid, int toServer, int fromServer);

 private:
  void readLoop(std::shared_ptr<Client> client);

  pid_t pid_;
  std::mutex writeMu_;
  int toServer_;  // under writeMu_; -1 once closed
  int fromServer_;
  std::thread reader_;
  std::atomic<bool> killed_{false};
  std::mutex reapMu_;
  bool reaped_ = false;  // under reapMu_
};

// A session on a fresh sftp-server; `channel` stays reachable for kill().
struct ServerSession {
  std::shared_ptr<PipeChannel> channel;
  std::unique_ptr<SFTPSession> session;
};

// Default server arguments: log only to stderr and only fatal problems.
std::vector<std::string> quietServerArgs();

Result<ServerSession> startServerSession(const std::vector<std::string>& extraArgs = {});

}  // namespace kelvor::sftp::testing
