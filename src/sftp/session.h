// The file operations of one SFTP session: listing, whole small files,
// directories, transfers with progress, permissions and ownership.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "sftp/cancel.h"
#include "sftp/client.h"
#include "sftp/file_entry.h"
#include "sftp/transfer.h"

namespace kelvor::sftp {

// Progress comes in chunks of this size (one call per chunk, in order), and
// it is the size of every read and write request when the server does not
// announce its limits.
inline constexpr uint32_t kChunkSize = 32 * 1024;

// Largest read or write request, used when the server's limits
// (limits@openssh.com) allow it: a whole number of chunks. Fewer, larger
// requests mean fewer packets and wake-ups on both sides; OpenSSH's server
// allows 255 KiB, so requests to it are 224 KiB.
inline constexpr uint32_t kMaxRequestSize = 256 * 1024;

// Bytes a download keeps in flight, and at most this many requests. Memory
// per transfer stays near this bound; 4 MiB covers the bandwidth-delay
// product of a fast link while keeping the channel fair to other users.
inline constexpr std::size_t kTransferWindowBytes = 4 * 1024 * 1024;
inline constexpr std::size_t kTransferWindow = 64;

// Bytes an upload keeps in flight. Whatever the server has not yet taken
// (its SSH window is 2 MiB with OpenSSH) waits in our own queues, ahead of
// every other channel's bytes, keystrokes included: 1 MiB keeps that queue
// short and measured fastest on loopback (bench/sftp_ssh.sh), at the cost of
// 1 MiB per round trip on a long link.
inline constexpr std::size_t kUploadWindowBytes = 1024 * 1024;

// The most a download and an upload keep in flight once sized to the link
// (detail::Pacer: the link's bandwidth-delay product plus a short queue,
// starting from kTransferWindowBytes and kUploadWindowBytes).
// Downloads: 8 MiB fills 80 MB/s at 100 ms and 400 MB/s at 20 ms, and is
// also the most memory the replies of one transfer can hold. Uploads: the
// server's window (2 MiB per channel for OpenSSH's sshd) caps what is on the
// wire; 4 MiB, twice that, keeps its window in use while its adjusts and our
// confirmations travel back, without a long queue here.
inline constexpr std::size_t kDownloadPaceCapBytes = 8 * 1024 * 1024;
inline constexpr std::size_t kUploadPaceCapBytes = 4 * 1024 * 1024;
// The receive window of the SFTP channel: above what downloads keep in
// flight, so that the channel window never is what limits them.
inline constexpr std::uint32_t kSftpReceiveWindow = 16 * 1024 * 1024;

// A transfer of at least kParallelThresholdBytes moves over up to
// kParallelChannels SFTP channels of the connection, each taking
// kParallelPieceBytes pieces as it is ready for them. On a long link one
// channel's window (about 2 MiB from OpenSSH's sshd) caps a single channel
// to a window per round trip; four of them carry four. On loopback and a LAN
// the server's one process per channel is what limits one channel: four
// moved 1.4-1.6 times as much as one (bench/sftp_connections.sh). A
// download starts on one channel and the others join once the link shows
// that one is not enough (detail::SharedPacer::wantsMore); a slow line keeps
// to one, where more would only queue more ahead of a terminal's echo. So
// does every transfer on a link learnt to be slow (one channel's pace well
// under its cap).
inline constexpr std::size_t kParallelChannels = 4;
inline constexpr int64_t kParallelThresholdBytes = 64 * 1024 * 1024;
inline constexpr uint32_t kParallelPieceBytes = 8 * 1024 * 1024;

// READDIR requests a listing keeps in flight on its handle (the server
// answers them in order, so the entries still arrive in its order).
inline constexpr std::size_t kReaddirWindow = 4;

// ReadFile refuses anything larger (the editor's limit).
inline constexpr int64_t kMaxReadFileSize = 1024 * 1024;

// How long NewSFTPSession waits for the server's VERSION.
inline constexpr std::chrono::seconds kHandshakeTimeout{30};

// (bytes copied so far, total bytes of the file); one call per chunk, in order.
using OnProgress = std::function<void(int64_t done, int64_t total)>;

// Runs one command line on a fresh exec channel of the host and answers its
// combined output. Failure texts: "new session: %w" when no channel could be
// opened (Chown returns it unchanged); otherwise the failure's description,
// " — " and the collected output (Chown prefixes "chown failed: ").
using CommandRunner = std::function<Result<std::string>(const std::string& cmd)>;

struct ChmodOpts {
  uint32_t mode = 0;       // the low twelve bits are sent
  bool recursive = false;  // also everything below a folder
  std::string applyTo;     // "files", "dirs", anything else: every entry
};

struct ChownOpts {
  int64_t uid = -1;  // negative: owner unchanged
  int64_t gid = -1;  // negative: group unchanged
  bool recursive = false;
  std::string applyTo;  // as ChmodOpts
};

// Opens the transport for a fresh client: wire its output to client->onData
// and its end to client->onClosed, then return it. A failure is wrapped as
// "failed to open SFTP session: %w".
using ChannelOpener = std::function<Result<std::shared_ptr<ByteChannel>>(std::shared_ptr<Client> client)>;

// The request size for a server limit on the data (0: none) and on the whole
// packet (0: none), given the packet's bytes besides the data: the largest
// whole number of chunks up to kMaxRequestSize within both, or the limit
// itself when that is less than a chunk.
uint32_t requestSizeFor(uint64_t dataLimit, uint64_t packetLimit, uint64_t overhead);
// Requests in flight for that request size: `bytes` worth, between 1 and
// kTransferWindow.
std::size_t windowFor(uint32_t requestSize, std::size_t bytes = kTransferWindowBytes);

class SFTPSession;

// Starts an SFTP session on a transport made by `open`. Blocking (one round trip).
// Error: "failed to open SFTP session: %w".
Result<std::unique_ptr<SFTPSession>> NewSFTPSession(const ChannelOpener& open);

// All operations are thread-safe and blocking; many may run at once on one
// session. Paths are used exactly as given.
class SFTPSession {
 public:
  // Adopts a started client. Prefer NewSFTPSession.
  explicit SFTPSession(std::shared_ptr<Client> client);
  // Closes the client.
  ~SFTPSession();
  SFTPSession(const SFTPSession&) = delete;
  SFTPSession& operator=(const SFTPSession&) = delete;

  // Closes the client; running and later operations fail. Idempotent.
  void Close();

  // Entries in server order, "." and ".." left out; kReaddirWindow READDIRs
  // in flight. Error: "listdir %s: %w".
  Result<std::vector<FileEntry>> ListDir(const std::string& path);

  // The whole file (at most kMaxReadFileSize bytes), which must be UTF-8 text.
  // Errors: "stat %s: %w", "FILE_TOO_LARGE:%d", "open %s: %w", "read %s: %w",
  // "file is not valid UTF-8 text".
  Result<std::string> ReadFile(const std::string& path);

  // Writes exactly `content` as the file's new content: under a name of its
  // own beside it, then renamed over it (see Upload). Where the folder
  // refuses a new file but the file itself may be written, it is rewritten
  // in place. Error: "open for write %s: %w", else the write's error.
  Status WriteFile(const std::string& path, const std::string& content);

  // Creates the directory and its missing parents; an existing directory is success.
  Status MkDir(const std::string& path);

  // Removes a file, or an empty directory (never recursively).
  Status Delete(const std::string& path);

  // One rename request; an existing target is the server's decision.
  Status Rename(const std::string& oldPath, const std::string& newPath);

  // Copies a local file to the server: OPEN, then writes of
  // writeRequestSize() bytes, writeWindow() in flight, with CLOSE right
  // behind the last one (it returns once CLOSE is answered; its status is not
  // reported). Progress: one call per kChunkSize chunk whatever the request
  // size. The data goes to a new file beside the target
  // (".NAME.kelvorssh-XXXXXXXX.part", with the target's permissions when it
  // exists), which then replaces the target in one rename
  // (posix-rename@openssh.com where offered); on failure or cancel that file
  // is removed and the target is untouched. A link as target keeps pointing
  // to the file it points to, which is replaced. Errors: "open local file:
  // %w", "open remote file: %w", kCancelledText, else the copy's error.
  Status Upload(const std::string& localPath, const std::string& remotePath, const OnProgress& onProgress,
                const CancelToken* cancel = nullptr);

  // Copies a remote file here, creating missing local folders (0755): OPEN
  // and STAT in one round trip, reads of readRequestSize() bytes,
  // readWindow() in flight, the one at the expected end among them; CLOSE is
  // sent without waiting. Progress as Upload. The data goes to a new local
  // file beside the target, renamed over it once complete, as Upload does
  // on the server; on failure or cancel it is removed.
  // Errors: "open remote file: %w", "create local file: %w", kCancelledText,
  // else the copy's.
  Status Download(const std::string& remotePath, const std::string& localPath, const OnProgress& onProgress,
                  const CancelToken* cancel = nullptr);

  // Sets permissions on the path, and below it when recursive, filtered by applyTo.
  Status Chmod(const std::string& path, const ChmodOpts& opts);

  // Sets permissions on everything below `folder` (depth first, listing order,
  // symbolic links not followed); stops at the first error.
  Status walkChmod(const std::string& folder, const ChmodOpts& opts);

  // Changes owner and group with sudo chown on the server through `run`.
  // Errors: "must specify at least UID or GID", "new session: %w", "chown failed: %w — %s".
  Status Chown(const CommandRunner& run, const std::string& path, const ChownOpts& opts);

  // Lets large transfers open more channels with `open` (kept for the
  // session's life, so it must not refer to anything shorter-lived). The
  // channels an earlier opener made are let go; a running transfer keeps
  // the ones it uses until it ends.
  void allowMoreChannels(ChannelOpener open);
  // How many channels a transfer of at least `threshold` bytes may use (1:
  // never more than the session's own). For tests and settings.
  void setParallel(std::size_t channels, int64_t threshold);
  // Channels a transfer of `size` bytes would use.
  std::size_t channelsFor(int64_t size) const;

  // The underlying client (for tests and diagnostics).
  Client& client() { return *client_; }

  // Request sizes and requests in flight of transfers on this session.
  uint32_t readRequestSize() const { return readSize_; }
  uint32_t writeRequestSize() const { return writeSize_; }
  std::size_t readWindow() const { return readWindow_; }
  std::size_t writeWindow() const { return writeWindow_; }

 private:
  Result<Attrs> stat(const std::string& path);
  Result<Attrs> lstat(const std::string& path);
  Result<std::string> open(const std::string& path, uint32_t pflags);
  Result<std::vector<NameEntry>> readDir(const std::string& path);
  Status setPermissions(const std::string& path, uint32_t mode);
  Status simple(const Client::Encoder& encode);
  // Asks for the server's limits when it announces them and sizes transfers.
  void learnLimits();
  // Sends CLOSE without waiting for the answer.
  void closeHandleAsync(const std::string& handle);

  // What a write to a path replaces: the file a link points to, else the
  // path itself, with its attributes when it exists.
  struct RemoteTarget {
    std::string path;
    std::optional<Attrs> existing;
  };
  Result<RemoteTarget> resolveTarget(const std::string& path);
  // Puts `from` in the place of `to`, replacing it.
  Status renameOver(const std::string& from, const std::string& to);
  // The write to a partial file and the rename of Upload; an open failure is
  // wrapped in `openContext`. With `pieces`, `total` bytes may be written
  // over several channels.
  Status writeReplacing(const std::string& path, const detail::ChunkSource& source,
                        const std::function<void(std::size_t n)>& acked, const CancelToken* cancel,
                        bool inPlaceFallback, const std::string& openContext,
                        const detail::PieceSource* pieces = nullptr, int64_t total = 0);
  // More started clients on channels of their own (at most n; fewer when
  // they cannot be opened), kept for later transfers.
  std::vector<std::shared_ptr<Client>> helpers(std::size_t n);
  // The parallel forms: the session's own client with `handle` open on the
  // remote file, and up to n - 1 helpers.
  Status downloadParallel(const std::string& remotePath, const std::string& handle, uint64_t total, int fd,
                          const std::string& localPath, const std::function<void(std::size_t)>& progress,
                          const CancelToken* cancel, std::size_t n);
  Status uploadParallel(const std::string& partial, const std::string& handle, uint64_t total,
                        const detail::PieceSource& pieces, const std::function<void(std::size_t)>& acked,
                        const CancelToken* cancel, std::size_t n);

  std::shared_ptr<Client> client_;
  mutable std::mutex helpersMu_;
  ChannelOpener open_;                             // under helpersMu_
  std::vector<std::shared_ptr<Client>> helpers_;  // under helpersMu_
  std::atomic<std::size_t> parallel_{kParallelChannels};
  std::atomic<int64_t> parallelThreshold_{kParallelThresholdBytes};
  uint32_t readSize_ = kChunkSize;
  uint32_t writeSize_ = kChunkSize;
  std::size_t readWindow_ = windowFor(kChunkSize);
  std::size_t writeWindow_ = windowFor(kChunkSize, kUploadWindowBytes);
  bool posixRename_ = false;  // the server offers posix-rename@openssh.com
  // What transfers have learnt of the link, for the next one to start from.
  mutable std::mutex paceMu_;
  detail::Pacer downPace_{kTransferWindowBytes, kDownloadPaceCapBytes};  // under paceMu_
  detail::Pacer upPace_{kUploadWindowBytes, kUploadPaceCapBytes, detail::Pacer::Style::Margin};  // under paceMu_
  detail::Pacer pacerFor(bool upload);
  void learnt(bool upload, const detail::Pacer& p);
};


// "%d:%d", "%d", ":%d" or "" for the ids that are not negative.
std::string buildChownTarget(int64_t uid, int64_t gid);

// The sudo chown (or sudo find … -exec chown) command line for the path; a
// relative path starting with "-" gets "./" in front, so neither tool takes
// it for an option.
std::string buildChownCmd(const std::string& target, const std::string& path, int64_t uid, int64_t gid,
                          bool recursive, const std::string& applyTo);

// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or values above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

}  // namespace kelvor::sftp
