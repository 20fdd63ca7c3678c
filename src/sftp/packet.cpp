/*
 * Converts between SFTP packets as bytes and the structs of packet.h, in both directions. Outgoing
 * packets are built by chaining PacketWriter calls, whose order is the field order on the wire;
 * finish then fills in the length. Incoming bytes go through FrameReader::feed, which keeps
 * partial packets between calls and passes each complete body, without its length, to a callback.
 * Such a body can go to decodeVersion or decodeReply, which read it field by field through
 * PacketReader and turn a short read into a "malformed packet" error. Apart from FrameReader's
 * buffer, nothing is remembered between packets.
 */
#include "sftp/packet.h"

#include <string>

namespace kelvor::sftp {
namespace {

// Smallest wire size of one NAME entry (two empty strings and an empty ATTRS)
// and of one extension pair; used to reject counts the packet cannot hold.
constexpr std::size_t kMinNameEntry = 4 + 4 + 4;
constexpr std::size_t kMinExtension = 4 + 4;

Error malformed(std::string_view what) { return Error{"malformed packet: " + std::string(what)}; }

// Accepts the types that carry a request id straight after the type byte. VERSION is left out
// because its next field is the version number, which would otherwise be taken for an id.
bool isReplyType(uint8_t t) {
  switch (static_cast<PacketType>(t)) {
    case PacketType::Status:
    case PacketType::Handle:
    case PacketType::Data:
    case PacketType::Name:
    case PacketType::Attrs:
    case PacketType::ExtendedReply:
      return true;
    default:
      return false;
  }
}

// Shared layout of requests and replies whose body is just an id and one string, be it a path, a
// handle or data.
std::string idAndString(PacketType type, uint32_t id, std::string_view s) {
  return PacketWriter(type).u32(id).str(s).finish();
}

}  // namespace

Attrs permissionsOnly(uint32_t mode) {
  Attrs a;
  a.flags = attr::kPermissions;
  a.permissions = mode;
  return a;
}

// Reserves four bytes for the length, which is unknown until the body is complete; finish
// overwrites them.
PacketWriter::PacketWriter(PacketType type) {
  buf_.assign(4, '\0');
  buf_.push_back(static_cast<char>(type));
}

PacketWriter& PacketWriter::u8(uint8_t v) {
  buf_.push_back(static_cast<char>(v));
  return *this;
}

// Shifting puts the high byte first whatever the host's byte order: 258 becomes 00 00 01 02.
PacketWriter& PacketWriter::u32(uint32_t v) {
  char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
               static_cast<char>(v)};
  buf_.append(b, 4);
  return *this;
}

PacketWriter& PacketWriter::u64(uint64_t v) {
  u32(static_cast<uint32_t>(v >> 32));
  return u32(static_cast<uint32_t>(v));
}

PacketWriter& PacketWriter::str(std::string_view v) {
  u32(static_cast<uint32_t>(v.size()));
  buf_.append(v);
  return *this;
}

PacketWriter& PacketWriter::attrs(const Attrs& a) {
  // The extended bit follows the list, not the caller's flag, so the bit and the count written
  // below cannot disagree. A caller that sets the bit with an empty list gets it cleared.
  uint32_t flags = a.flags;
  if (!a.extended.empty()) flags |= attr::kExtended;
  else flags &= ~attr::kExtended;
  u32(flags);
  // The optional fields have no tags, so the reader finds them by flags and order alone. This
  // order must match PacketReader::attrs.
  if (flags & attr::kSize) u64(a.size);
  if (flags & attr::kUidGid) u32(a.uid).u32(a.gid);
  if (flags & attr::kPermissions) u32(a.permissions);
  if (flags & attr::kAcModTime) u32(a.atime).u32(a.mtime);
  if (flags & attr::kExtended) {
    u32(static_cast<uint32_t>(a.extended.size()));
    for (const auto& e : a.extended) str(e.name).str(e.data);
  }
  return *this;
}

PacketWriter& PacketWriter::raw(std::string_view v) {
  buf_.append(v);
  return *this;
}

// The length leaves out its own four bytes: encodeInit(3) fills 9 bytes, so the prefix is 5.
std::string PacketWriter::finish() {
  uint32_t len = static_cast<uint32_t>(buf_.size() - 4);
  buf_[0] = static_cast<char>(len >> 24);
  buf_[1] = static_cast<char>(len >> 16);
  buf_[2] = static_cast<char>(len >> 8);
  buf_[3] = static_cast<char>(len);
  // buf_ is a member, so without the move it would be copied. The writer is spent afterwards,
  // since its reserved length bytes are gone; start a new one for the next packet.
  return std::move(buf_);
}

bool PacketReader::u8(uint8_t& v) {
  if (remaining() < 1) return false;
  v = static_cast<uint8_t>(in_[pos_++]);
  return true;
}

bool PacketReader::u32(uint32_t& v) {
  if (remaining() < 4) return false;
  // Read as unsigned, because a byte of 0x80 or more could be negative as plain char and spoil the
  // combined value.
  const auto* p = reinterpret_cast<const unsigned char*>(in_.data() + pos_);
  v = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
  pos_ += 4;
  return true;
}

bool PacketReader::u64(uint64_t& v) {
  uint32_t hi = 0, lo = 0;
  // Checking all eight bytes first means neither u32 below can fail, and a short input leaves the
  // position unmoved.
  if (remaining() < 8) return false;
  u32(hi);
  u32(lo);
  v = (uint64_t{hi} << 32) | lo;
  return true;
}

bool PacketReader::str(std::string& v) {
  uint32_t len = 0;
  std::size_t save = pos_;
  if (!u32(len)) return false;
  // Compared with what is left before anything is copied, so a false length allocates nothing. The
  // position goes back to before the length, so a failed call consumes no bytes.
  if (len > remaining()) {
    pos_ = save;
    return false;
  }
  v.assign(in_.substr(pos_, len));
  pos_ += len;
  return true;
}

bool PacketReader::attrs(Attrs& a) {
  // Clears values from an earlier use, so fields whose flag is absent read as zero. After a
  // failure the struct may be partly filled and the position is not restored.
  a = Attrs{};
  if (!u32(a.flags)) return false;
  if (a.has(attr::kSize) && !u64(a.size)) return false;
  if (a.has(attr::kUidGid) && !(u32(a.uid) && u32(a.gid))) return false;
  if (a.has(attr::kPermissions) && !u32(a.permissions)) return false;
  if (a.has(attr::kAcModTime) && !(u32(a.atime) && u32(a.mtime))) return false;
  if (a.has(attr::kExtended)) {
    uint32_t count = 0;
    if (!u32(count)) return false;
    // Each pair takes at least 8 bytes, so with 20 bytes left a count of 3 is refused before
    // reserve can act on it.
    if (count > remaining() / kMinExtension) return false;
    a.extended.reserve(count);
    for (uint32_t i = 0; i < count; i++) {
      ExtensionPair e;
      if (!str(e.name) || !str(e.data)) return false;
      a.extended.push_back(std::move(e));
    }
  }
  return true;
}

// INIT has no request id; the version takes that place in the body.
std::string encodeInit(uint32_t version) { return PacketWriter(PacketType::Init).u32(version).finish(); }

std::string encodeOpen(uint32_t id, std::string_view path, uint32_t pflags, const Attrs& attrs) {
  return PacketWriter(PacketType::Open).u32(id).str(path).u32(pflags).attrs(attrs).finish();
}

std::string encodeClose(uint32_t id, std::string_view handle) { return idAndString(PacketType::Close, id, handle); }

std::string encodeRead(uint32_t id, std::string_view handle, uint64_t offset, uint32_t length) {
  return PacketWriter(PacketType::Read).u32(id).str(handle).u64(offset).u32(length).finish();
}

// str(data) writes the data length and then the data, giving the same leading bytes as
// putWriteHeader.
std::string encodeWrite(uint32_t id, std::string_view handle, uint64_t offset, std::string_view data) {
  return PacketWriter(PacketType::Write).u32(id).str(handle).u64(offset).str(data).finish();
}

std::string encodeStat(uint32_t id, std::string_view path) { return idAndString(PacketType::Stat, id, path); }
std::string encodeLstat(uint32_t id, std::string_view path) { return idAndString(PacketType::Lstat, id, path); }
std::string encodeFstat(uint32_t id, std::string_view handle) { return idAndString(PacketType::Fstat, id, handle); }

std::string encodeSetstat(uint32_t id, std::string_view path, const Attrs& attrs) {
  return PacketWriter(PacketType::Setstat).u32(id).str(path).attrs(attrs).finish();
}

std::string encodeFsetstat(uint32_t id, std::string_view handle, const Attrs& attrs) {
  return PacketWriter(PacketType::Fsetstat).u32(id).str(handle).attrs(attrs).finish();
}

std::string encodeOpendir(uint32_t id, std::string_view path) { return idAndString(PacketType::Opendir, id, path); }
std::string encodeReaddir(uint32_t id, std::string_view handle) {
  return idAndString(PacketType::Readdir, id, handle);
}
std::string encodeRemove(uint32_t id, std::string_view path) { return idAndString(PacketType::Remove, id, path); }

std::string encodeMkdir(uint32_t id, std::string_view path, const Attrs& attrs) {
  return PacketWriter(PacketType::Mkdir).u32(id).str(path).attrs(attrs).finish();
}

std::string encodeRmdir(uint32_t id, std::string_view path) { return idAndString(PacketType::Rmdir, id, path); }
std::string encodeRealpath(uint32_t id, std::string_view path) {
  return idAndString(PacketType::Realpath, id, path);
}

std::string encodeRename(uint32_t id, std::string_view from, std::string_view to) {
  return PacketWriter(PacketType::Rename).u32(id).str(from).str(to).finish();
}

std::string encodeReadlink(uint32_t id, std::string_view path) {
  return idAndString(PacketType::Readlink, id, path);
}

// Extensions are written without a count; decodeVersion reads pairs until the body ends.
std::string encodeVersion(uint32_t version, const std::vector<ExtensionPair>& extensions) {
  PacketWriter w(PacketType::Version);
  w.u32(version);
  for (const auto& e : extensions) w.str(e.name).str(e.data);
  return w.finish();
}

std::string encodeStatus(uint32_t id, StatusCode code, std::string_view message, std::string_view language) {
  return PacketWriter(PacketType::Status).u32(id).u32(static_cast<uint32_t>(code)).str(message).str(language).finish();
}

// The payload goes in raw, without a length of its own, because its layout belongs to the
// extension. Strings inside it must already carry their prefixes, as encodePosixRename writes
// them.
std::string encodeExtended(uint32_t id, std::string_view name, std::string_view payload) {
  return PacketWriter(PacketType::Extended).u32(id).str(name).raw(payload).finish();
}

std::string encodePosixRename(uint32_t id, std::string_view from, std::string_view to) {
  return PacketWriter(PacketType::Extended).u32(id).str(kPosixRenameExtension).str(from).str(to).finish();
}

// The terms are length, type, id, handle length, handle, offset and data length. A 4-byte handle
// gives 29.
std::size_t writeHeaderSize(std::string_view handle) { return 4 + 1 + 4 + 4 + handle.size() + 8 + 4; }

// Each put32 moves `out` forward, so the statements must stay in wire order. No bounds are
// checked: the caller provides writeHeaderSize(handle) bytes and places the data right behind
// them.
void putWriteHeader(char* out, uint32_t id, std::string_view handle, uint64_t offset, uint32_t dataLength) {
  auto put32 = [&](uint32_t v) {
    out[0] = static_cast<char>(v >> 24);
    out[1] = static_cast<char>(v >> 16);
    out[2] = static_cast<char>(v >> 8);
    out[3] = static_cast<char>(v);
    out += 4;
  };
  // Counts the data that follows but not the length field itself: a 29-byte header with 100 bytes
  // of data gives 125.
  put32(static_cast<uint32_t>(writeHeaderSize(handle) - 4 + dataLength));
  *out++ = static_cast<char>(PacketType::Write);
  put32(id);
  put32(static_cast<uint32_t>(handle.size()));
  for (char c : handle) *out++ = c;
  put32(static_cast<uint32_t>(offset >> 32));
  put32(static_cast<uint32_t>(offset));
  put32(dataLength);
}

// Needs 32 bytes, four u64 values in the order encodeLimitsReply writes them. Bytes beyond those
// are ignored.
Result<ServerLimits> decodeLimits(std::string_view extendedData) {
  PacketReader r(extendedData);
  ServerLimits l;
  if (!r.u64(l.maxPacketLength) || !r.u64(l.maxReadLength) || !r.u64(l.maxWriteLength) ||
      !r.u64(l.maxOpenHandles)) {
    return malformed("truncated limits reply");
  }
  return l;
}

std::string encodeLimitsReply(uint32_t id, const ServerLimits& l) {
  return PacketWriter(PacketType::ExtendedReply)
      .u32(id)
      .u64(l.maxPacketLength)
      .u64(l.maxReadLength)
      .u64(l.maxWriteLength)
      .u64(l.maxOpenHandles)
      .finish();
}

std::string encodeHandle(uint32_t id, std::string_view handle) { return idAndString(PacketType::Handle, id, handle); }
std::string encodeData(uint32_t id, std::string_view data) { return idAndString(PacketType::Data, id, data); }

// The count must equal the entries that follow, as decodeReply reads exactly that many and rejects
// leftover bytes.
std::string encodeName(uint32_t id, const std::vector<NameEntry>& names) {
  PacketWriter w(PacketType::Name);
  w.u32(id).u32(static_cast<uint32_t>(names.size()));
  for (const auto& n : names) w.str(n.filename).str(n.longname).attrs(n.attrs);
  return w.finish();
}

std::string encodeAttrsReply(uint32_t id, const Attrs& attrs) {
  return PacketWriter(PacketType::Attrs).u32(id).attrs(attrs).finish();
}

// Only the layout is checked here; the version number is returned as sent, for the caller to
// judge.
Result<VersionInfo> decodeVersion(std::string_view body) {
  PacketReader r(body);
  uint8_t type = 0;
  VersionInfo v;
  if (!r.u8(type) || static_cast<PacketType>(type) != PacketType::Version) {
    return malformed("expected VERSION");
  }
  if (!r.u32(v.version)) return malformed("truncated VERSION");
  // Each pass consumes at least the two 4-byte lengths or fails, so the loop ends.
  while (r.remaining() > 0) {
    ExtensionPair e;
    if (!r.str(e.name) || !r.str(e.data)) return malformed("truncated VERSION extension");
    v.extensions.push_back(std::move(e));
  }
  return v;
}

// Reads no further than the id, so it can still name the request when decodeReply rejects the rest
// of the body. `id` is written only on success.
bool peekReplyId(std::string_view body, uint32_t& id) {
  PacketReader r(body);
  uint8_t type = 0;
  return r.u8(type) && isReplyType(type) && r.u32(id);
}

Result<Reply> decodeReply(std::string_view body) {
  PacketReader r(body);
  uint8_t type = 0;
  Reply rep;
  if (!r.u8(type)) return malformed("empty");
  if (!isReplyType(type)) return malformed("unexpected packet type " + std::to_string(type));
  rep.type = static_cast<PacketType>(type);
  if (!r.u32(rep.id)) return malformed("truncated request id");
  switch (rep.type) {
    case PacketType::Status: {
      uint32_t code = 0;
      if (!r.u32(code)) return malformed("truncated STATUS");
      // A code outside the enum is kept as its number, which statusText can still show.
      rep.status = static_cast<StatusCode>(code);
      // Some old servers omit message and language; both are optional here.
      if (r.remaining() > 0 && !r.str(rep.message)) return malformed("truncated STATUS message");
      if (r.remaining() > 0 && !r.str(rep.language)) return malformed("truncated STATUS language");
      break;
    }
    case PacketType::Handle:
      if (!r.str(rep.handle)) return malformed("truncated HANDLE");
      break;
    case PacketType::Data:
      if (!r.str(rep.data)) return malformed("truncated DATA");
      break;
    case PacketType::Name: {
      uint32_t count = 0;
      if (!r.u32(count)) return malformed("truncated NAME");
      // An entry takes at least 12 bytes, so 30 bytes left allow a count of 2 at most. This bounds
      // the reserve below.
      if (count > r.remaining() / kMinNameEntry) return malformed("NAME count exceeds packet");
      rep.names.reserve(count);
      for (uint32_t i = 0; i < count; i++) {
        NameEntry e;
        if (!r.str(e.filename) || !r.str(e.longname) || !r.attrs(e.attrs)) return malformed("truncated NAME entry");
        rep.names.push_back(std::move(e));
      }
      break;
    }
    case PacketType::Attrs:
      if (!r.attrs(rep.attrs)) return malformed("truncated ATTRS");
      break;
    case PacketType::ExtendedReply:
      // The layout depends on the extension that was asked for, so the bytes are passed on
      // undecoded. Returning here skips the trailing-bytes check, which would refuse any payload.
      rep.extendedData.assign(r.rest());
      return rep;
    default:
      return malformed("unexpected packet type " + std::to_string(type));
  }
  // Also catches ATTRS with flag bits unknown to PacketReader::attrs, if they brought fields of
  // their own as the last part of the reply.
  if (r.remaining() != 0) return malformed("trailing bytes");
  return rep;
}

Status FrameReader::feed(std::string_view bytes, const std::function<void(std::string_view body)>& onPacket) {
  // Once a length is bad there is no way to tell where the next packet starts, so the failure is
  // permanent.
  if (failed_) return Error{"malformed packet: stream already failed"};
  // Consumed bytes are dropped only when they fill at least half the buffer, so an erase never
  // moves more than it frees. With 100 bytes held, 60 consumed means moving 40; with 40 consumed
  // it waits.
  if (start_ > 0 && start_ * 2 >= buf_.size()) {
    buf_.erase(0, start_);
    start_ = 0;
  }
  buf_.append(bytes);
  while (buf_.size() - start_ >= 4) {
    const auto* p = reinterpret_cast<const unsigned char*>(buf_.data() + start_);
    uint32_t len = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
    // Zero is refused because a body has at least its type byte. Packets already passed on during
    // this call stay delivered.
    if (len == 0 || len > kMaxPacketLength) {
      failed_ = true;
      buf_.clear();
      buf_.shrink_to_fit();
      start_ = 0;
      return Error{"malformed packet: length " + std::to_string(len) + " out of range"};
    }
    // Waits for the rest: with a length of 5 and 7 bytes held, only 3 belong to the body. The loop
    // condition keeps the subtraction from wrapping.
    if (buf_.size() - start_ - 4 < len) break;
    // The view points into buf_ and holds only during the call, so the callback must copy what it
    // keeps. It must not call feed on this reader, which could move the buffer and would see this
    // packet again, as start_ advances afterwards.
    onPacket(std::string_view(buf_).substr(start_ + 4, len));
    start_ += 4 + len;
  }
  if (start_ == buf_.size()) {
    buf_.clear();
    start_ = 0;
  }
  return {};
}

// The switch has no default, so a code outside the enum reaches the last line: 42 without a
// message gives "status 42".
std::string statusText(StatusCode code, std::string_view message) {
  if (!message.empty()) return std::string(message);
  switch (code) {
    case StatusCode::Ok: return "ok";
    case StatusCode::Eof: return "end of file";
    case StatusCode::NoSuchFile: return "no such file";
    case StatusCode::PermissionDenied: return "permission denied";
    case StatusCode::Failure: return "failure";
    case StatusCode::BadMessage: return "bad message";
    case StatusCode::NoConnection: return "no connection";
    case StatusCode::ConnectionLost: return "connection lost";
    case StatusCode::OpUnsupported: return "operation unsupported";
  }
  return "status " + std::to_string(static_cast<uint32_t>(code));
}

}  // namespace kelvor::sftp
