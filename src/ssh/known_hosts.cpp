/*
 * Decides whether a server's key or host certificate is accepted for a host and port, and records
 * keys in an OpenSSH-style known-hosts file. Text is parsed line by line into entries of hosts,
 * marker and key blob; the checker compares blobs for a plain key, while a certificate is taken
 * apart, matched to a recorded authority and verified through OpenSSL. The writing functions use
 * the same parser, to prove that a new line reads back and to find the lines it replaces. They
 * hold one process-wide mutex from finding the file to finishing the write.
 */
#include "ssh/known_hosts.h"

#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/param_build.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <ctime>
#include <memory>
#include <mutex>

#include "common/base64.h"
#include "common/handle.h"
#include "common/paths.h"
#include "common/unique_fd.h"

namespace kelvor::ssh {

namespace {

constexpr std::string_view kCertSuffix = "-cert-v01@openssh.com";
constexpr int kDefaultPort = 22;
// Size of an HMAC-SHA1 result; the salt of a hashed host name must have the same length.
constexpr std::size_t kSha1Size = 20;
// OpenSSH certificates carry 1 for a user and 2 for a host.
constexpr uint32_t kHostCertType = 2;

// ---- small text helpers ----

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Cuts the next blank-separated field off the front of s.
std::string_view nextField(std::string_view& s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  // An empty field means that nothing but blanks was left, which parseKnownHostsLine reports as a
  // missing part. From " a b" this cuts "a" and leaves " b".
  std::size_t end = 0;
  while (end < s.size() && !isBlank(s[end])) end++;
  std::string_view field = s.substr(0, end);
  s.remove_prefix(end);
  return field;
}

// ASCII only and independent of the locale, so a host name compares the same on every machine.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowerCopy(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); i++) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A double-quoted, escaped rendering of s for messages.
std::string quoted(std::string_view s) {
  static const char* hex = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      // Control and non-ASCII bytes are spelled out, so text taken from a file or a certificate
      // cannot disturb a terminal or a log: the byte 0x1b becomes \x1b. The unsigned loop variable
      // keeps both hex indexes within 0 to 15.
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
  return out;
}

// "[x]" becomes "x"; anything else is left alone.
std::string_view stripBrackets(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
  return host;
}

// Accepts 1 to 65535 in at most five digits. The comparison of ptr with the end refuses trailing
// text, so "22x" fails although from_chars reads 22 from it.
std::optional<int> parsePort(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  int port = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (ec != std::errc() || ptr != digits.data() + digits.size() || port < 1 || port > 65535) return std::nullopt;
  return port;
}

// "*" any run, "?" any one character; ASCII letters compare without case, as DNS names do.
bool wildcardMatch(std::string_view pattern, std::string_view text) {
  // Only the latest star is remembered: on a mismatch it takes one more character and matching
  // resumes behind it. For "a*c" on "abcbc" the star first takes "b", the "c" matches too early
  // with text left over, and the star grows to "bcb" before the last "c" fits.
  std::size_t p = 0, t = 0;
  std::size_t starP = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(text[t]))) {
      p++;
      t++;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starT = t;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') p++;
  return p == pattern.size();
}

// The name must be longer than the suffix, so a plain type name is left once the suffix is cut
// off, and the subtraction cannot wrap.
bool isCertificateType(std::string_view type) {
  return type.size() > kCertSuffix.size() && type.substr(type.size() - kCertSuffix.size()) == kCertSuffix;
}

// ---- SSH wire format ----

class WireReader {
 public:
  // The reader and the views it returns point into data, which must outlive them.
  explicit WireReader(std::string_view data) : data_(data) {}

  // Reads a big-endian 32-bit length and that many bytes. The length is compared with what remains
  // rather than added to pos_, so a huge one cannot overflow. On failure the length may already be
  // consumed, so later reads stay within bounds but mean nothing.
  std::optional<std::string_view> string() {
    auto len = u32();
    if (!len || data_.size() - pos_ < *len) return std::nullopt;
    std::string_view s = data_.substr(pos_, *len);
    pos_ += *len;
    return s;
  }
  std::optional<uint32_t> u32() {
    if (data_.size() - pos_ < 4) return std::nullopt;
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v = (v << 8) | static_cast<unsigned char>(data_[pos_++]);
    return v;
  }
  std::optional<uint64_t> u64() {
    if (data_.size() - pos_ < 8) return std::nullopt;
    uint64_t v = 0;
    for (int i = 0; i < 8; i++) v = (v << 8) | static_cast<unsigned char>(data_[pos_++]);
    return v;
  }
  bool done() const { return pos_ == data_.size(); }
  std::size_t offset() const { return pos_; }

 private:
  std::string_view data_;
  // Never passes data_.size(), which keeps the subtractions above from wrapping.
  std::size_t pos_ = 0;
};

// The counterpart of WireReader::string(). The length is written in 32 bits, so s must be shorter
// than 4 GiB.
void putString(std::string& out, std::string_view s) {
  uint32_t n = static_cast<uint32_t>(s.size());
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((n >> shift) & 0xff);
  out += s;
}

// The type name a key blob starts with; nullopt when the blob is too short for it.
std::optional<std::string_view> blobType(std::string_view blob) {
  WireReader r(blob);
  return r.string();
}

// ---- host patterns ----

Result<HostPattern> parseHostPattern(std::string_view text) {
  // Without an explicit port, p.port keeps its default. "![::1]:2222" gives a negated pattern with
  // host "::1" and port 2222.
  HostPattern p;
  std::string_view original = text;
  if (!text.empty() && text.front() == '!') {
    p.negated = true;
    text.remove_prefix(1);
  }
  if (text.empty()) return Error{"empty host pattern"};
  // A hashed name is recognised only when it is the whole host field, so a "|" at the start of a
  // list item is an error.
  if (text.front() == '|') return Error{"a hashed host name must stand alone: " + quoted(original)};
  if (text.front() == '[') {
    std::size_t close = text.find(']');
    // A closing bracket at index 1 means "[]", a pattern without a host.
    if (close == std::string_view::npos || close == 1) return Error{"malformed host pattern " + quoted(original)};
    p.host = std::string(text.substr(1, close - 1));
    std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      // Only ":port" may follow the closing bracket; "[h]x" fails here, while "[h]" alone is
      // accepted.
      auto port = rest.front() == ':' ? parsePort(rest.substr(1)) : std::nullopt;
      if (!port) return Error{"invalid port in host pattern " + quoted(original)};
      p.port = *port;
    }
  } else {
    p.host = std::string(text);
  }
  // Catches brackets left in the name, as in "a]b" or in "[[a]", whose host part came out as "[a".
  if (p.host.find_first_of("[]") != std::string::npos) return Error{"malformed host pattern " + quoted(original)};
  return p;
}

// Returns the 20 raw bytes. For a hashed entry the key is the line's salt and the data is one
// candidate spelling of the host.
std::string hmacSha1(std::string_view key, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), out, &len);
  return std::string(reinterpret_cast<char*>(out), len);
}

// The texts a hashed entry may have been made from for this host and port.
std::vector<std::string> hashCandidates(std::string_view host, int port) {
  std::vector<std::string> out{knownHostsPattern(host, port)};
  // OpenSSH hashes an IPv6 literal on port 22 without brackets.
  if (port == kDefaultPort && host.find(':') != std::string_view::npos) out.emplace_back(host);
  // OpenSSH lower-cases names before hashing them.
  std::size_t n = out.size();
  // n is fixed before the loop because the loop appends to out. "FE80::1" on port 22 starts with
  // "[FE80::1]" and "FE80::1" and ends with the lower-case form of both as well, four candidates
  // in all.
  for (std::size_t i = 0; i < n; i++) {
    std::string l = lowerCopy(out[i]);
    if (l != out[i]) out.push_back(std::move(l));
  }
  return out;
}

Result<KnownHostsEntry> parseHashed(std::string_view field, KnownHostsEntry entry) {
  const Error bad{"malformed hashed host name " + quoted(field)};
  // The layout is "|1|salt|hash", with both parts in base64; "1" names the HMAC-SHA1 scheme, and a
  // different number is refused.
  if (field.substr(0, 3) != "|1|") return bad;
  std::string_view rest = field.substr(3);
  std::size_t bar = rest.find('|');
  if (bar == std::string_view::npos) return bad;
  auto salt = base64Decode(rest.substr(0, bar));
  auto hash = base64Decode(rest.substr(bar + 1));
  // The length check ensures that a stored hash can equal an HMAC-SHA1 result at all, and refuses
  // a line that was cut short.
  if (!salt || !hash || salt->size() != kSha1Size || hash->size() != kSha1Size) return bad;
  entry.hashed = true;
  entry.salt = std::move(*salt);
  entry.hash = std::move(*hash);
  return entry;
}

// Fills in the host part of entry from a line's host field: a hashed name or a pattern list.
Result<KnownHostsEntry> parseHostField(std::string_view hostField, KnownHostsEntry entry) {
  if (hostField.empty()) return Error{"missing host pattern"};
  if (hostField.front() == '|') return parseHashed(hostField, std::move(entry));
  std::string_view list = hostField;
  // One bad item fails the whole field. A doubled or trailing comma, as in "a,,b", reaches
  // parseHostPattern as an empty item and is such an error.
  while (true) {
    std::size_t comma = list.find(',');
    auto pattern = parseHostPattern(list.substr(0, comma));
    if (!pattern) return std::move(pattern).takeError();
    entry.patterns.push_back(std::move(pattern).value());
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return entry;
}

// Which hosts an unreadable line may concern, judged by what can still be read of it.
KnownHostsProblem problemOf(std::string_view line, std::string error) {
  KnownHostsProblem p;
  p.error = std::move(error);
  std::string_view rest = trim(line);
  std::string_view hostField = nextField(rest);
  // A line that starts with a marker, or whose host field does not parse, returns with anyHost
  // untouched. Only a readable host field narrows the problem: a line for "a,b" with broken key
  // data concerns just those two hosts.
  if (hostField.empty() || hostField.front() == '@') return p;
  auto hosts = parseHostField(hostField, KnownHostsEntry{});
  if (!hosts) return p;
  p.hosts = std::move(hosts).value();
  p.anyHost = false;
  return p;
}

// True when the host field names host:port and nothing else: a hashed name, or a
// list whose positive patterns all spell out this host without wildcards.
bool namesOnly(const KnownHostsEntry& e, std::string_view host, int port) {
  if (port == 0) port = kDefaultPort;
  // Once the entry matches, a hashed one can be accepted without further tests, since it stands
  // for a single name and port.
  if (!e.matches(host, port)) return false;
  if (e.hashed) return true;
  std::string_view bare = stripBrackets(host);
  for (const HostPattern& p : e.patterns) {
    // A negated pattern adds no host to the line, so it does not count as naming another one.
    if (p.negated) continue;
    // For host "a" on port 22 the list "a,b" fails at "b", and "a,[a]:2222" fails at the second
    // port.
    if (p.port != port || p.host.find_first_of("*?") != std::string::npos || !equalsIgnoreCase(p.host, bare)) {
      return false;
    }
  }
  return true;
}

// ---- certificates ----

using PkeyPtr = Handle<EVP_PKEY, EVP_PKEY_free>;
using BnPtr = Handle<BIGNUM, BN_free>;
using ParamsPtr = Handle<OSSL_PARAM, OSSL_PARAM_free>;
using PkeyCtxPtr = Handle<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;
using MdCtxPtr = Handle<EVP_MD_CTX, EVP_MD_CTX_free>;
using ParamBldPtr = Handle<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>;
using EcdsaSigPtr = Handle<ECDSA_SIG, ECDSA_SIG_free>;

// Apart from plainKey the texts are views into the blob given to parseCertificate, so that blob
// must outlive this object.
struct Certificate {
  std::string plainKey;  // wire encoding of the certified key without the certificate
  uint32_t certType = 0;
  std::vector<std::string_view> principals;
  uint64_t validAfter = 0;
  uint64_t validBefore = 0;
  std::string_view criticalOptions;
  std::string_view signatureKey;
  std::string_view signature;
  std::string_view signedPart;  // everything the signature covers
};

// Number of key fields after the nonce for each certificate type.
std::optional<int> certKeyFieldCount(std::string_view certType) {
  std::string_view plain = certType.substr(0, certType.size() - kCertSuffix.size());
  if (plain == "ssh-ed25519") return 1;
  if (plain == "ssh-rsa") return 2;
  if (plain == "ecdsa-sha2-nistp256" || plain == "ecdsa-sha2-nistp384" || plain == "ecdsa-sha2-nistp521") return 2;
  if (plain == "sk-ssh-ed25519@openssh.com") return 2;
  if (plain == "sk-ecdsa-sha2-nistp256@openssh.com") return 3;
  if (plain == "ssh-dss") return 4;
  return std::nullopt;
}

// Reads the fields in their fixed wire order and checks structure alone; a result says nothing yet
// about who signed it or whether it applies. Returns nullopt for an unknown type, a short field or
// bytes left over.
std::optional<Certificate> parseCertificate(std::string_view blob) {
  WireReader r(blob);
  auto type = r.string();
  if (!type || !isCertificateType(*type)) return std::nullopt;
  auto fields = certKeyFieldCount(*type);
  if (!fields) return std::nullopt;
  Certificate c;
  // The plain type name and the key fields, with the nonce left out, rebuild the blob the same key
  // has outside a certificate. That lets isRevoked() compare it with an "@revoked" line.
  putString(c.plainKey, type->substr(0, type->size() - kCertSuffix.size()));
  if (!r.string()) return std::nullopt;  // nonce
  for (int i = 0; i < *fields; i++) {
    auto f = r.string();
    if (!f) return std::nullopt;
    putString(c.plainKey, *f);
  }
  // The reads run on after a failure and are judged together below. Each is bounds-checked, so a
  // failed one can only make the later values meaningless, and those are then thrown away.
  auto serial = r.u64();
  auto certType = r.u32();
  auto keyId = r.string();
  auto principals = r.string();
  auto after = r.u64();
  auto before = r.u64();
  auto critical = r.string();
  auto extensions = r.string();
  auto reserved = r.string();
  auto sigKey = r.string();
  if (!serial || !certType || !keyId || !principals || !after || !before || !critical || !extensions ||
      !reserved || !sigKey) {
    return std::nullopt;
  }
  // Taken after the authority's key and before the signature is read: the signature covers the
  // blob from its first byte to exactly this offset.
  c.signedPart = blob.substr(0, r.offset());
  auto signature = r.string();
  // Bytes after the signature would be covered by nothing, so they make the certificate malformed.
  if (!signature || !r.done()) return std::nullopt;
  // The principals field is one string that itself holds a row of strings. An empty field leaves
  // the list empty, which checkCertificate refuses.
  WireReader pr(*principals);
  while (!pr.done()) {
    auto p = pr.string();
    if (!p) return std::nullopt;
    c.principals.push_back(*p);
  }
  c.certType = *certType;
  c.validAfter = *after;
  c.validBefore = *before;
  c.criticalOptions = *critical;
  c.signatureKey = *sigKey;
  c.signature = *signature;
  return c;
}

// An mpint as an unsigned big number; nullopt for a negative one.
BnPtr mpintToBn(std::string_view mpint) {
  if (!mpint.empty() && (static_cast<unsigned char>(mpint.front()) & 0x80)) return nullptr;
  // A positive number whose top bit is set carries a leading zero byte, which makes no difference
  // here: 00 80 reads as 128. An empty mpint reads as 0.
  return BnPtr(BN_bin2bn(reinterpret_cast<const unsigned char*>(mpint.data()), static_cast<int>(mpint.size()),
                         nullptr));
}

PkeyPtr pkeyFromParams(const char* algorithm, OSSL_PARAM_BLD* bld) {
  // The builder keeps pointers to the pushed values until this call, so the caller's numbers and
  // strings must still be alive here.
  ParamsPtr params(OSSL_PARAM_BLD_to_param(bld));
  PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, algorithm, nullptr));
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1) return nullptr;
  EVP_PKEY* pkey = nullptr;
  if (EVP_PKEY_fromdata(ctx.get(), &pkey, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) return nullptr;
  return PkeyPtr(pkey);
}

// md is null for Ed25519, which has its hash built in. EVP_DigestVerify can also answer with a
// negative error, so only a result of exactly 1 counts as verified.
bool digestVerify(EVP_PKEY* pkey, const EVP_MD* md, std::string_view sig, std::string_view data) {
  MdCtxPtr ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, md, nullptr, pkey) != 1) return false;
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                          reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
}

// Verifies an SSH signature blob made by the CA key over data.
Status verifySignature(std::string_view caKey, std::string_view signature, std::string_view data) {
  // The key type in the CA blob picks the branch, and the signature's own type must fit it. Parse
  // failures and wrong signatures share this one error, while unsupported algorithms and key types
  // are named.
  const Error invalid{"knownhosts: certificate signature is invalid"};
  WireReader kr(caKey);
  WireReader sr(signature);
  auto keyType = kr.string();
  auto sigType = sr.string();
  auto sigBlob = sr.string();
  if (!keyType || !sigType || !sigBlob || !sr.done()) return invalid;

  if (*keyType == "ssh-ed25519") {
    auto pk = kr.string();
    // An Ed25519 public key is 32 bytes and its signature 64; leftover bytes in either blob are
    // refused too.
    if (!pk || !kr.done() || pk->size() != 32 || *sigType != "ssh-ed25519" || sigBlob->size() != 64) return invalid;
    PkeyPtr pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                             reinterpret_cast<const unsigned char*>(pk->data()), pk->size()));
    if (!pkey || !digestVerify(pkey.get(), nullptr, *sigBlob, data)) return invalid;
    return {};
  }

  if (*keyType == "ecdsa-sha2-nistp256" || *keyType == "ecdsa-sha2-nistp384" ||
      *keyType == "ecdsa-sha2-nistp521") {
    auto curve = kr.string();
    auto point = kr.string();
    // The curve is named twice, in the key type and in its own field, and both must agree. This
    // also limits curve to the three known names, so the last branch of each choice below can only
    // mean nistp521.
    if (!curve || !point || !kr.done() || *sigType != *keyType || "ecdsa-sha2-" + std::string(*curve) != *keyType) {
      return invalid;
    }
    const char* group = *curve == "nistp256" ? "prime256v1" : *curve == "nistp384" ? "secp384r1" : "secp521r1";
    // The hash is tied to the curve size, not chosen by the signature: SHA-256, SHA-384 and
    // SHA-512 in order of the curves.
    const EVP_MD* md = *curve == "nistp256" ? EVP_sha256() : *curve == "nistp384" ? EVP_sha384() : EVP_sha512();
    ParamBldPtr bld(OSSL_PARAM_BLD_new());
    if (!bld || OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, group, 0) != 1 ||
        OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, point->data(), point->size()) != 1) {
      return invalid;
    }
    PkeyPtr pkey = pkeyFromParams("EC", bld.get());
    // The SSH form holds r and s as two mpints; OpenSSL wants them DER-encoded.
    WireReader rs(*sigBlob);
    auto rText = rs.string();
    auto sText = rs.string();
    if (!pkey || !rText || !sText || !rs.done()) return invalid;
    BnPtr r = mpintToBn(*rText);
    BnPtr s = mpintToBn(*sText);
    EcdsaSigPtr sig(ECDSA_SIG_new());
    // ECDSA_SIG_set0 takes r and s over only when it succeeds. The handles therefore let go after
    // this test, and on failure they still free the numbers.
    if (!r || !s || !sig || ECDSA_SIG_set0(sig.get(), r.get(), s.get()) != 1) return invalid;
    (void)r.release();  // now owned by sig
    (void)s.release();
    // A null pointer makes i2d_ECDSA_SIG allocate the buffer. It is freed before the result is
    // examined, so both outcomes release it.
    unsigned char* der = nullptr;
    int derLen = i2d_ECDSA_SIG(sig.get(), &der);
    if (derLen <= 0) return invalid;
    bool good = digestVerify(pkey.get(), md, std::string_view(reinterpret_cast<char*>(der), derLen), data);
    OPENSSL_free(der);
    if (!good) return invalid;
    return {};
  }

  if (*keyType == "ssh-rsa") {
    // The wire order is exponent first, then modulus; swapped, the size test below would measure
    // the exponent.
    auto e = kr.string();
    auto n = kr.string();
    if (!e || !n || !kr.done()) return invalid;
    // SHA-1 signatures can be forged with chosen-prefix collisions, so "ssh-rsa" ones are refused.
    const EVP_MD* md = *sigType == "rsa-sha2-256" ? EVP_sha256() : *sigType == "rsa-sha2-512" ? EVP_sha512() : nullptr;
    // An RSA key keeps the type "ssh-rsa" whichever hash is used, so the digest comes from the
    // signature's type. This error names the algorithm, to set it apart from a signature that does
    // not verify.
    if (!md) return Error{"knownhosts: certificate signature algorithm " + std::string(*sigType) + " is not accepted"};
    BnPtr eBn = mpintToBn(*e);
    BnPtr nBn = mpintToBn(*n);
    // Moduli below 1024 bits are within reach of factoring.
    if (!eBn || !nBn || BN_num_bits(nBn.get()) < 1024) return invalid;
    ParamBldPtr bld(OSSL_PARAM_BLD_new());
    if (!bld || OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, nBn.get()) != 1 ||
        OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, eBn.get()) != 1) {
      return invalid;
    }
    PkeyPtr pkey = pkeyFromParams("RSA", bld.get());
    if (!pkey || !digestVerify(pkey.get(), md, *sigBlob, data)) return invalid;
    return {};
  }

  // DSA (broken) and security-key CAs are not verified here, so their certificates never pass.
  return Error{"knownhosts: certificate authority key type " + std::string(*keyType) + " is not supported"};
}

}  // namespace

// ---- entries ----

bool KnownHostsEntry::matches(std::string_view host, int port) const {
  // Port 0 stands for 22 here and in the functions that format or replace entries.
  if (port == 0) port = kDefaultPort;
  host = stripBrackets(host);
  if (hashed) {
    for (const std::string& candidate : hashCandidates(host, port)) {
      // The salt belongs to the line, so each candidate is hashed anew for each hashed entry. The
      // sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
      // sides.
      std::string mac = hmacSha1(salt, candidate);
      if (mac.size() == hash.size() && CRYPTO_memcmp(mac.data(), hash.data(), mac.size()) == 0) return true;
    }
    return false;
  }
  // Stays false when a line holds nothing but negated patterns: "!a" matches neither "a" nor "b".
  bool positive = false;
  for (const HostPattern& p : patterns) {
    // The port must be equal and has no wildcard: "[h]:2222" does not match h on port 22, and for
    // the same reason a negated pattern vetoes only its own port.
    if (p.port != port || !wildcardMatch(p.host, host)) continue;
    // A negated pattern vetoes the whole line, whatever else on it matches.
    if (p.negated) return false;
    positive = true;
  }
  return positive;
}

// Has three outcomes: an error, an empty optional for a blank or comment line, and an entry.
// Callers must test both the result and the optional inside it.
Result<std::optional<KnownHostsEntry>> parseKnownHostsLine(std::string_view line) {
  line = trim(line);
  if (line.empty() || line.front() == '#') return std::optional<KnownHostsEntry>();

  KnownHostsEntry entry;
  std::string_view rest = line;
  std::string_view hostField = nextField(rest);
  // The trimmed line is not empty, so the first field has at least one character and front() is
  // valid.
  if (hostField.front() == '@') {
    if (hostField == "@cert-authority") {
      entry.marker = KnownHostsEntry::Marker::CertAuthority;
    } else if (hostField == "@revoked") {
      entry.marker = KnownHostsEntry::Marker::Revoked;
    } else {
      return Error{"unknown marker " + quoted(hostField)};
    }
    hostField = nextField(rest);
    if (hostField.empty()) return Error{"missing host pattern"};
  }
  std::string_view keyType = nextField(rest);
  if (keyType.empty()) return Error{"missing key type"};
  std::string_view keyData = nextField(rest);
  if (keyData.empty()) return Error{"missing key data"};
  entry.comment = std::string(trim(rest));

  // The entry moves through parseHostField and comes back with its hosts added; marker and comment
  // were set before and travel with it.
  auto withHosts = parseHostField(hostField, std::move(entry));
  if (!withHosts) return std::move(withHosts).takeError();
  entry = std::move(withHosts).value();

  auto blob = base64Decode(keyData);
  if (!blob || blob->empty()) return Error{"invalid base64 key data"};
  auto inner = blobType(*blob);
  if (!inner) return Error{"truncated key data"};
  // The type on the line is only a label, and the blob names its own type. Requiring both to agree
  // lets later code compare blobs alone.
  if (*inner != keyType) return Error{"key type " + quoted(keyType) + " does not match key data of type " + quoted(*inner)};
  if (entry.marker == KnownHostsEntry::Marker::CertAuthority && isCertificateType(keyType)) {
    return Error{"a certificate cannot be a certificate authority"};
  }
  entry.key = HostKey{std::string(keyType), std::move(*blob)};
  return std::optional<KnownHostsEntry>(std::move(entry));
}

// Gives "h" for port 22 and "[h]:2222" for another port, while an IPv6 literal is bracketed even
// on port 22, as "[::1]". Brackets already around the host are taken off first, so they are not
// doubled.
std::string knownHostsPattern(std::string_view host, int port) {
  host = stripBrackets(host);
  if (port == 0) port = kDefaultPort;
  if (port == kDefaultPort) {
    if (host.find(':') != std::string_view::npos) return "[" + std::string(host) + "]";
    return std::string(host);
  }
  return "[" + std::string(host) + "]:" + std::to_string(port);
}

// Formats without checking; recordableLine() is where a host text that would change the meaning of
// the line is refused.
std::string knownHostsLine(std::string_view host, int port, const HostKey& key) {
  return knownHostsPattern(host, port) + " " + key.type + " " + base64Encode(key.blob) + "\n";
}

// ---- the file ----

Result<std::string> knownHostsPath() {
  std::string home = userHomeDir();
  if (home.empty()) return Error{"cannot determine the home folder"};
  std::string dir = home + "/.kelvssh";
  struct stat st {};
  // Asked before makeDirs, because afterwards a new folder cannot be told from one that was there.
  // The mode of an existing folder is left as it is.
  bool existed = ::stat(dir.c_str(), &st) == 0;
  if (Status made = makeDirs(dir, 0700); !made) return std::move(made).takeError();
  // The umask may have taken bits off; a folder made here is owner-only and no less.
  if (!existed && ::chmod(dir.c_str(), 0700) != 0) return Error{"chmod " + dir + ": " + systemErrorText(errno)};

  std::string path = dir + "/known_hosts";
  // O_EXCL makes the open succeed only when this call creates the file, so the mode is set on a
  // new file and an existing one, reported as EEXIST, keeps its own.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (fd) {
    if (::fchmod(fd.get(), 0600) != 0) return Error{"chmod " + path + ": " + systemErrorText(errno)};
  } else if (errno != EEXIST) {
    return Error{"open " + path + ": " + systemErrorText(errno)};
  }
  return path;
}

namespace {

// Writes of this process to the file: an append must not land in a file that a
// replacement is about to rename away.
std::mutex& fileWriteMutex() {
  static std::mutex mu;
  return mu;
}

// The line for host:port and key, refused when it would vouch for other hosts or
// would not read back.
Result<std::string> recordableLine(std::string_view host, int port, const HostKey& key) {
  std::string_view bare = stripBrackets(host);
  // Port 0 passes and is written as the default port.
  if (port < 0 || port > 65535) return Error{"knownhosts: invalid port " + std::to_string(port)};
  // A host text that carries pattern syntax would write a line that vouches for other hosts.
  bool safe = !bare.empty() && bare.front() != '#' && bare.front() != '|' && bare.front() != '@';
  for (unsigned char c : bare) {
    if (c <= 0x20 || c == 0x7f || std::string_view(",*?![]").find(static_cast<char>(c)) != std::string_view::npos) {
      safe = false;
    }
  }
  if (!safe) return Error{"knownhosts: cannot record host " + quoted(host)};
  std::string line = knownHostsLine(bare, port, key);
  // Never write a line that would make the next load fail.
  auto parsed = parseKnownHostsLine(line);
  // Besides a parse error this catches a line that reads back as no entry. A key whose type label
  // differs from the type inside its blob is refused here as well.
  if (!parsed || !parsed.value()) {
    return Error{"knownhosts: cannot record key: " + (parsed ? std::string("empty key") : parsed.error())};
  }
  return line;
}

Status writeAllTo(int fd, std::string_view data, const std::string& path) {
  while (!data.empty()) {
    // write may take only part of the data, so the loop goes on with the rest, and a call
    // interrupted by a signal is repeated.
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error{"write " + path + ": " + systemErrorText(errno)};
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

// Appends and leaves earlier lines for the host in place; ReplaceHostKey is the one that drops
// them.
Status TrustHostKey(std::string_view host, int port, const HostKey& key) {
  auto recordable = recordableLine(host, port, key);
  if (!recordable) return std::move(recordable).takeError();
  std::string line = std::move(recordable).value();

  std::lock_guard<std::mutex> writing(fileWriteMutex());
  auto path = knownHostsPath();
  if (!path) return std::move(path).takeError();
  // Opened for reading too, because the last byte is looked at below. O_APPEND places the write at
  // the end of the file as it is at that moment.
  UniqueFd fd(::open(path.value().c_str(), O_RDWR | O_APPEND | O_CLOEXEC));
  if (!fd) return Error{"open " + path.value() + ": " + systemErrorText(errno)};
  struct stat st {};
  char last = '\n';
  // An empty file and a failed read both leave last as a newline, so no extra line break is
  // written.
  if (::fstat(fd.get(), &st) == 0 && st.st_size > 0 && ::pread(fd.get(), &last, 1, st.st_size - 1) != 1) last = '\n';
  // A last line without its line end would swallow the new entry.
  if (last != '\n') line.insert(line.begin(), '\n');

  Status result = writeAllTo(fd.get(), line, path.value());
  // The descriptor is closed in either case, but a close error is reported only when the write
  // succeeded, so that the first failure is the one returned.
  if (fd.closeChecked() != 0 && result) result = Error{"close " + path.value() + ": " + systemErrorText(errno)};
  return result;
}

Status ReplaceHostKey(std::string_view host, int port, const HostKey& key) {
  auto recordable = recordableLine(host, port, key);
  if (!recordable) return std::move(recordable).takeError();
  if (port == 0) port = kDefaultPort;
  std::string_view bare = stripBrackets(host);

  std::lock_guard<std::mutex> writing(fileWriteMutex());
  auto path = knownHostsPath();
  if (!path) return std::move(path).takeError();
  auto content = readWholeFile(path.value());
  if (!content) return std::move(content).takeError();

  std::string kept;
  std::string_view rest = content.value();
  while (!rest.empty()) {
    std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
    auto entry = parseKnownHostsLine(line);
    // Dropped are unmarked lines that name this host and port alone. Comments, unreadable lines,
    // marked lines and shared ones stay: replacing the key of "a" keeps a line for "a,b", which
    // also vouches for "b".
    bool drop = entry && entry.value() && entry.value()->marker == KnownHostsEntry::Marker::None &&
                namesOnly(*entry.value(), bare, port);
    if (drop) continue;
    kept.append(line);
    // Also ends a last line that had no line end, so the new entry starts on a line of its own.
    kept += '\n';
  }
  kept += recordable.value();

  // Written beside the file and renamed over it: a reader sees the old file or the new one.
  std::string tmp = path.value() + ".XXXXXX";
  // mkstemp puts the chosen name into tmp, which the later messages, the rename and the unlink
  // use. Being in the same folder keeps the rename within one file system.
  UniqueFd fd(::mkstemp(tmp.data()));
  if (!fd) return Error{"create " + tmp + ": " + systemErrorText(errno)};
  Status result;
  if (::fchmod(fd.get(), 0600) != 0) result = Error{"chmod " + tmp + ": " + systemErrorText(errno)};
  if (result) result = writeAllTo(fd.get(), kept, tmp);
  // The data is forced to disk before the rename; otherwise a crash could leave the final name on
  // a file whose content was never stored.
  if (result && ::fsync(fd.get()) != 0) result = Error{"sync " + tmp + ": " + systemErrorText(errno)};
  if (fd.closeChecked() != 0 && result) result = Error{"close " + tmp + ": " + systemErrorText(errno)};
  if (result && ::rename(tmp.c_str(), path.value().c_str()) != 0) {
    result = Error{"rename " + tmp + ": " + systemErrorText(errno)};
  }
  // Whichever step failed, the temporary file is removed and the original has not been changed.
  if (!result) ::unlink(tmp.c_str());
  return result;
}

Status TrustHostKey(std::string_view address, const HostKey& key) {
  // The last colon separates the port, so "[::1]:2222" splits into "[::1]" and 2222. An address
  // without a port is refused, not given the default.
  std::size_t colon = address.rfind(':');
  std::optional<int> port = colon == std::string_view::npos ? std::nullopt : parsePort(address.substr(colon + 1));
  if (!port) return Error{"knownhosts: invalid address " + quoted(address)};
  return TrustHostKey(address.substr(0, colon), *port, key);
}

// ---- the checker ----

Result<KnownHostsChecker> KnownHostsChecker::load(const std::string& path) {
  auto content = readWholeFile(path);
  if (!content) return std::move(content).takeError();
  return parse(content.value(), path);
}

Result<KnownHostsChecker> KnownHostsChecker::parse(std::string_view content, const std::string& path) {
  return parseLines(content, path, false);
}

Result<KnownHostsChecker> KnownHostsChecker::loadSkippingBadLines(const std::string& path) {
  auto content = readWholeFile(path);
  if (!content) return std::move(content).takeError();
  return parseSkippingBadLines(content.value(), path);
}

KnownHostsChecker KnownHostsChecker::parseSkippingBadLines(std::string_view content, const std::string& path) {
  // value() cannot fail here: with skipBad set, parseLines records bad lines and has no path that
  // returns an error.
  return parseLines(content, path, true).value();
}

// In strict mode the first bad line fails the load. Otherwise its message is kept with the hosts
// it may concern, for problemFor() to find, and parsing goes on. Line numbers count blank and
// comment lines too.
Result<KnownHostsChecker> KnownHostsChecker::parseLines(std::string_view content, const std::string& path,
                                                        bool skipBad) {
  KnownHostsChecker checker;
  int lineNo = 0;
  while (!content.empty()) {
    lineNo++;
    std::size_t nl = content.find('\n');
    std::string_view line = content.substr(0, nl);
    content.remove_prefix(nl == std::string_view::npos ? content.size() : nl + 1);
    auto entry = parseKnownHostsLine(line);
    if (!entry) {
      std::string error = "knownhosts: " + path + ":" + std::to_string(lineNo) + ": " + entry.error();
      if (!skipBad) return Error{std::move(error)};
      checker.problems_.push_back(problemOf(line, std::move(error)));
      continue;
    }
    // Blank and comment lines give an empty optional and leave neither an entry nor a problem.
    if (entry.value()) checker.entries_.push_back(std::move(*entry.value()));
  }
  return checker;
}

// Returns the first message that applies, or null. The pointer leads into problems_, so it is
// valid only as long as this checker is alive and unchanged.
const std::string* KnownHostsChecker::problemFor(std::string_view hostname, int port) const {
  for (const KnownHostsProblem& p : problems_) {
    if (p.concerns(hostname, port)) return &p.error;
  }
  return nullptr;
}

// Collects the keys of unmarked lines only. Revocation is not consulted, so a key listed here can
// still be refused by check().
std::vector<HostKey> KnownHostsChecker::recordedKeys(std::string_view hostname, int port) const {
  std::vector<HostKey> out;
  for (const KnownHostsEntry& e : entries_) {
    if (e.marker == KnownHostsEntry::Marker::None && e.matches(hostname, port)) out.push_back(e.key);
  }
  return out;
}

Status KnownHostsChecker::check(std::string_view hostname, int port, std::string_view /*remoteAddr*/,
                                const HostKey& key) const {
  // Entries vouch for the name the user dialled; the resolved address is not consulted,
  // since one address can serve many names and be handed to another machine later.
  return checkAt(hostname, port, key, static_cast<uint64_t>(std::time(nullptr)));
}

bool KnownHostsChecker::isRevoked(const std::string& blob) const {
  for (const KnownHostsEntry& e : entries_) {
    if (e.marker == KnownHostsEntry::Marker::Revoked && e.key.blob == blob) return true;
  }
  return false;
}

// Tells only that some authority line covers the host; whether a certificate is accepted is
// decided in checkCertificate.
bool KnownHostsChecker::hasCertAuthorityFor(std::string_view hostname, int port) const {
  for (const KnownHostsEntry& e : entries_) {
    if (e.marker == KnownHostsEntry::Marker::CertAuthority && e.matches(hostname, port)) return true;
  }
  return false;
}

// Succeeds in two ways: the blob equals one on an unmarked line for this host, or a certificate
// passes every test in checkCertificate. now is in seconds since the Unix epoch, the unit of a
// certificate's validity times.
Status KnownHostsChecker::checkAt(std::string_view hostname, int port, const HostKey& key, uint64_t now) const {
  if (port < 0 || port > 65535) return Error{"knownhosts: invalid port " + std::to_string(port)};
  // Revocation wins over everything, whichever host the revoking line names.
  if (isRevoked(key.blob)) return Error{kKeyRevoked};

  // The blob, not the caller's label, decides whether this is a certificate.
  auto type = blobType(key.blob);
  if (type && isCertificateType(*type)) return checkCertificate(hostname, port, key, now);
  // Reached when the label claims a certificate but the blob does not, so such a key is refused
  // and never compared as a plain one.
  if (isCertificateType(key.type)) return Error{"knownhosts: malformed certificate"};

  // Tells a changed key from an unknown host. A host recorded with only an ssh-ed25519 key that
  // now presents an ssh-rsa one gives a mismatch, as the key type is not considered.
  bool hostKnown = false;
  for (const KnownHostsEntry& e : entries_) {
    // "@cert-authority" lines vouch only for certificates, "@revoked" lines for nothing.
    if (e.marker != KnownHostsEntry::Marker::None || !e.matches(hostname, port)) continue;
    hostKnown = true;
    // The blob begins with the type name, so equal blobs mean equal type and key.
    if (e.key.blob == key.blob) return {};
  }
  return Error{hostKnown ? kKeyMismatch : kKeyUnknown};
}

// Runs its tests in a fixed order: revocation, certificate type, critical options, a recorded
// authority, the signature, and at last the name and dates, whose values mean nothing until the
// signature is verified.
Status KnownHostsChecker::checkCertificate(std::string_view hostname, int port, const HostKey& key,
                                           uint64_t now) const {
  auto cert = parseCertificate(key.blob);
  if (!cert) return Error{"knownhosts: malformed certificate"};
  // A revoked host key stays revoked when it comes wrapped in a certificate.
  if (isRevoked(cert->plainKey) || isRevoked(std::string(cert->signatureKey))) return Error{kKeyRevoked};
  // A user certificate must not pass as a host's identity.
  if (cert->certType != kHostCertType) return Error{"knownhosts: certificate is not a host certificate"};
  // Host certificates define no critical options; an unknown one must not be ignored.
  if (!cert->criticalOptions.empty()) {
    // Only the first option's name is read, for the message; if it cannot be read, the certificate
    // is refused all the same.
    WireReader opts(cert->criticalOptions);
    auto name = opts.string();
    return Error{"knownhosts: certificate has unknown critical option " + quoted(name ? *name : "")};
  }

  const KnownHostsEntry* authority = nullptr;
  bool anyForHost = false;
  for (const KnownHostsEntry& e : entries_) {
    if (e.marker != KnownHostsEntry::Marker::CertAuthority || !e.matches(hostname, port)) continue;
    anyForHost = true;
    // The signing key must equal an authority recorded for this very host and port. An authority
    // listed for other hosts only is passed over, and anyForHost then picks which of the two
    // errors is given.
    if (e.key.blob == cert->signatureKey) {
      authority = &e;
      break;
    }
  }
  if (!authority) {
    if (!anyForHost) {
      return Error{"knownhosts: no certificate authority is known for " + knownHostsPattern(hostname, port)};
    }
    return Error{"knownhosts: certificate signed by unrecognized authority"};
  }
  // Nothing in the certificate counts before its signature is proven.
  if (Status sig = verifySignature(authority->key.blob, cert->signature, cert->signedPart); !sig) return sig;

  std::string_view bare = stripBrackets(hostname);
  bool named = false;
  for (std::string_view p : cert->principals) {
    // Principals are compared as whole names, without wildcards and without the port:
    // "*.example.org" in a certificate does not cover "a.example.org".
    if (equalsIgnoreCase(p, bare)) named = true;
  }
  // An empty principal list would make the certificate good for any host; it is refused.
  if (!named) return Error{"knownhosts: certificate does not name host " + quoted(bare)};
  if (now < cert->validAfter) return Error{"knownhosts: certificate is not yet valid"};
  // The start is included and the end is not: with validAfter 100 and validBefore 200, the times
  // 100 to 199 pass and 200 has expired.
  if (now >= cert->validBefore) return Error{"knownhosts: certificate has expired"};
  return {};
}

}  // namespace kelvor::ssh
