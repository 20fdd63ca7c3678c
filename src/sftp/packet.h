// SFTP version 3 wire format: framing, request encoders and reply decoders.
// Pure functions; nothing here touches a channel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"

namespace kelvor::sftp {

inline constexpr uint32_t kProtocolVersion = 3;

// Largest packet body (type byte onwards) accepted from the server: 256 KiB of
// payload plus room for the reply header. Anything longer is a protocol error,
// so a hostile length field can never make us allocate more than this.
inline constexpr uint32_t kMaxPacketLength = 256 * 1024 + 1024;

enum class PacketType : uint8_t {
  Init = 1,
  Version = 2,
  Open = 3,
  Close = 4,
  Read = 5,
  Write = 6,
  Lstat = 7,
  Fstat = 8,
  Setstat = 9,
  Fsetstat = 10,
  Opendir = 11,
  Readdir = 12,
  Remove = 13,
  Mkdir = 14,
  Rmdir = 15,
  Realpath = 16,
  Stat = 17,
  Rename = 18,
  Readlink = 19,
  Symlink = 20,
  Status = 101,
  Handle = 102,
  Data = 103,
  Name = 104,
  Attrs = 105,
  Extended = 200,
  ExtendedReply = 201,
};

// Codes of a STATUS reply.
enum class StatusCode : uint32_t {
  Ok = 0,
  Eof = 1,
  NoSuchFile = 2,
  PermissionDenied = 3,
  Failure = 4,
  BadMessage = 5,
  NoConnection = 6,
  ConnectionLost = 7,
  OpUnsupported = 8,
};

// Which ATTRS fields are present.
namespace attr {
inline constexpr uint32_t kSize = 0x00000001;
inline constexpr uint32_t kUidGid = 0x00000002;
inline constexpr uint32_t kPermissions = 0x00000004;
inline constexpr uint32_t kAcModTime = 0x00000008;
inline constexpr uint32_t kExtended = 0x80000000;
}  // namespace attr

// Flags of an OPEN request.
namespace open_flag {
inline constexpr uint32_t kRead = 0x01;
inline constexpr uint32_t kWrite = 0x02;
inline constexpr uint32_t kAppend = 0x04;
inline constexpr uint32_t kCreate = 0x08;
inline constexpr uint32_t kTruncate = 0x10;
inline constexpr uint32_t kExclusive = 0x20;
}  // namespace open_flag

struct ExtensionPair {
  std::string name;
  std::string data;
  bool operator==(const ExtensionPair&) const = default;
};

// File attributes; a field is meaningful only when its flag is set.
struct Attrs {
  uint32_t flags = 0;
  uint64_t size = 0;
  uint32_t uid = 0;
  uint32_t gid = 0;
  uint32_t permissions = 0;  // st_mode layout: type bits and permission bits
  uint32_t atime = 0;
  uint32_t mtime = 0;
  std::vector<ExtensionPair> extended;

  bool has(uint32_t flag) const { return (flags & flag) != 0; }
  bool operator==(const Attrs&) const = default;
};

// Attributes carrying only the given permission bits.
Attrs permissionsOnly(uint32_t mode);

struct NameEntry {
  std::string filename;
  std::string longname;
  Attrs attrs;
  bool operator==(const NameEntry&) const = default;
};

// One decoded server reply. Which fields are filled depends on `type`.
struct Reply {
  PacketType type = PacketType::Status;
  uint32_t id = 0;
  StatusCode status = StatusCode::Ok;  // Status
  std::string message;                 // Status: the server's text
  std::string language;                // Status
  std::string handle;                  // Handle
  std::string data;                    // Data
  std::vector<NameEntry> names;        // Name
  Attrs attrs;                         // Attrs
  std::string extendedData;            // ExtendedReply: the bytes after the id
};

struct VersionInfo {
  uint32_t version = 0;
  std::vector<ExtensionPair> extensions;
};

// Appends big-endian wire values to a packet under construction.
class PacketWriter {
 public:
  explicit PacketWriter(PacketType type);
  PacketWriter& u8(uint8_t v);
  PacketWriter& u32(uint32_t v);
  PacketWriter& u64(uint64_t v);
  PacketWriter& str(std::string_view v);
  PacketWriter& attrs(const Attrs& a);
  // Bytes as they are, no length prefix.
  PacketWriter& raw(std::string_view v);
  // The framed packet: uint32 length, then the body.
  std::string finish();

 private:
  std::string buf_;
};

// Reads wire values from a packet body; every getter fails instead of reading
// past the end.
class PacketReader {
 public:
  explicit PacketReader(std::string_view body) : in_(body) {}
  bool u8(uint8_t& v);
  bool u32(uint32_t& v);
  bool u64(uint64_t& v);
  bool str(std::string& v);
  bool attrs(Attrs& a);
  std::size_t remaining() const { return in_.size() - pos_; }
  std::string_view rest() const { return in_.substr(pos_); }

 private:
  std::string_view in_;
  std::size_t pos_ = 0;
};

// Requests: each answers the framed packet.
std::string encodeInit(uint32_t version);
std::string encodeOpen(uint32_t id, std::string_view path, uint32_t pflags, const Attrs& attrs);
std::string encodeClose(uint32_t id, std::string_view handle);
std::string encodeRead(uint32_t id, std::string_view handle, uint64_t offset, uint32_t length);
std::string encodeWrite(uint32_t id, std::string_view handle, uint64_t offset, std::string_view data);
std::string encodeStat(uint32_t id, std::string_view path);
std::string encodeLstat(uint32_t id, std::string_view path);
std::string encodeFstat(uint32_t id, std::string_view handle);
std::string encodeSetstat(uint32_t id, std::string_view path, const Attrs& attrs);
std::string encodeFsetstat(uint32_t id, std::string_view handle, const Attrs& attrs);
std::string encodeOpendir(uint32_t id, std::string_view path);
std::string encodeReaddir(uint32_t id, std::string_view handle);
std::string encodeRemove(uint32_t id, std::string_view path);
std::string encodeMkdir(uint32_t id, std::string_view path, const Attrs& attrs);
std::string encodeRmdir(uint32_t id, std::string_view path);
std::string encodeRealpath(uint32_t id, std::string_view path);
std::string encodeRename(uint32_t id, std::string_view from, std::string_view to);
std::string encodeReadlink(uint32_t id, std::string_view path);
// An EXTENDED request: the extension's name, then its own request bytes.
std::string encodeExtended(uint32_t id, std::string_view name, std::string_view payload = {});

// Bytes of a WRITE packet before its data (length, type, id, handle, offset,
// data length): the data of a packet built in place starts here.
std::size_t writeHeaderSize(std::string_view handle);
// Writes that header for `dataLength` bytes of data at `out` (writeHeaderSize bytes).
void putWriteHeader(char* out, uint32_t id, std::string_view handle, uint64_t offset, uint32_t dataLength);

// The server's limits (extension "limits@openssh.com"); 0 means no limit.
struct ServerLimits {
  uint64_t maxPacketLength = 0;
  uint64_t maxReadLength = 0;
  uint64_t maxWriteLength = 0;
  uint64_t maxOpenHandles = 0;
};
inline constexpr const char* kLimitsExtension = "limits@openssh.com";
// Decodes the EXTENDED_REPLY bytes after the id (Reply::extendedData).
Result<ServerLimits> decodeLimits(std::string_view extendedData);
std::string encodeLimitsReply(uint32_t id, const ServerLimits& limits);

// Rename that replaces an existing target in one step (rename(2) on the
// server), where plain RENAME refuses to.
inline constexpr const char* kPosixRenameExtension = "posix-rename@openssh.com";
std::string encodePosixRename(uint32_t id, std::string_view from, std::string_view to);

// Replies, as a server writes them (used by tests and the fuzz corpus).
std::string encodeVersion(uint32_t version, const std::vector<ExtensionPair>& extensions);
std::string encodeStatus(uint32_t id, StatusCode code, std::string_view message, std::string_view language = "");
std::string encodeHandle(uint32_t id, std::string_view handle);
std::string encodeData(uint32_t id, std::string_view data);
std::string encodeName(uint32_t id, const std::vector<NameEntry>& names);
std::string encodeAttrsReply(uint32_t id, const Attrs& attrs);

// Decodes a VERSION body (type byte onwards).
Result<VersionInfo> decodeVersion(std::string_view body);

// Decodes a reply body (type byte onwards). Trailing bytes after a complete
// reply are an error, as are unknown types and requests.
Result<Reply> decodeReply(std::string_view body);

// The request id of a reply body, if it is long enough to carry one.
bool peekReplyId(std::string_view body, uint32_t& id);

// Splits a byte stream into packet bodies. Not thread-safe: one feeder.
class FrameReader {
 public:
  // Calls onPacket for every complete body, in order. Fails on a length of
  // zero or above kMaxPacketLength; the reader is then unusable.
  Status feed(std::string_view bytes, const std::function<void(std::string_view body)>& onPacket);
  // Bytes held for an incomplete packet.
  std::size_t buffered() const { return buf_.size() - start_; }

 private:
  std::string buf_;
  std::size_t start_ = 0;
  bool failed_ = false;
};

// The user-visible text of a STATUS reply: the server's message, or a
// standard text for the code when the server sent none.
std::string statusText(StatusCode code, std::string_view message);

}  // namespace kelvor::sftp
