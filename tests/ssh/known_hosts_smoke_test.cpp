// A few thousand random and mutated lines through the known_hosts reader and checker:
// nothing may crash, and what parses must stay consistent.
#include <gtest/gtest.h>

#include <random>

#include "common/base64.h"
#include "ssh/known_hosts.h"

namespace kelvor::ssh {
namespace {

// Builds one string in SSH wire form: a four-byte length with the most significant byte first,
// then the bytes themselves. "nonce" becomes 0, 0, 0, 5 and the five letters, and an empty string
// becomes four zero bytes.
std::string wireString(const std::string& s) {
  std::string out;
  uint32_t n = static_cast<uint32_t>(s.size());
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((n >> shift) & 0xff);
  return out + s;
}

// The length is 4 + 11 for the type and 4 + 32 for the key, 51 bytes in all. The constants below
// are built from this one, so it has to stay above them: within one source file they are
// initialised in the order written.
const std::string kEdBlob = wireString("ssh-ed25519") + wireString(std::string(32, 'k'));
// A certificate-shaped blob: type, nonce, key, serial, type 2, id, principals, times, options,
// extensions, reserved, signature key, signature.
const std::string kCertBlob = wireString("ssh-ed25519-cert-v01@openssh.com") + wireString("nonce") +
                              wireString(std::string(32, 'p')) + std::string(8, '\0') + std::string("\0\0\0\2", 4) +
                              wireString("id") + wireString(wireString("example.com")) + std::string(8, '\0') +
                              std::string(8, '\xff') + wireString("") + wireString("") + wireString("") +
                              wireString(kEdBlob) + wireString(wireString("ssh-ed25519") + wireString(std::string(64, 's')));

// One line for each form: plain, pattern list, both markers, hashed host, comment and empty.
// MutatedLines picks by index modulo the size, so a line added here is used without further
// changes.
const std::vector<std::string> kSeeds = {
    "example.com ssh-ed25519 " + base64Encode(kEdBlob),
    "[example.com]:2222,*.example,!bad.example ssh-ed25519 " + base64Encode(kEdBlob) + " comment",
    "@cert-authority *.example ssh-ed25519 " + base64Encode(kEdBlob),
    "@revoked * ssh-ed25519-cert-v01@openssh.com " + base64Encode(kCertBlob),
    "|1|" + base64Encode(std::string(20, 'a')) + "|" + base64Encode(std::string(20, 'b')) + " ssh-ed25519 " +
        base64Encode(kEdBlob),
    "# comment",
    "",
};

// Applies one to six random edits, one after the other. An edit can leave s empty, so each round
// looks at the size again before it picks a position.
std::string mutate(std::string s, std::mt19937& rng) {
  // The literal is split after \xff because a hex escape takes in all hex digits that follow, and
  // the "a" would become part of it.
  static const char kAlphabet[] = " \t,!*?[]:|@#=/+\r\n\x00\xff" "aZ09";
  // The explicit size keeps the zero byte inside the alphabet and drops only the terminator. Built
  // from the pointer alone, the string would end at that zero byte.
  const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
  std::uniform_int_distribution<int> ops(0, 5);
  int rounds = std::uniform_int_distribution<int>(1, 6)(rng);
  for (int r = 0; r < rounds; r++) {
    // For an empty string size() - 1 would wrap round to the largest value, so position 0 is set
    // without a draw.
    std::size_t pos = s.empty() ? 0 : std::uniform_int_distribution<std::size_t>(0, s.size() - 1)(rng);
    char c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
    switch (ops(rng)) {
      case 0:
        if (!s.empty()) s[pos] = c;
        break;
      case 1:
        s.insert(s.begin() + static_cast<long>(pos), c);
        break;
      case 2:
        if (!s.empty()) s.erase(pos, std::uniform_int_distribution<std::size_t>(1, 8)(rng));
        break;
      case 3:
        // Keeps only what is before pos, so position 0 leaves an empty string for the next round.
        s = s.substr(0, pos);
        break;
      case 4:
        if (!s.empty()) s[pos] = static_cast<char>(rng());
        break;
      default:
        // Repeats up to 16 bytes at their own place, which can double separators, markers or parts
        // of the base64 text. On an empty string substr(0) is still valid and adds nothing.
        s.insert(pos, s.substr(pos, std::uniform_int_distribution<std::size_t>(0, 16)(rng)));
        break;
    }
  }
  return s;
}

// The fatal assertions only return from this function, so the callers wrap it in
// ASSERT_NO_FATAL_FAILURE to stop their loops as well.
void exercise(const std::string& text) {
  auto line = parseKnownHostsLine(text);
  if (line.ok()) {
    // A line can parse well and still give no entry, so the optional is tested before it is read.
    if (line.value()) {
      const KnownHostsEntry& e = *line.value();
      // What parses is an entry with a key whose blob names its own type.
      ASSERT_FALSE(e.key.type.empty());
      // The 4 is the length prefix of the type inside the blob. For "ssh-ed25519" the blob needs
      // at least 15 bytes, and this check comes first so that the substr below starts inside it.
      ASSERT_GE(e.key.blob.size(), 4 + e.key.type.size());
      ASSERT_EQ(e.key.blob.substr(4, e.key.type.size()), e.key.type);
      ASSERT_TRUE(e.hashed || !e.patterns.empty());
      (void)e.matches("example.com", 22);
      (void)e.matches("bad.example", 2222);
    }
  } else {
    ASSERT_FALSE(line.error().empty());
  }
  auto checker = KnownHostsChecker::parse(text, "smoke");
  if (!checker.ok()) {
    // rfind with position 0 can match only at the start, so this is a prefix test. The name given
    // to parse has to show up in the error.
    ASSERT_EQ(checker.error().rfind("knownhosts: smoke:", 0), 0u) << checker.error();
    return;
  }
  // The type passed is the same for all three, so it fits kEdBlob, contradicts kCertBlob and meets
  // arbitrary bytes in text. Either verdict is accepted, and only the prefix of an error is
  // checked.
  for (const std::string& blob : {kEdBlob, kCertBlob, text}) {
    Status st = checker.value().checkAt("example.com", 22, HostKey{"ssh-ed25519", blob}, 1700000000);
    if (!st.ok()) {
      ASSERT_EQ(st.error().rfind("knownhosts: ", 0), 0u) << st.error();
    }
  }
}

TEST(KnownHostsSmoke, RandomBytes) {
  // The fixed seed repeats the same inputs on each run with the same standard library, so the
  // index printed on failure is enough to find the line again.
  std::mt19937 rng(12345);
  for (int i = 0; i < 3000; i++) {
    std::string s(std::uniform_int_distribution<std::size_t>(0, 200)(rng), '\0');
    for (char& c : s) c = static_cast<char>(rng());
    ASSERT_NO_FATAL_FAILURE(exercise(s)) << i;
  }
}

TEST(KnownHostsSmoke, MutatedLines) {
  std::mt19937 rng(67890);
  for (int i = 0; i < 5000; i++) {
    std::string s = mutate(kSeeds[static_cast<std::size_t>(i) % kSeeds.size()], rng);
    ASSERT_NO_FATAL_FAILURE(exercise(s)) << i;
  }
}

TEST(KnownHostsSmoke, MutatedCertificates) {
  // The authority is the same key that kCertBlob names as its signer, and its pattern covers every
  // host. A refusal therefore does not depend on the authority being unknown.
  KnownHostsChecker checker =
      KnownHostsChecker::parse("@cert-authority * ssh-ed25519 " + base64Encode(kEdBlob) + "\n", "ca").value();
  std::mt19937 rng(424242);
  for (int i = 0; i < 3000; i++) {
    std::string blob = kCertBlob;
    int flips = std::uniform_int_distribution<int>(1, 4)(rng);
    for (int f = 0; f < flips; f++) {
      // The new byte can equal the old one, so some blobs stay as they were. They have to be
      // refused too.
      blob[std::uniform_int_distribution<std::size_t>(0, blob.size() - 1)(rng)] = static_cast<char>(rng());
    }
    // Every third blob is also cut to a random length from 0 to its full size, which ends it
    // inside a field or leaves nothing.
    if (i % 3 == 0) blob.resize(std::uniform_int_distribution<std::size_t>(0, blob.size())(rng));
    Status st = checker.checkAt("example.com", 22, HostKey{"ssh-ed25519-cert-v01@openssh.com", blob}, 1700000000);
    // The signature is made up, so no mutation may ever be accepted.
    ASSERT_FALSE(st.ok()) << i;
    ASSERT_EQ(st.error().rfind("knownhosts: ", 0), 0u) << st.error();
  }
}

TEST(KnownHostsSmoke, WrittenLinesRoundTrip) {
  std::mt19937 rng(777);
  // Wildcards, "!", commas and blanks are left out, since they would turn the host into a pattern
  // or split the line. The colon stays in, as IPv6 addresses have it.
  const std::string chars = "abcdefghijklmnopqrstuvwxyz0123456789.-_:ABC";
  for (int i = 0; i < 3000; i++) {
    std::string host(std::uniform_int_distribution<std::size_t>(1, 30)(rng), 'a');
    for (char& c : host) c = chars[std::uniform_int_distribution<std::size_t>(0, chars.size() - 1)(rng)];
    int port = std::uniform_int_distribution<int>(0, 65535)(rng);
    // A random port out of 65536 would hardly ever be 22, so every fourth round forces the default
    // SSH port.
    if (i % 4 == 0) port = 22;
    auto parsed = parseKnownHostsLine(knownHostsLine(host, port, HostKey{"ssh-ed25519", kEdBlob}));
    ASSERT_TRUE(parsed.ok()) << host << " " << port << ": " << parsed.error();
    ASSERT_TRUE(parsed.value().has_value());
    EXPECT_TRUE(parsed.value()->matches(host, port)) << host << " " << port;
    // One more letter must break the match, which catches a comparison that looks only at the
    // start of the name.
    EXPECT_FALSE(parsed.value()->matches(host + "x", port)) << host << " " << port;
  }
}

}  // namespace
}  // namespace kelvor::ssh
