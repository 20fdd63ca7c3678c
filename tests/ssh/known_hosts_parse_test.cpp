// Reading single known_hosts lines: fields, markers, patterns and the reasons for refusal.
#include <gtest/gtest.h>

#include "common/base64.h"
#include "ssh/known_hosts.h"

namespace kelvor::ssh {
namespace {

// Encodes an SSH string: a four-byte length, most significant byte first, then the bytes
// themselves. For "ssh-ed25519" the length bytes are 0, 0, 0, 11.
std::string wireString(const std::string& s) {
  std::string out;
  uint32_t n = static_cast<uint32_t>(s.size());
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((n >> shift) & 0xff);
  return out + s;
}

// A well-formed blob of the given type with an arbitrary body.
std::string fakeBlob(const std::string& type) { return wireString(type) + wireString(std::string(32, 'k')); }
std::string fakeB64(const std::string& type) { return base64Encode(fakeBlob(type)); }

// These are well formed only as far as the line reader looks, which is the leading type name.
// kEdCert has the type of a certificate but no certificate fields, and the cases below still
// expect it to parse.
const std::string kEd = fakeB64("ssh-ed25519");
const std::string kEdCert = fakeB64("ssh-ed25519-cert-v01@openssh.com");
// A 20-byte salt and hash in Base64.
const std::string kB64Of20 = base64Encode(std::string(20, 's'));

// Such a line is a success that holds no entry, which keeps it apart from an error. The first
// character that is not blank decides, so "#@revoked" is a comment and not a marker.
TEST(KnownHostsParse, BlankAndCommentLinesGiveNothing) {
  for (const char* line : {"", "   ", "\t \r", "# a comment", "   # indented comment", "#@revoked junk"}) {
    SCOPED_TRACE(line);
    auto r = parseKnownHostsLine(line);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_FALSE(r.value().has_value());
  }
}

// What one line should parse to. A hashed entry cannot list its names, so its patterns stay empty
// and the hashed flag is what tells it from a plain one.
struct GoodCase {
  std::string line;
  KnownHostsEntry::Marker marker;
  std::vector<HostPattern> patterns;  // empty for a hashed entry
  bool hashed;
  std::string keyType;
  std::string comment;
};

TEST(KnownHostsParse, GoodLines) {
  using M = KnownHostsEntry::Marker;
  // A pattern without a port gets 22. The stored host has neither brackets nor the leading !, so
  // "![*.bad]:2200" becomes negated, "*.bad", 2200. Fields may be split by several blanks or tabs,
  // but the comment keeps its inner spacing and loses only what trails the line.
  const std::vector<GoodCase> cases = {
      {"example.com ssh-ed25519 " + kEd, M::None, {{false, "example.com", 22}}, false, "ssh-ed25519", ""},
      {"  example.com ssh-ed25519 " + kEd + "  \r", M::None, {{false, "example.com", 22}}, false, "ssh-ed25519", ""},
      {"example.com\tssh-ed25519\t\t" + kEd + " me@laptop  extra words", M::None, {{false, "example.com", 22}},
       false, "ssh-ed25519", "me@laptop  extra words"},
      {"a.example,10.0.0.1,[b.example]:2222 ssh-ed25519 " + kEd, M::None,
       {{false, "a.example", 22}, {false, "10.0.0.1", 22}, {false, "b.example", 2222}}, false, "ssh-ed25519", ""},
      {"*.example,!bad.example,host?.x ssh-ed25519 " + kEd, M::None,
       {{false, "*.example", 22}, {true, "bad.example", 22}, {false, "host?.x", 22}}, false, "ssh-ed25519", ""},
      {"[::1] ssh-ed25519 " + kEd, M::None, {{false, "::1", 22}}, false, "ssh-ed25519", ""},
      {"::1 ssh-ed25519 " + kEd, M::None, {{false, "::1", 22}}, false, "ssh-ed25519", ""},
      {"[fe80::1]:65535 ssh-ed25519 " + kEd, M::None, {{false, "fe80::1", 65535}}, false, "ssh-ed25519", ""},
      {"![*.bad]:2200 ssh-ed25519 " + kEd, M::None, {{true, "*.bad", 2200}}, false, "ssh-ed25519", ""},
      {"@revoked * ssh-ed25519 " + kEd, M::Revoked, {{false, "*", 22}}, false, "ssh-ed25519", ""},
      {"@revoked * ssh-ed25519-cert-v01@openssh.com " + kEdCert, M::Revoked, {{false, "*", 22}}, false,
       "ssh-ed25519-cert-v01@openssh.com", ""},
      {"@cert-authority *.example ssh-ed25519 " + kEd + " ca", M::CertAuthority, {{false, "*.example", 22}}, false,
       "ssh-ed25519", "ca"},
      {"host ssh-ed25519-cert-v01@openssh.com " + kEdCert, M::None, {{false, "host", 22}}, false,
       "ssh-ed25519-cert-v01@openssh.com", ""},
      {"host sk-ssh-ed25519@openssh.com " + fakeB64("sk-ssh-ed25519@openssh.com"), M::None, {{false, "host", 22}},
       false, "sk-ssh-ed25519@openssh.com", ""},
      {"|1|" + kB64Of20 + "|" + kB64Of20 + " ssh-ed25519 " + kEd, M::None, {}, true, "ssh-ed25519", ""},
      {"@cert-authority |1|" + kB64Of20 + "|" + kB64Of20 + " ssh-ed25519 " + kEd, M::CertAuthority, {}, true,
       "ssh-ed25519", ""},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(c.line);
    auto r = parseKnownHostsLine(c.line);
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_TRUE(r.value().has_value());
    const KnownHostsEntry& e = *r.value();
    EXPECT_EQ(e.marker, c.marker);
    EXPECT_EQ(e.hashed, c.hashed);
    // Fatal on purpose: the loop below indexes both lists with the same i.
    ASSERT_EQ(e.patterns.size(), c.patterns.size());
    for (size_t i = 0; i < c.patterns.size(); i++) {
      EXPECT_EQ(e.patterns[i].negated, c.patterns[i].negated) << i;
      EXPECT_EQ(e.patterns[i].host, c.patterns[i].host) << i;
      EXPECT_EQ(e.patterns[i].port, c.patterns[i].port) << i;
    }
    EXPECT_EQ(e.key.type, c.keyType);
    // The entry holds the decoded bytes, not the Base64 text of the line.
    EXPECT_EQ(e.key.blob, fakeBlob(c.keyType));
    EXPECT_EQ(e.comment, c.comment);
  }
}

TEST(KnownHostsParse, MalformedLinesGiveTheReason) {
  // Some cases fix the order of checks. "[host]:*" alone reports the missing key type, so the
  // fields are counted before the pattern is read. "AAAA" is valid Base64 but gives three bytes,
  // fewer than a length field needs, hence truncated; "AAAAB3Nza" has nine characters, not a
  // multiple of four, hence invalid. Markers are case-sensitive, and an unprintable byte is shown
  // escaped, as \x7f, to keep it out of the message.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"example.com", "missing key type"},
      {"example.com ssh-ed25519", "missing key data"},
      {"@revoked", "missing host pattern"},
      {"@revoked example.com ssh-ed25519", "missing key data"},
      {"@cert-authority", "missing host pattern"},
      {"@trusted example.com ssh-ed25519 " + kEd, "unknown marker \"@trusted\""},
      {"@Revoked example.com ssh-ed25519 " + kEd, "unknown marker \"@Revoked\""},
      {"example.com ssh-ed25519 not*base64", "invalid base64 key data"},
      {"example.com ssh-ed25519 AAAA", "truncated key data"},
      {"example.com ssh-ed25519 AAAAB3Nza", "invalid base64 key data"},
      {"example.com ssh-rsa " + kEd, "key type \"ssh-rsa\" does not match key data of type \"ssh-ed25519\""},
      {"a,,b ssh-ed25519 " + kEd, "empty host pattern"},
      {"a, ssh-ed25519 " + kEd, "empty host pattern"},
      {"! ssh-ed25519 " + kEd, "empty host pattern"},
      {"[host ssh-ed25519 " + kEd, "malformed host pattern \"[host\""},
      {"[]:22 ssh-ed25519 " + kEd, "malformed host pattern \"[]:22\""},
      {"ho]st ssh-ed25519 " + kEd, "malformed host pattern \"ho]st\""},
      {"[a[b]:22 ssh-ed25519 " + kEd, "malformed host pattern \"[a[b]:22\""},
      {"[host]:http ssh-ed25519 " + kEd, "invalid port in host pattern \"[host]:http\""},
      {"[host]: ssh-ed25519 " + kEd, "invalid port in host pattern \"[host]:\""},
      {"[host]:0 ssh-ed25519 " + kEd, "invalid port in host pattern \"[host]:0\""},
      {"[host]:65536 ssh-ed25519 " + kEd, "invalid port in host pattern \"[host]:65536\""},
      {"[host]:*", "missing key type"},
      {"[host]:* ssh-ed25519 " + kEd, "invalid port in host pattern \"[host]:*\""},
      {"[host]2222 ssh-ed25519 " + kEd, "invalid port in host pattern \"[host]2222\""},
      {"a,|1|" + kB64Of20 + "|" + kB64Of20 + " ssh-ed25519 " + kEd,
       "a hashed host name must stand alone: \"|1|" + kB64Of20 + "|" + kB64Of20 + "\""},
      {"|2|" + kB64Of20 + "|" + kB64Of20 + " ssh-ed25519 " + kEd,
       "malformed hashed host name \"|2|" + kB64Of20 + "|" + kB64Of20 + "\""},
      {"|1|" + kB64Of20 + " ssh-ed25519 " + kEd, "malformed hashed host name \"|1|" + kB64Of20 + "\""},
      {"|1|c2FsdA==|" + kB64Of20 + " ssh-ed25519 " + kEd,
       "malformed hashed host name \"|1|c2FsdA==|" + kB64Of20 + "\""},
      {"|1|" + kB64Of20 + "|!!!! ssh-ed25519 " + kEd, "malformed hashed host name \"|1|" + kB64Of20 + "|!!!!\""},
      {"@cert-authority * ssh-ed25519-cert-v01@openssh.com " + kEdCert,
       "a certificate cannot be a certificate authority"},
      {"bad\x01host ssh-rsa " + kEd, "key type \"ssh-rsa\" does not match key data of type \"ssh-ed25519\""},
      {"h ssh-\x7f " + kEd, "key type \"ssh-\\x7f\" does not match key data of type \"ssh-ed25519\""},
  };
  for (const auto& [line, reason] : cases) {
    SCOPED_TRACE(line);
    auto r = parseKnownHostsLine(line);
    ASSERT_FALSE(r.ok());
    // The reason carries no file name or line number, because this function sees a single line.
    // KnownHostsChecker puts them in front when it reads a file.
    EXPECT_EQ(r.error(), reason);
  }
}

// Ties the writer to the reader: what knownHostsLine produces must parse and then match the host
// and port it was made from, in whichever form the host was given.
TEST(KnownHostsParse, PatternsOfTheWriterMatchTheirHost) {
  struct Case {
    std::string host;
    int port;
    std::string pattern;
  };
  // Port 0 stands for the default, so it writes the same bare name as port 22, and the entry must
  // also match when asked about port 0.
  const std::vector<Case> cases = {
      {"example.com", 22, "example.com"},  {"example.com", 0, "example.com"},   {"example.com", 2222, "[example.com]:2222"},
      {"10.1.2.3", 22, "10.1.2.3"},        {"::1", 22, "[::1]"},                {"[::1]", 22, "[::1]"},
      {"fe80::1", 2200, "[fe80::1]:2200"}, {"[fe80::1]", 2200, "[fe80::1]:2200"},
  };
  HostKey key{"ssh-ed25519", fakeBlob("ssh-ed25519")};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host + " " + std::to_string(c.port));
    EXPECT_EQ(knownHostsPattern(c.host, c.port), c.pattern);
    std::string line = knownHostsLine(c.host, c.port, key);
    // The returned line includes its line feed, and the reader must accept it with that ending.
    EXPECT_EQ(line, c.pattern + " ssh-ed25519 " + kEd + "\n");
    auto r = parseKnownHostsLine(line);
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_TRUE(r.value().has_value());
    EXPECT_TRUE(r.value()->matches(c.host, c.port));
    // Picks a port that differs from the one written: 22 when the case uses 2222, otherwise 2222.
    // This shows that the entry is tied to its port and does not match on the name alone.
    EXPECT_FALSE(r.value()->matches(c.host, c.port == 2222 ? 22 : 2222));
  }
}

}  // namespace
}  // namespace kelvor::ssh
