/*
 * Carries out file operations on a server as SFTP requests over one Client, with extra channels
 * for large transfers. Single operations wait for their reply and turn a wrong type or a failure
 * status into an error. Upload and WriteFile meet in writeReplacing, which fills a partial file
 * beside the resolved target and renames it over; Download does the same locally through
 * PartialFile. Request sizes and windows are settled in the constructor, while the pace a transfer
 * learns is kept under paceMu_ for the next one in the same direction. Chown is the exception: it
 * runs a shell command.
 */
#include "sftp/session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <random>
#include <utility>

#include "common/paths.h"
#include "common/unique_fd.h"
#include "sftp/partial_file.h"
#include "sftp/transfer.h"
#include "ssh/shell_quote.h"

namespace kelvor::sftp {
using detail::PartialFile;
using detail::partialNameBeside;
namespace {

// The reply must be of type `want`; a STATUS instead is the server's error.
Result<Reply> expect(Result<Reply> r, PacketType want) {
  if (!r) return r;
  Reply& rep = r.value();
  if (rep.type == want) return r;
  if (rep.type == PacketType::Status) return Error{statusText(rep.status, rep.message)};
  return Error{"malformed packet: unexpected reply type " + std::to_string(static_cast<int>(rep.type))};
}

// For requests that are answered by a STATUS even when they succeed: Ok is success here, while
// expect() treats a STATUS it did not ask for as an error whatever its code.
Status expectOk(Result<Reply> r) {
  if (!r) return std::move(r).takeError();
  const Reply& rep = r.value();
  if (rep.type != PacketType::Status) {
    return Error{"malformed packet: unexpected reply type " + std::to_string(static_cast<int>(rep.type))};
  }
  if (rep.status != StatusCode::Ok) return Error{statusText(rep.status, rep.message)};
  return {};
}

Error systemError(const char* op, const std::string& path, int err) {
  return Error{std::string(op) + " " + path + ": " + systemErrorText(err)};
}

// The last element of a name the server sent.
std::string baseName(const std::string& name) {
  auto slash = name.find_last_of('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool isDot(const std::string& name) { return name == "." || name == ".."; }

// The ApplyTo filter: true when the entry is left alone.
bool skipped(const std::string& applyTo, bool isDir) {
  // Any other value of applyTo leaves nothing out.
  return (applyTo == "files" && isDir) || (applyTo == "dirs" && !isDir);
}

// Without permissions in the attributes the type is unknown, and the entry counts as no folder.
bool attrsAreDir(const Attrs& a) { return a.has(attr::kPermissions) && isDirMode(a.permissions); }

Status writeAll(int fd, std::string_view data, const std::string& path) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return systemError("write", path, errno);
    }
    // write() may take less than it was given; the rest goes round again.
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// The folder part of a local path; empty when there is none to create.
std::string localParent(const std::string& path) {
  auto slash = path.find_last_of('/');
  // "/home/u/a.txt" gives "/home/u"; "a.txt" and "/a.txt" give nothing, as the current folder and
  // the root need no creating.
  if (slash == std::string::npos || slash == 0) return "";
  return path.substr(0, slash);
}

// Sends the request packets in one write and waits for every reply, in order.
std::vector<Result<Reply>> callAll(Client& client, std::vector<std::string> packets) {
  std::vector<std::shared_ptr<std::promise<Result<Reply>>>> promises;
  std::vector<Client::Callback> callbacks;
  std::string bytes;
  for (auto& p : packets) {
    auto promise = std::make_shared<std::promise<Result<Reply>>>();
    // The callback shares ownership of the promise, so the promise lives until the callback is
    // gone, whichever thread that happens on.
    callbacks.push_back([promise](Result<Reply> r) { promise->set_value(std::move(r)); });
    promises.push_back(std::move(promise));
    bytes += p;
  }
  std::vector<Result<Reply>> out;
  Status st = client.submitPackets(std::move(bytes), std::move(callbacks));
  // If the packets could not be submitted, no future is waited for: each result is then the submit
  // error, so callers can index one result per packet either way.
  for (auto& p : promises) out.push_back(st ? p->get_future().get() : Result<Reply>(Error{st.error()}));
  return out;
}

// Fills dst from the file descriptor until `max` bytes or end of file.
Result<std::size_t> readFull(int fd, char* dst, std::size_t max, const std::string& path) {
  // A count below max therefore means end of file and not just a short read; 0 means nothing was
  // left.
  std::size_t got = 0;
  while (got < max) {
    ssize_t n = ::read(fd, dst + got, max - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return systemError("read", path, errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// Bytes of a READ reply besides the data (type, id, length), and of a WRITE
// request (type, id, handle of at most 256 bytes with its length, offset,
// data length).
constexpr uint64_t kReadReplyOverhead = 1 + 4 + 4;
constexpr uint64_t kWriteRequestOverhead = 1 + 4 + 4 + 256 + 8 + 4;

}  // namespace

// The data size of one request under the server's limits, where 0 means no limit. Overhead comes
// off the packet limit first, and a packet limit no larger than the overhead gives 1 instead of
// wrapping below zero: with a limit of 100 and an overhead of 277 the result is 1. Rounding down
// to whole chunks comes last and leaves sizes under one chunk as they are.
uint32_t requestSizeFor(uint64_t dataLimit, uint64_t packetLimit, uint64_t overhead) {
  uint64_t n = kMaxRequestSize;
  if (dataLimit > 0) n = std::min(n, dataLimit);
  if (packetLimit > 0) n = std::min(n, packetLimit > overhead ? packetLimit - overhead : 1);
  if (n >= kChunkSize) n -= n % kChunkSize;
  return static_cast<uint32_t>(std::max<uint64_t>(n, 1));
}

// How many requests of this size fit in the given bytes: 1,000,000 bytes at 100,000 each make 10,
// unless kTransferWindow is lower. Requests larger than the whole budget still get a window of 1,
// since a transfer needs one in flight to move at all.
std::size_t windowFor(uint32_t requestSize, std::size_t bytes) {
  return std::clamp<std::size_t>(bytes / std::max<uint32_t>(requestSize, 1), 1, kTransferWindow);
}

// The client exists before its channel because the opener takes it as argument.
Result<std::unique_ptr<SFTPSession>> NewSFTPSession(const ChannelOpener& open) {
  auto client = std::make_shared<Client>();
  Result<std::shared_ptr<ByteChannel>> ch = open(client);
  if (!ch) return wrapError("failed to open SFTP session", ch.error());
  if (Status st = client->start(std::move(ch).value(), kHandshakeTimeout); !st) {
    return wrapError("failed to open SFTP session", st.error());
  }
  // The session is made only after the handshake: its constructor reads the server's extensions
  // and may send a request of its own.
  return std::make_unique<SFTPSession>(std::move(client));
}

SFTPSession::SFTPSession(std::shared_ptr<Client> client) : client_(std::move(client)) { learnLimits(); }

// Asks the server for its limits, once, from the constructor. Nothing here is reported as an
// error: on each early return the sizes and windows keep the values they had, and the session
// works with those.
void SFTPSession::learnLimits() {
  const std::vector<ExtensionPair> exts = client_->extensions();
  // The extension's data is its version; one announced with anything but "1" counts as absent.
  posixRename_ = std::any_of(exts.begin(), exts.end(), [](const ExtensionPair& e) {
    return e.name == kPosixRenameExtension && e.data == "1";
  });
  const bool announced = std::any_of(exts.begin(), exts.end(), [](const ExtensionPair& e) {
    return e.name == kLimitsExtension && e.data == "1";
  });
  if (!announced) return;
  Result<Reply> r = expect(client_->call([](uint32_t id) { return encodeExtended(id, kLimitsExtension); }),
                           PacketType::ExtendedReply);
  if (!r) return;
  Result<ServerLimits> l = decodeLimits(r.value().extendedData);
  if (!l) return;
  readSize_ = requestSizeFor(l.value().maxReadLength, l.value().maxPacketLength, kReadReplyOverhead);
  writeSize_ = requestSizeFor(l.value().maxWriteLength, l.value().maxPacketLength, kWriteRequestOverhead);
  // The windows come after the sizes because they are derived from them: smaller requests allow
  // more in flight for the same number of bytes.
  readWindow_ = windowFor(readSize_);
  writeWindow_ = windowFor(writeSize_, kUploadWindowBytes);
}

// Hands out a copy, so a transfer adjusts its pace without holding the lock, and restarts the copy
// only, leaving the stored pacer as it was. learnt() puts the copy back afterwards; when two
// transfers in one direction overlap, the one that ends last decides what is kept.
detail::Pacer SFTPSession::pacerFor(bool upload) {
  std::lock_guard<std::mutex> lk(paceMu_);
  detail::Pacer p = upload ? upPace_ : downPace_;
  p.restart();
  return p;
}

void SFTPSession::learnt(bool upload, const detail::Pacer& p) {
  std::lock_guard<std::mutex> lk(paceMu_);
  (upload ? upPace_ : downPace_) = p;
}

// Sends the CLOSE without waiting for its reply, which is dropped, so a failure to close goes
// unreported.
void SFTPSession::closeHandleAsync(const std::string& handle) {
  (void)client_->submit([&](uint32_t id) { return encodeClose(id, handle); }, [](Result<Reply>) {});
}

SFTPSession::~SFTPSession() { Close(); }

// Also run by the destructor, so after an explicit call the clients are closed a second time.
void SFTPSession::Close() {
  client_->close("session closed");
  // A parallel transfer adds helpers from a thread of its own and holds this lock while it opens
  // them. Waiting for it here means that those channels are in the list, and are closed, too.
  std::lock_guard<std::mutex> lk(helpersMu_);
  for (auto& h : helpers_) h->close("session closed");
}

Status SFTPSession::simple(const Client::Encoder& encode) { return expectOk(client_->call(encode)); }

Result<Attrs> SFTPSession::stat(const std::string& path) {
  Result<Reply> r = expect(client_->call([&](uint32_t id) { return encodeStat(id, path); }), PacketType::Attrs);
  if (!r) return std::move(r).takeError();
  return std::move(r.value().attrs);
}

// Describes a link itself, where stat() follows it. resolveTarget relies on this to notice that a
// path is a link.
Result<Attrs> SFTPSession::lstat(const std::string& path) {
  Result<Reply> r = expect(client_->call([&](uint32_t id) { return encodeLstat(id, path); }), PacketType::Attrs);
  if (!r) return std::move(r).takeError();
  return std::move(r.value().attrs);
}

// The handle stays open on the server until a CLOSE is sent for it, which is up to the caller.
Result<std::string> SFTPSession::open(const std::string& path, uint32_t pflags) {
  Result<Reply> r =
      expect(client_->call([&](uint32_t id) { return encodeOpen(id, path, pflags, Attrs{}); }), PacketType::Handle);
  if (!r) return std::move(r).takeError();
  return std::move(r.value().handle);
}

Result<std::vector<NameEntry>> SFTPSession::readDir(const std::string& path) {
  Result<Reply> h = expect(client_->call([&](uint32_t id) { return encodeOpendir(id, path); }), PacketType::Handle);
  if (!h) return std::move(h).takeError();
  const std::string handle = std::move(h.value().handle);
  // Several READDIRs in flight on the handle: the server answers them in
  // order, each with the next entries, then end of file to all the rest.
  std::deque<std::future<Result<Reply>>> inFlight;
  // Sends n READDIRs in one write and queues their futures in the same order, so that the front of
  // inFlight belongs to the oldest request.
  auto issue = [&](std::size_t n) -> Status {
    std::string bytes;
    std::vector<Client::Callback> callbacks;
    for (std::size_t i = 0; i < n; i++) {
      auto promise = std::make_shared<std::promise<Result<Reply>>>();
      inFlight.push_back(promise->get_future());
      callbacks.push_back([promise](Result<Reply> r) { promise->set_value(std::move(r)); });
      bytes += encodeReaddir(0, handle);
    }
    Status st = client_->submitPackets(std::move(bytes), std::move(callbacks));
    // Futures of requests that were not sent must not be waited for; the failed status ends the
    // loop below.
    if (!st) inFlight.clear();
    return st;
  };
  std::vector<NameEntry> out;
  Status result = issue(kReaddirWindow);
  while (result && !inFlight.empty()) {
    Result<Reply> r = inFlight.front().get();
    inFlight.pop_front();
    // End of file is the normal end. The requests still in flight are abandoned here, but their
    // callbacks own the promises, so late replies have somewhere to go.
    if (r && r.value().type == PacketType::Status && r.value().status == StatusCode::Eof) break;
    r = expect(std::move(r), PacketType::Name);
    if (!r) {
      result = std::move(r).takeError();
      break;
    }
    for (auto& n : r.value().names) out.push_back(std::move(n));
    // One new request for each reply used keeps the window at kReaddirWindow until the end.
    result = issue(1);
  }
  // Reached on success and on failure alike, so the handle is not left open by a listing that
  // broke off.
  closeHandleAsync(handle);
  if (!result) return std::move(result).takeError();
  return out;
}

// The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type:
// 0100644 is sent as 0644.
Status SFTPSession::setPermissions(const std::string& path, uint32_t mode) {
  return simple([&](uint32_t id) { return encodeSetstat(id, path, permissionsOnly(mode & 07777)); });
}

Result<std::vector<FileEntry>> SFTPSession::ListDir(const std::string& path) {
  Result<std::vector<NameEntry>> names = readDir(path);
  if (!names) return wrapError("listdir " + path, names.error());
  std::vector<FileEntry> out;
  out.reserve(names.value().size());
  for (const NameEntry& n : names.value()) {
    // Cutting to the last element keeps the entry's path inside the listed folder: "a/b" becomes
    // "b". It comes before the dot check, so that "x/.." is dropped just like "..".
    std::string name = baseName(n.filename);
    if (isDot(name)) continue;
    FileEntry e;
    e.path = path + "/" + name;
    e.name = std::move(name);
    e.size = static_cast<int64_t>(n.attrs.size);
    e.mode = modeText(n.attrs.permissions);
    e.isDir = attrsAreDir(n.attrs);
    e.modTime = localTime(n.attrs.mtime);
    out.push_back(std::move(e));
  }
  return out;
}

// Reads a whole text file into memory, refusing one above kMaxReadFileSize. The size is checked
// twice: from STAT before any data is read, and against the bytes that really arrive.
Result<std::string> SFTPSession::ReadFile(const std::string& path) {
  // STAT and OPEN go out together: one round trip for both.
  std::vector<Result<Reply>> r =
      callAll(*client_, {encodeStat(0, path), encodeOpen(0, path, open_flag::kRead, Attrs{})});
  Result<Reply> a = expect(std::move(r[0]), PacketType::Attrs);
  Result<Reply> h = expect(std::move(r[1]), PacketType::Handle);
  if (!a || a.value().attrs.size > static_cast<uint64_t>(kMaxReadFileSize)) {
    // The OPEN was sent without knowing the STAT's answer, so it may have succeeded although the
    // file is refused; its handle has to be closed here.
    if (h) closeHandleAsync(h.value().handle);
    if (!a) return wrapError("stat " + path, a.error());
    return Error{"FILE_TOO_LARGE:" + std::to_string(a.value().attrs.size)};
  }
  if (!h) return wrapError("open " + path, h.error());
  const uint64_t size = a.value().attrs.size;
  const std::string handle = std::move(h.value().handle);
  std::string out;
  out.reserve(size);
  // Tells the limit's error from a failed read, so that its text still starts with
  // "FILE_TOO_LARGE:" and is not wrapped.
  bool tooLarge = false;
  Status st = detail::pipelinedRead(*client_, handle, size, readSize_, readWindow_,
                                    [&](std::string_view data) -> Status {
                                      // The file grew past the limit while we read it.
                                      if (out.size() + data.size() > static_cast<uint64_t>(kMaxReadFileSize)) {
                                        tooLarge = true;
                                        return Error{"FILE_TOO_LARGE:" + std::to_string(out.size() + data.size())};
                                      }
                                      out.append(data);
                                      return {};
                                    });
  closeHandleAsync(handle);
  if (!st) {
    if (tooLarge) return std::move(st).takeError();
    return wrapError("read " + path, st.error());
  }
  // Checked on the complete content, because a character may be split between two blocks of data.
  if (!isValidUtf8(out)) return Error{"file is not valid UTF-8 text"};
  return out;
}

// Saves through writeReplacing, with the in-place fallback allowed. It passes no pieces, so it
// stays on one channel whatever the size, and it has neither progress nor cancel.
Status SFTPSession::WriteFile(const std::string& path, const std::string& content) {
  std::size_t pos = 0;
  return writeReplacing(
      path,
      [&](char* dst, std::size_t max) -> Result<std::size_t> {
        // Once everything is handed out this is 0, the same sign of the end that readFull gives
        // for an upload.
        const std::size_t n = std::min(max, content.size() - pos);
        content.copy(dst, n, pos);
        pos += n;
        return n;
      },
      nullptr, nullptr, true, "open for write " + path);
}

// Creates the folder and its missing parents, outermost first. An existing folder is success, also
// when reached through a link, since STAT follows links; anything else under that name is an
// error.
Status SFTPSession::MkDir(const std::string& path) {
  if (Result<Attrs> a = stat(path)) {
    if (attrsAreDir(a.value())) return {};
    return Error{"mkdir " + path + ": not a directory"};
  }
  std::size_t i = path.size();
  while (i > 0 && path[i - 1] == '/') i--;
  // Trailing slashes are left out, then the last element: for "/a/b/" i stops at 4 and j at 3, so
  // the parent is "/a".
  std::size_t j = i;
  while (j > 0 && path[j - 1] != '/') j--;
  // For "/a" j is 1 and for "a" it is 0: only the root or the current folder is above, and the
  // recursion ends.
  if (j > 1) {
    if (Status st = MkDir(path.substr(0, j - 1)); !st) return st;
  }
  Status st = simple([&](uint32_t id) { return encodeMkdir(id, path, Attrs{}); });
  if (!st) {
    // Someone else may have created it meanwhile.
    if (Result<Attrs> b = lstat(path); b && attrsAreDir(b.value())) return {};
  }
  return st;
}

Status SFTPSession::Delete(const std::string& path) {
  Result<Attrs> a = stat(path);
  if (!a) return std::move(a).takeError();
  // SFTP has separate requests for folders and files. RMDIR is meant for an empty folder, and
  // nothing here empties it first.
  if (attrsAreDir(a.value())) return simple([&](uint32_t id) { return encodeRmdir(id, path); });
  return simple([&](uint32_t id) { return encodeRemove(id, path); });
}

// Sends the plain RENAME; what happens when newPath exists is the server's decision. Replacing a
// target is renameOver's work.
Status SFTPSession::Rename(const std::string& oldPath, const std::string& newPath) {
  return simple([&](uint32_t id) { return encodeRename(id, oldPath, newPath); });
}

Status SFTPSession::Upload(const std::string& localPath, const std::string& remotePath,
                           const OnProgress& onProgress, const CancelToken* cancel) {
  UniqueFd local(::open(localPath.c_str(), O_RDONLY | O_CLOEXEC));
  if (local.get() < 0) return wrapError("open local file", systemError("open", localPath, errno).text);
  struct stat st {};
  // Asking the open descriptor, not the path, gives the size of the very file that is read below.
  if (::fstat(local.get(), &st) != 0) return systemError("stat", localPath, errno);
  const int64_t total = st.st_size;
  detail::ChunkProgress progress(onProgress, total, kChunkSize);
  std::mutex progressMu;  // the parallel form confirms from several threads
  // The source for several channels: pread takes its offset as an argument and leaves the
  // descriptor's position alone, so threads can read different pieces through one descriptor.
  const detail::PieceSource pieces = [&](uint64_t offset, char* dst, uint32_t length) -> Status {
    for (uint32_t got = 0; got < length;) {
      ssize_t n = ::pread(local.get(), dst + got, length - got, static_cast<off_t>(offset + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return systemError("read", localPath, errno);
      // The pieces were laid out from the size at the start, so end of file inside one means data
      // is missing, and the upload fails.
      if (n == 0) return Error{"read " + localPath + ": the file became shorter during the transfer"};
      got += static_cast<uint32_t>(n);
    }
    return {};
  };
  // Both sources go along, the sequential one for a single channel and the pieces for several;
  // writeReplacing uses one of them.
  Status copied = writeReplacing(
      remotePath, [&](char* dst, std::size_t max) { return readFull(local.get(), dst, max, localPath); },
      [&](std::size_t n) {
        std::lock_guard<std::mutex> lk(progressMu);
        progress.add(static_cast<int64_t>(n));
      },
      cancel, false, "open remote file", &pieces, total);
  // Only now is the remote file in its place, so the final report does not come before the rename.
  if (copied) progress.finish();
  return copied;
}

Result<SFTPSession::RemoteTarget> SFTPSession::resolveTarget(const std::string& path) {
  Result<Attrs> a = lstat(path);
  // Missing (or not to be looked at): the open that follows says why, if anything.
  if (!a) return RemoteTarget{path, std::nullopt};
  // The mask picks out the file type, and 0120000 is a symbolic link: a mode of 0120777 matches,
  // 0100644 does not.
  if (a.value().has(attr::kPermissions) && (a.value().permissions & 0170000) == 0120000) {
    // A link stays a link: what it points to is what gets replaced.
    Result<Reply> r = expect(client_->call([&](uint32_t id) { return encodeRealpath(id, path); }), PacketType::Name);
    // If REALPATH fails or gives other than one name, the path itself is used, as for an ordinary
    // file.
    if (r && r.value().names.size() == 1) {
      std::string real = r.value().names[0].filename;
      Result<Attrs> b = stat(real);
      if (b) return RemoteTarget{std::move(real), std::move(b).value()};
      // The link leads to something that cannot be looked at, perhaps not there yet. The resolved
      // name is still the one to write, without permissions to carry over.
      return RemoteTarget{std::move(real), std::nullopt};
    }
  }
  return RemoteTarget{path, std::move(a).value()};
}

Status SFTPSession::renameOver(const std::string& from, const std::string& to) {
  // This extension has the meaning of POSIX rename: an existing target is replaced in one step,
  // with no removal before it.
  if (posixRename_) return simple([&](uint32_t id) { return encodePosixRename(id, from, to); });
  Status st = Rename(from, to);
  // If there is nothing at the target, it was not in the way, and the first error stands. It also
  // stands when the removal below is refused, as it says more about what was asked for.
  if (st || !lstat(to)) return st;
  // Plain RENAME refuses an existing target: remove it, then try once more.
  if (Status rm = simple([&](uint32_t id) { return encodeRemove(id, to); }); !rm) return st;
  return Rename(from, to);
}

// The common path of uploads and saves: resolve links, create a partial file, fill it over one or
// several channels, rename it over the target, and remove it if a step after its creation failed.
Status SFTPSession::writeReplacing(const std::string& path, const detail::ChunkSource& source,
                                   const std::function<void(std::size_t n)>& acked, const CancelToken* cancel,
                                   bool inPlaceFallback, const std::string& openContext,
                                   const detail::PieceSource* pieces, int64_t total) {
  Result<RemoteTarget> target = resolveTarget(path);
  if (!target) return std::move(target).takeError();
  const RemoteTarget& t = target.value();
  Attrs attrs;
  // The partial file becomes the target, so it is created with the target's permissions. For a new
  // file the attributes stay empty and the server chooses.
  if (t.existing && t.existing->has(attr::kPermissions)) attrs = permissionsOnly(t.existing->permissions & 07777);
  // Beside the resolved path and not the given one: the rename then stays within one folder, also
  // when the path is a link into another.
  const std::string partial = partialNameBeside(t.path);
  Result<Reply> h = expect(client_->call([&](uint32_t id) {
    return encodeOpen(id, partial, open_flag::kWrite | open_flag::kCreate | open_flag::kExclusive, attrs);
  }), PacketType::Handle);
  if (!h) {
    // A file that may be written but not replaced (its folder is not
    // writable): the editor still saves it, in place.
    if (!inPlaceFallback || !t.existing) return wrapError(openContext, h.error());
    // No partial file exists on this branch, so there is nothing to rename or remove, and it
    // returns by itself.
    Result<std::string> direct = open(t.path, open_flag::kWrite | open_flag::kCreate | open_flag::kTruncate);
    if (!direct) return wrapError(openContext, direct.error());
    detail::Pacer pacer = pacerFor(true);
    Status st = detail::pipelinedWrite(*client_, direct.value(), writeSize_, writeWindow_, source, acked, true, cancel,
                                       &pacer);
    learnt(true, pacer);
    return st;
  }
  Status st;
  // Several channels need a source that can be read at any offset. Without pieces, or when
  // channelsFor answers 1, the sequential source serves.
  if (const std::size_t n = pieces ? channelsFor(total) : 1; n > 1) {
    st = uploadParallel(partial, h.value().handle, static_cast<uint64_t>(total), *pieces, acked, cancel, n);
  } else {
    detail::Pacer pacer = pacerFor(true);
    st = detail::pipelinedWrite(*client_, h.value().handle, writeSize_, writeWindow_, source, acked, true, cancel,
                                &pacer);
    // Stored whatever the result was; uploadParallel stores its own pace, and only after success.
    learnt(true, pacer);
  }
  // The rename waits for a successful write, so a failed or cancelled one leaves the target as it
  // was.
  if (st) st = renameOver(partial, t.path);
  // The CLOSE went out before this, so the server removes a closed file.
  if (!st) (void)simple([&](uint32_t id) { return encodeRemove(id, partial); });
  return st;
}

// Opens the remote file first and touches the local side only once its handle and size are known,
// so a missing remote file leaves no new folders behind.
Status SFTPSession::Download(const std::string& remotePath, const std::string& localPath,
                             const OnProgress& onProgress, const CancelToken* cancel) {
  // OPEN and STAT go out together: one round trip for both.
  std::vector<Result<Reply>> r =
      callAll(*client_, {encodeOpen(0, remotePath, open_flag::kRead, Attrs{}), encodeStat(0, remotePath)});
  Result<Reply> h = expect(std::move(r[0]), PacketType::Handle);
  if (!h) return wrapError("open remote file", h.error());
  const std::string handle = std::move(h.value().handle);
  Result<Reply> a = expect(std::move(r[1]), PacketType::Attrs);
  if (!a) {
    // The path may have changed between the two: the open file decides.
    a = expect(client_->call([&](uint32_t id) { return encodeFstat(id, handle); }), PacketType::Attrs);
    if (!a) {
      closeHandleAsync(handle);
      return std::move(a).takeError();
    }
  }
  const int64_t total = static_cast<int64_t>(a.value().attrs.size);
  // From here errors are carried in this status instead of returned, so that every outcome passes
  // the close of the handle at the end.
  Status copied;
  {
    std::string parent = localParent(localPath);
    if (!parent.empty()) copied = makeDirs(parent, 0755);
    if (copied) {
      // Its destructor removes the partial file at the end of this block unless commit()
      // succeeded.
      PartialFile local(localPath);
      copied = local.create();
      if (copied) {
        detail::ChunkProgress progress(onProgress, total, kChunkSize);
        if (const std::size_t n = channelsFor(total); n > 1) {
          // The channels report from threads of their own, and the progress object is shared by
          // them.
          std::mutex progressMu;
          copied = downloadParallel(remotePath, handle, static_cast<uint64_t>(total), local.fd(), localPath,
                                    [&](std::size_t k) {
                                      std::lock_guard<std::mutex> lk(progressMu);
                                      progress.add(static_cast<int64_t>(k));
                                    },
                                    cancel, n);
          // The file takes its final name before the last report, so whoever sees the end of the
          // progress finds it in place.
          if (copied) copied = local.commit();
          if (copied) progress.finish();
        } else {
        detail::Pacer pacer = pacerFor(false);
        copied = detail::pipelinedRead(
            *client_, handle, static_cast<uint64_t>(total), readSize_, readWindow_,
            [&](std::string_view data) -> Status {
              // The data comes without an offset and is appended at the descriptor's position. The
              // parallel form gets offsets and uses pwrite instead.
              if (Status st = writeAll(local.fd(), data, localPath); !st) return st;
              progress.add(static_cast<int64_t>(data.size()));
              return {};
            },
            cancel, &pacer);
        // The pace is kept before the result is looked at, so even a cancelled download passes on
        // what it measured.
        learnt(false, pacer);
        if (copied) copied = local.commit();
        if (copied) progress.finish();
        }
      }
    }
  }
  // Nothing depends on the answer; the server handles it before any later
  // request on this session.
  closeHandleAsync(handle);
  return copied;
}

Status SFTPSession::Chmod(const std::string& path, const ChmodOpts& opts) {
  Result<Attrs> a = stat(path);
  if (!a) return std::move(a).takeError();
  const bool dir = attrsAreDir(a.value());
  // The filter spares the folder's own mode but does not stop the descent: with applyTo "files" a
  // folder stays as it is and its files are still changed.
  if (!skipped(opts.applyTo, dir)) {
    if (Status st = setPermissions(path, opts.mode); !st) return st;
  }
  if (opts.recursive && dir) return walkChmod(path, opts);
  return {};
}

// Depth first, stopping at the first failure; entries changed before it keep their new mode. Each
// folder's listing is read to its end before anything in it is changed.
Status SFTPSession::walkChmod(const std::string& folder, const ChmodOpts& opts) {
  Result<std::vector<NameEntry>> names = readDir(folder);
  if (!names) return std::move(names).takeError();
  for (const NameEntry& n : names.value()) {
    std::string name = baseName(n.filename);
    if (isDot(name)) continue;
    const std::string child = folder + "/" + name;
    // Listing attributes describe the entry itself: a link is never a folder here.
    const bool dir = attrsAreDir(n.attrs);
    if (!skipped(opts.applyTo, dir)) {
      if (Status st = setPermissions(child, opts.mode); !st) return st;
    }
    if (dir) {
      if (Status st = walkChmod(child, opts); !st) return st;
    }
  }
  return {};
}

// Runs through the shell command runner and not through SFTP. The target is built first, so a
// request with neither id fails before any command is run.
Status SFTPSession::Chown(const CommandRunner& run, const std::string& path, const ChownOpts& opts) {
  const std::string target = buildChownTarget(opts.uid, opts.gid);
  if (target.empty()) return Error{"must specify at least UID or GID"};
  const std::string cmd = buildChownCmd(target, path, opts.uid, opts.gid, opts.recursive, opts.applyTo);
  Result<std::string> out = run(cmd);
  if (out) return {};
  // This prefix is passed on unchanged, so callers still find it at the start of the text; other
  // errors are wrapped.
  if (out.error().rfind("new session: ", 0) == 0) return std::move(out).takeError();
  return wrapError("chown failed", out.error());
}

// A negative id means it is not to be changed: (1000, 50) gives "1000:50", (1000, -1) gives "1000"
// and (-1, 50) gives ":50". With both negative nothing is left, which Chown refuses.
std::string buildChownTarget(int64_t uid, int64_t gid) {
  if (uid >= 0 && gid >= 0) return std::to_string(uid) + ":" + std::to_string(gid);
  if (uid >= 0) return std::to_string(uid);
  if (gid >= 0) return ":" + std::to_string(gid);
  return "";
}

std::string buildChownCmd(const std::string& target, const std::string& path, int64_t /*uid*/, int64_t /*gid*/,
                          bool recursive, const std::string& applyTo) {
  // A relative path starting with "-" is a file name, not an option.
  const std::string quoted = ssh::shellQuote(!path.empty() && path[0] == '-' ? "./" + path : path);
  // The filter matters only for a recursive change. "files" means everything that is not a folder,
  // links included, as in skipped(); "{} +" hands many names to one chown.
  if (recursive && applyTo == "dirs") return "sudo find " + quoted + " -type d -exec chown " + target + " {} +";
  if (recursive && applyTo == "files") {
    return "sudo find " + quoted + " -not -type d -exec chown " + target + " {} +";
  }
  return std::string("sudo chown ") + (recursive ? "-R " : "") + target + " " + quoted;
}

// Walks the bytes one character at a time: the lead byte gives the length, the following bytes
// fill in the code point, and the range is checked last. Empty input is valid.
bool isValidUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    unsigned char c = p[i];
    if (c < 0x80) {
      i++;
      continue;
    }
    std::size_t len = 0;
    uint32_t cp = 0;
    uint32_t min = 0;
    // min is the smallest code point that needs this length. The bytes C0 80 decode to 0, which is
    // below 0x80, and so are refused as an overlong form.
    if ((c & 0xE0) == 0xC0) {
      len = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, cp = c & 0x07, min = 0x10000;
    } else {
      // A continuation byte with no lead before it, or a byte from F8 up, which starts no
      // sequence.
      return false;
    }
    // Has to come before the loop, which would otherwise read past the end when the last character
    // is cut off.
    if (n - i < len) return false;
    for (std::size_t k = 1; k < len; k++) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // Besides overlong forms, UTF-8 excludes values above 0x10FFFF and the surrogates, which
    // belong to UTF-16.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

}  // namespace kelvor::sftp
