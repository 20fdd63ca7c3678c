// The file operations of one SFTP session: listing, whole small files,
// directories, transfers with progress, permissions and ownership.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"
#include "sftp/client.h"
#include "sftp/file_entry.h"

namespace kelvor::sftp {

// Transfers move data in chunks of this size; ReadFile and WriteFile too.
inline constexpr uint32_t kChunkSize = 32 * 1024;

// Read or write requests one transfer keeps in flight. Memory per transfer is
// at most this many chunks; 64 x 32 KiB = 2 MiB covers the bandwidth-delay
// product of a fast link while keeping the channel fair to other users.
inline constexpr std::size_t kTransferWindow = 64;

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

  // Entries in server order, "." and ".." left out. Error: "listdir %s: %w".
  Result<std::vector<FileEntry>> ListDir(const std::string& path);

  // The whole file (at most kMaxReadFileSize bytes), which must be UTF-8 text.
  // Errors: "stat %s: %w", "FILE_TOO_LARGE:%d", "open %s: %w", "read %s: %w",
  // "file is not valid UTF-8 text".
  Result<std::string> ReadFile(const std::string& path);

  // Creates or truncates the file and writes exactly `content`.
  // Error: "open for write %s: %w", else the write's error.
  Status WriteFile(const std::string& path, const std::string& content);

  // Creates the directory and its missing parents; an existing directory is success.
  Status MkDir(const std::string& path);

  // Removes a file, or an empty directory (never recursively).
  Status Delete(const std::string& path);

  // One rename request; an existing target is the server's decision.
  Status Rename(const std::string& oldPath, const std::string& newPath);

  // Copies a local file to the server. Errors: "open local file: %w",
  // "open remote file: %w", else the copy's error. A partial file stays.
  Status Upload(const std::string& localPath, const std::string& remotePath, const OnProgress& onProgress);

  // Copies a remote file here, creating missing local folders (0755).
  // Errors: "open remote file: %w", "create local file: %w", else the copy's.
  Status Download(const std::string& remotePath, const std::string& localPath, const OnProgress& onProgress);

  // Sets permissions on the path, and below it when recursive, filtered by applyTo.
  Status Chmod(const std::string& path, const ChmodOpts& opts);

  // Sets permissions on everything below `folder` (depth first, listing order,
  // symbolic links not followed); stops at the first error.
  Status walkChmod(const std::string& folder, const ChmodOpts& opts);

  // Changes owner and group with sudo chown on the server through `run`.
  // Errors: "must specify at least UID or GID", "new session: %w", "chown failed: %w — %s".
  Status Chown(const CommandRunner& run, const std::string& path, const ChownOpts& opts);

  // The underlying client (for tests and diagnostics).
  Client& client() { return *client_; }

 private:
  Result<Attrs> stat(const std::string& path);
  Result<Attrs> lstat(const std::string& path);
  Result<std::string> open(const std::string& path, uint32_t pflags);
  Status closeHandle(const std::string& handle);
  Result<std::vector<NameEntry>> readDir(const std::string& path);
  Status setPermissions(const std::string& path, uint32_t mode);
  Status simple(const Client::Encoder& encode);

  std::shared_ptr<Client> client_;
};

// "%d:%d", "%d", ":%d" or "" for the ids that are not negative.
std::string buildChownTarget(int64_t uid, int64_t gid);

// The sudo chown (or sudo find … -exec chown) command line for the path.
std::string buildChownCmd(const std::string& target, const std::string& path, int64_t uid, int64_t gid,
                          bool recursive, const std::string& applyTo);

// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or values above U+10FFFF).
bool isValidUtf8(std::string_view bytes);

}  // namespace kelvor::sftp
