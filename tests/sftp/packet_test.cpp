/*
 * Checks the SFTP packet code in both directions, with the encoders serving as the source of
 * server replies for the decoders. A few packets are compared byte for byte first, since a round
 * trip alone would miss a mistake made the same way on both sides. The remaining tests feed cut,
 * inconsistent or oddly split bytes and expect an error value. Encoders return whole frames with a
 * four-byte length, while the decoders take only what follows it, so body() has to strip the
 * length in between.
 */
#include "sftp/packet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvor::sftp {
namespace {

// The body of a framed packet (everything after the length).
std::string body(const std::string& framed) { return framed.substr(4); }

// Sets every optional part so that a skipped or misordered field shows up. The size has eight
// different bytes, which exposes a swapped byte order, and one extension value holds a NUL, which
// needs the explicit length.
Attrs fullAttrs() {
  Attrs a;
  a.flags = attr::kSize | attr::kUidGid | attr::kPermissions | attr::kAcModTime | attr::kExtended;
  a.size = 0x0102030405060708ULL;
  a.uid = 1000;
  a.gid = 100;
  a.permissions = 0100644;
  a.atime = 1700000000;
  a.mtime = 1700000001;
  a.extended = {{"x@example.com", std::string("\0\1", 2)}, {"y", ""}};
  return a;
}

// The length counts everything after itself. INIT is 5: one type byte and a four-byte version. The
// READ is 0x16, or 22: type 1, id 4, handle 4 + 1, offset 8, count 4. Its offset of 2^32 proves
// that the upper half is sent too.
TEST(PacketTest, FramesWithBigEndianLengthAndType) {
  EXPECT_EQ(encodeInit(3), std::string("\0\0\0\x05\x01\0\0\0\x03", 9));
  EXPECT_EQ(encodeRead(7, "h", 0x100000000ULL, 32768),
            std::string("\0\0\0\x16\x05\0\0\0\x07\0\0\0\x01h\0\0\0\x01\0\0\0\0\0\0\x80\0", 26));
  EXPECT_EQ(encodeSetstat(9, "/p", permissionsOnly(0755)),
            std::string("\0\0\0\x13\x09\0\0\0\x09\0\0\0\x02/p\0\0\0\x04\0\0\x01\xed", 23));
}

// Every reply type survives an encode/decode round trip.
TEST(PacketTest, RepliesRoundTrip) {
  struct Case {
    std::string framed;
    Reply want;
  };
  std::vector<Case> cases;
  {
    Reply r;
    r.type = PacketType::Status;
    r.id = 1;
    r.status = StatusCode::PermissionDenied;
    r.message = "Permission denied";
    r.language = "en";
    cases.push_back({encodeStatus(1, StatusCode::PermissionDenied, "Permission denied", "en"), r});
  }
  {
    Reply r;
    r.type = PacketType::Handle;
    r.id = 0xFFFFFFFF;
    // Handles are opaque bytes, so a NUL and a byte that is not valid UTF-8 must both survive.
    r.handle = std::string("\0\xff", 2);
    cases.push_back({encodeHandle(0xFFFFFFFF, r.handle), r});
  }
  {
    Reply r;
    r.type = PacketType::Data;
    r.id = 3;
    r.data = std::string(32768, 'z');
    cases.push_back({encodeData(3, r.data), r});
  }
  {
    Reply r;
    r.type = PacketType::Name;
    r.id = 4;
    r.names = {{"a", "-rw-r--r-- a", fullAttrs()}, {"b c", "", Attrs{}}};
    cases.push_back({encodeName(4, r.names), r});
  }
  {
    Reply r;
    r.type = PacketType::Attrs;
    r.id = 5;
    r.attrs = fullAttrs();
    cases.push_back({encodeAttrsReply(5, r.attrs), r});
  }
  // Every field is compared for every type, so a decoder that also filled in a field belonging to
  // another reply would fail here.
  for (const auto& c : cases) {
    Result<Reply> got = decodeReply(body(c.framed));
    ASSERT_TRUE(got.ok()) << got.error();
    const Reply& g = got.value();
    EXPECT_EQ(g.type, c.want.type);
    EXPECT_EQ(g.id, c.want.id);
    EXPECT_EQ(g.status, c.want.status);
    EXPECT_EQ(g.message, c.want.message);
    EXPECT_EQ(g.language, c.want.language);
    EXPECT_EQ(g.handle, c.want.handle);
    EXPECT_EQ(g.data, c.want.data);
    EXPECT_EQ(g.names, c.want.names);
    EXPECT_EQ(g.attrs, c.want.attrs);
  }
}

TEST(PacketTest, VersionRoundTrip) {
  std::vector<ExtensionPair> ext = {{"posix-rename@openssh.com", "1"}, {"statvfs@openssh.com", "2"}};
  Result<VersionInfo> v = decodeVersion(body(encodeVersion(3, ext)));
  ASSERT_TRUE(v.ok()) << v.error();
  EXPECT_EQ(v.value().version, 3u);
  EXPECT_EQ(v.value().extensions, ext);
  // A well-formed packet of another type must not be taken for a VERSION.
  EXPECT_FALSE(decodeVersion(body(encodeStatus(1, StatusCode::Ok, ""))).ok());
}

// Cutting any reply short anywhere is an error, never a crash.
TEST(PacketTest, EveryTruncationIsAnError) {
  const std::vector<std::string> packets = {
      encodeStatus(1, StatusCode::Failure, "boom", "en"), encodeHandle(2, "handle"), encodeData(3, "data"),
      encodeName(4, {{"a", "long", fullAttrs()}}),       encodeAttrsReply(5, fullAttrs())};
  for (const auto& p : packets) {
    const std::string b = body(p);
    // The one legal cut points are in STATUS. Type, id and code take 1 + 4 + 4 = 9 bytes, and the
    // message "boom" with its length adds 8, so cuts at 9 and 17 are accepted. A cut at 11, inside
    // the message length, is not.
    for (std::size_t n = 0; n < b.size(); n++) {
      Result<Reply> r = decodeReply(b.substr(0, n));
      // A STATUS without language, or without message and language, is still
      // well-formed (old servers omit them).
      if (b[0] == static_cast<char>(PacketType::Status) && (n == 9 || n == 9 + 4 + 4)) {
        EXPECT_TRUE(r.ok());
        continue;
      }
      EXPECT_FALSE(r.ok()) << "type " << int(b[0]) << " cut at " << n;
    }
  }
}

TEST(PacketTest, RejectsTrailingBytesUnknownTypesAndImpossibleCounts) {
  struct Case {
    const char* what;
    std::string body;
  };
  std::string huge = std::string("\x68\0\0\0\x01\xff\xff\xff\xff", 9);  // NAME claiming 4 billion entries
  // An ATTRS reply with only the extended flag set, claiming 0x7fffffff pairs with no bytes behind
  // them. Such a count has to be refused from the data that is present.
  std::string hugeExt = std::string("\x69\0\0\0\x01\x80\0\0\0\x7f\xff\xff\xff", 13);
  std::vector<Case> cases = {
      {"trailing", body(encodeHandle(1, "h")) + "x"},
      {"request type", body(encodeStat(1, "/"))},
      {"unknown type", std::string("\x63\0\0\0\x01", 5)},
      {"name count", huge},
      {"extended count", hugeExt},
      {"string longer than packet", std::string("\x66\0\0\0\x01\0\0\x10\0ab", 11)},
  };
  for (const auto& c : cases) {
    Result<Reply> r = decodeReply(c.body);
    ASSERT_FALSE(r.ok()) << c.what;
    // rfind with position 0 can match only at the start, so this tests for the prefix.
    EXPECT_EQ(r.error().rfind("malformed packet: ", 0), 0u) << r.error();
  }
}

TEST(PacketTest, FrameReaderSplitsAtAnyBoundary) {
  const std::string stream = encodeHandle(1, "abc") + encodeData(2, std::string(1000, 'q')) +
                             encodeStatus(3, StatusCode::Eof, "End of file");
  // Steps of 1 and 3 split even the four-byte length field, while 4096 exceeds the whole stream
  // and delivers all three packets in one call.
  for (std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{4096}}) {
    FrameReader fr;
    std::vector<uint32_t> ids;
    for (std::size_t i = 0; i < stream.size(); i += step) {
      Status st = fr.feed(std::string_view(stream).substr(i, step), [&](std::string_view b) {
        uint32_t id = 0;
        ASSERT_TRUE(peekReplyId(b, id));
        ids.push_back(id);
      });
      ASSERT_TRUE(st.ok()) << st.error();
    }
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2, 3})) << "step " << step;
    // Nothing may be left over once the last packet has been handed out.
    EXPECT_EQ(fr.buffered(), 0u);
  }
}

// A body holds at least its type byte, so 0 is refused, and kMaxPacketLength itself is still
// accepted. Only the header is fed, so an accepted length just waits for its body and no packet is
// delivered in either case.
TEST(PacketTest, FrameReaderRejectsZeroAndOversizedLengths) {
  struct Case {
    uint32_t length;
    bool ok;
  };
  for (Case c : {Case{0, false}, Case{1, true}, Case{kMaxPacketLength, true}, Case{kMaxPacketLength + 1, false},
                 Case{0xFFFFFFFF, false}}) {
    FrameReader fr;
    std::string hdr = {static_cast<char>(c.length >> 24), static_cast<char>(c.length >> 16),
                       static_cast<char>(c.length >> 8), static_cast<char>(c.length)};
    int packets = 0;
    Status st = fr.feed(hdr, [&](std::string_view) { packets++; });
    EXPECT_EQ(st.ok(), c.ok) << c.length;
    EXPECT_EQ(packets, 0);
    if (!c.ok) {
      // Once failed, the stream stays failed: its framing is lost.
      EXPECT_FALSE(fr.feed(encodeHandle(1, "h"), [&](std::string_view) { packets++; }).ok());
      EXPECT_EQ(packets, 0);
    }
  }
}

// The fallback text is used only when the server sent no message; a code without a known name is
// shown by its number.
TEST(PacketTest, StatusTextPrefersTheServersMessage) {
  EXPECT_EQ(statusText(StatusCode::NoSuchFile, "No such file"), "No such file");
  EXPECT_EQ(statusText(StatusCode::NoSuchFile, ""), "no such file");
  EXPECT_EQ(statusText(StatusCode::PermissionDenied, ""), "permission denied");
  EXPECT_EQ(statusText(static_cast<StatusCode>(42), ""), "status 42");
}

}  // namespace
}  // namespace kelvor::sftp
