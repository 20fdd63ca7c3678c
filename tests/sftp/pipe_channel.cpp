/*
 * Runs an sftp-server as a child process and carries a Client's bytes over two pipes. spawn() sets
 * up the pipes, starts the process and then the reader thread, which hands output to the client
 * until end of file and finally tells it why the stream ended. Writers and close() share writeMu_,
 * while kill() and the final waitpid share reapMu_, so a write stuck on a full pipe cannot hold up
 * a kill. startServerSession() plugs such a channel into a new session and keeps a second
 * reference to it.
 */
#include "sftp/pipe_channel.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace kelvor::sftp::testing {
namespace {

std::string errText(const char* op, int err) { return std::string(op) + ": " + std::strerror(err); }

// A killed server must surface as a write error, not end the test process.
void ignoreSigpipe() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa {};
    sa.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &sa, nullptr);
  });
}

}  // namespace

std::vector<std::string> quietServerArgs() { return {"-e", "-l", "QUIET"}; }

Result<std::shared_ptr<PipeChannel>> PipeChannel::spawn(const std::shared_ptr<Client>& client,
                                                        const std::vector<std::string>& args) {
  ignoreSigpipe();
  int in[2], out[2];
  // Close-on-exec keeps these descriptors out of other child processes, where a stray copy of a
  // write end would stop end of file from arriving. The copies that dup2 makes as 0 and 1 lack the
  // flag and so reach the server.
  if (pipe2(in, O_CLOEXEC) != 0) return Error{errText("pipe", errno)};
  if (pipe2(out, O_CLOEXEC) != 0) {
    int e = errno;
    ::close(in[0]);
    ::close(in[1]);
    return Error{errText("pipe", e)};
  }
  // 1 MiB pipes instead of 64 KiB: a 224 KiB request or reply then passes
  // in one write instead of four, each of which woke the other side.
  for (int fd : {in[1], out[0]}) (void)::fcntl(fd, F_SETPIPE_SZ, 1 << 20);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  std::vector<std::string> argvText{kSftpServer};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv borrows the strings' buffers, so argvText must not change until posix_spawn has returned.
  for (auto& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn returns the error number itself, so rc and not errno goes into the message.
  int rc = posix_spawn(&pid, kSftpServer, &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(in[0]);
  ::close(out[1]);
  if (rc != 0) {
    ::close(in[1]);
    ::close(out[0]);
    return Error{errText("spawn sftp-server", rc)};
  }
  auto ch = std::make_shared<PipeChannel>(pid, in[1], out[0]);
  ch->reader_ = std::thread(&PipeChannel::readLoop, ch.get(), client);
  return ch;
}

PipeChannel::PipeChannel(pid_t pid, int toServer, int fromServer)
    : pid_(pid), toServer_(toServer), fromServer_(fromServer) {}

PipeChannel::~PipeChannel() {
  // Closing the input comes first: the server then exits, its output ends, and the join below can
  // return.
  close();
  if (reader_.joinable()) {
    if (reader_.get_id() == std::this_thread::get_id()) reader_.detach();
    else reader_.join();
  }
  ::close(fromServer_);
  std::lock_guard<std::mutex> lk(reapMu_);
  // The pid cannot be reused until waitpid has run; reaped_ then keeps kill() from signalling an
  // unrelated process.
  if (!reaped_) {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
  }
}

Status PipeChannel::write(std::string bytes) {
  std::lock_guard<std::mutex> lk(writeMu_);
  if (toServer_ < 0) return Error{"channel closed"};
  std::size_t off = 0;
  // A pipe may take only part of the bytes, so the loop resumes at off. The lock is held
  // throughout, which keeps packets from different threads whole.
  while (off < bytes.size()) {
    ssize_t n = ::write(toServer_, bytes.data() + off, bytes.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error{errText("write to sftp-server", errno)};
    }
    off += static_cast<std::size_t>(n);
  }
  return {};
}

void PipeChannel::close() {
  std::lock_guard<std::mutex> lk(writeMu_);
  if (toServer_ >= 0) {
    ::close(toServer_);
    toServer_ = -1;
  }
}

void PipeChannel::kill() {
  // Set before the signal, so the reader finds it true when the end of file caused by the kill
  // arrives.
  killed_ = true;
  std::lock_guard<std::mutex> lk(reapMu_);
  if (!reaped_) ::kill(pid_, SIGKILL);
}

void PipeChannel::readLoop(std::shared_ptr<Client> client) {
  std::string buf(1024 * 1024, '\0');
  std::string reason = "sftp-server ended";
  for (;;) {
    ssize_t n = ::read(fromServer_, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = errText("read from sftp-server", errno);
      break;
    }
    if (n == 0) break;
    client->onData(std::string_view(buf.data(), static_cast<std::size_t>(n)));
  }
  if (killed_) reason = "sftp-server killed";
  client->onClosed(reason);
  // Last statement: dropping the client may destroy this channel (the
  // destructor then detaches this thread), so nothing may touch `this` after.
  client.reset();
}

Result<ServerSession> startServerSession(const std::vector<std::string>& extraArgs) {
  std::vector<std::string> args = quietServerArgs();
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  ServerSession out;
  auto s = NewSFTPSession([&](std::shared_ptr<Client> client) -> Result<std::shared_ptr<ByteChannel>> {
    auto ch = PipeChannel::spawn(client, args);
    if (!ch) return std::move(ch).takeError();
    out.channel = ch.value();
    return std::shared_ptr<ByteChannel>(ch.value());
  });
  if (!s) return std::move(s).takeError();
  out.session = std::move(s).value();
  return out;
}

}  // namespace kelvor::sftp::testing
