// Verdicts of the checker for plain keys, hashed entries made by ssh-keygen -H,
// and host certificates signed by ssh-keygen -s.
#include <gtest/gtest.h>

#include <memory>

#include "ssh/known_hosts_tools.h"
#include "ssh/known_hosts.h"
#include "support/temp_dir.h"

namespace kelvor::ssh {
namespace {

using kelvor::testing::entryLine;
using kelvor::testing::makeKey;
using kelvor::testing::readFile;
using kelvor::testing::readPublicKey;
using kelvor::testing::runShell;
using kelvor::testing::TempDir;
using kelvor::testing::writeFile;

// Equals what verdict() returns for an ok status, so success and error texts can share one want
// column and a single EXPECT_EQ compares both.
constexpr const char* kOk = "";

// Keys made once for the whole suite: ssh-keygen is not free.
class KnownHostsCheck : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. The name given to dir_->sub() is also how
  // certify() later finds a key on disk: "ca-ed" is the signing key behind caEd_, and "a" is the
  // host key behind a_. A renamed file must therefore be renamed in the certificate tests too.
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    a_ = makeKey(dir_->sub("a"), "-t ed25519");
    b_ = makeKey(dir_->sub("b"), "-t ed25519");
    ec_ = makeKey(dir_->sub("ec"), "-t ecdsa -b 256");
    rsa_ = makeKey(dir_->sub("rsa"), "-t rsa -b 2048");
    revoked_ = makeKey(dir_->sub("revoked"), "-t ed25519");
    caEd_ = makeKey(dir_->sub("ca-ed"), "-t ed25519");
    caEd2_ = makeKey(dir_->sub("ca-ed2"), "-t ed25519");
    caEc256_ = makeKey(dir_->sub("ca-ec256"), "-t ecdsa -b 256");
    caEc384_ = makeKey(dir_->sub("ca-ec384"), "-t ecdsa -b 384");
    caEc521_ = makeKey(dir_->sub("ca-ec521"), "-t ecdsa -b 521");
    caRsa_ = makeKey(dir_->sub("ca-rsa"), "-t rsa -b 2048");
    // Used as an authority in the certificate table, so the installed ssh-keygen has to be able to
    // generate DSA keys.
    caDsa_ = makeKey(dir_->sub("ca-dsa"), "-t dsa");
  }
  static void TearDownTestSuite() {
    // The directory has to outlive the last test because certify() signs with the key files in it.
    // Resetting the pointer leaves nothing dangling should the suite be set up again in the same
    // process.
    delete dir_;
    dir_ = nullptr;
  }

  // A parse failure is recorded with EXPECT_TRUE, since the ASSERT macros cannot be used in a
  // function that returns a value. The test then goes on with a default-constructed checker. The
  // entries come from the string; the path is only passed along, and no test creates that file.
  static KnownHostsChecker parse(const std::string& content) {
    auto c = KnownHostsChecker::parse(content, "/test/known_hosts");
    EXPECT_TRUE(c.ok()) << c.error();
    return c.ok() ? std::move(c).value() : KnownHostsChecker();
  }

  // Flattens a check into one string for the tables. The remote address is fixed, and no entry in
  // these tests names it except through a "*" pattern, so the rows differ only by host, port and
  // key.
  static std::string verdict(const KnownHostsChecker& c, const std::string& host, int port, const HostKey& key) {
    Status st = c.check(host, port, "192.0.2.1:22", key);
    return st.ok() ? "" : st.error();
  }

  // Signs the public key of keyName with the CA key caName; extra holds further ssh-keygen options.
  static HostKey certify(const std::string& caName, const std::string& keyName, const std::string& extra) {
    // The counter rises before use and is never reset, giving names such as "a-ca-ed-1" and then
    // "a-ca-ed-2". Signing the same key twice with the same authority thus cannot overwrite an
    // earlier certificate.
    std::string out = dir_->sub(keyName + "-" + caName + "-" + std::to_string(++serial_));
    // ssh-keygen -s writes its result beside the public key it is given, turning x.pub into
    // x-cert.pub. Working on a copy gives each call its own output file and leaves the original
    // key files as they were.
    runShell("cp " + dir_->sub(keyName + ".pub") + " " + out + ".pub");
    // The options in extra decide what is made: -h gives a host certificate and its absence a user
    // certificate, -n lists the principals, -V sets the validity window, and -t picks the
    // signature algorithm of an RSA authority.
    auto r = runShell("ssh-keygen -q -s " + dir_->sub(caName) + " -I test-id " + extra + " " + out + ".pub");
    EXPECT_EQ(r.status, 0) << r.output;
    return readPublicKey(out + "-cert.pub");
  }

  static inline TempDir* dir_ = nullptr;
  static inline int serial_ = 0;
  static inline HostKey a_, b_, ec_, rsa_, revoked_, caEd_, caEd2_, caEc256_, caEc384_, caEc521_, caRsa_, caDsa_;
};

TEST_F(KnownHostsCheck, PlainEntriesTable) {
  // All lines sit in one file, so a row also shows that unrelated lines do not disturb its
  // verdict. The "*" revocation line matches every host, yet hosts without a line of their own
  // still come out as unknown rather than mismatched: a revoked entry does not make a host known.
  const std::string file = "# hosts of the test\n\n" +
                           ("   " + entryLine("plain.example.com", a_)) +  // leading blanks
                           entryLine("[plain.example.com]:2222", b_) +
                           entryLine("*.wild.example,!bad.wild.example", a_) +
                           entryLine("host?.q.example", a_) +
                           entryLine("*.ca.example", caEd_, "@cert-authority") +
                           entryLine("*", revoked_, "@revoked") +
                           entryLine("[::1]", a_) +
                           entryLine("[fe80::2]:2200", a_) +
                           entryLine("multi.example", a_) +
                           entryLine("multi.example", b_) +
                           entryLine("!neg.example", a_) +
                           entryLine("UPPER.Example", a_) +
                           entryLine("ec.example", ec_) +
                           entryLine("rsa.example,rsa-alias", rsa_) +
                           "   \t  \n# trailing comment\n";
  KnownHostsChecker c = parse(file);

  struct Case {
    std::string host;
    int port;
    HostKey key;
    std::string want;
  };
  // Unknown means that no ordinary line applied to the host; mismatch means that one did but held
  // another key. For plain.example.com, port 2222 selects the bracketed line, so b_ passes and a_
  // mismatches, while port 2200 has no line and is unknown. "*" may span dots, as in
  // deep.x.wild.example, and "?" takes exactly one character, so host1 matches but host and host12
  // do not. The last row drops one byte of the RSA blob, so agreement on the key type alone must
  // not be enough.
  const std::vector<Case> cases = {
      {"plain.example.com", 22, a_, kOk},
      {"plain.example.com", 0, a_, kOk},  // port 0 stands for 22
      {"plain.example.com", 22, b_, kKeyMismatch},
      {"plain.example.com", 22, ec_, kKeyMismatch},
      {"plain.example.com", 2222, b_, kOk},
      {"plain.example.com", 2222, a_, kKeyMismatch},
      {"plain.example.com", 2200, a_, kKeyUnknown},
      {"other.example", 22, a_, kKeyUnknown},
      {"plain.example", 22, a_, kKeyUnknown},
      {"x.wild.example", 22, a_, kOk},
      {"deep.x.wild.example", 22, a_, kOk},
      {"x.wild.example", 22, b_, kKeyMismatch},
      {"bad.wild.example", 22, a_, kKeyUnknown},  // the negation vetoes the line
      {"wild.example", 22, a_, kKeyUnknown},
      {"x.wild.example", 2222, a_, kKeyUnknown},  // a plain pattern is for port 22 only
      {"host1.q.example", 22, a_, kOk},
      {"host12.q.example", 22, a_, kKeyUnknown},
      {"host.q.example", 22, a_, kKeyUnknown},
      {"a.ca.example", 22, caEd_, kKeyUnknown},  // an authority line does not vouch for plain keys
      {"a.ca.example", 22, a_, kKeyUnknown},
      {"plain.example.com", 22, revoked_, kKeyRevoked},
      {"anything.at.all", 4000, revoked_, kKeyRevoked},
      {"::1", 22, a_, kOk},
      {"[::1]", 22, a_, kOk},
      {"::1", 22, b_, kKeyMismatch},
      {"::1", 2222, a_, kKeyUnknown},
      {"fe80::2", 2200, a_, kOk},
      {"fe80::2", 22, a_, kKeyUnknown},
      {"multi.example", 22, a_, kOk},
      {"multi.example", 22, b_, kOk},
      {"multi.example", 22, ec_, kKeyMismatch},
      {"neg.example", 22, a_, kKeyUnknown},  // a line of negations alone matches nothing
      {"else.example", 22, a_, kKeyUnknown},
      {"upper.example", 22, a_, kOk},
      {"UPPER.EXAMPLE", 22, a_, kOk},
      {"ec.example", 22, ec_, kOk},
      {"ec.example", 22, a_, kKeyMismatch},
      {"rsa-alias", 22, rsa_, kOk},
      {"rsa.example", 22, rsa_, kOk},
      {"rsa.example", 22, HostKey{"ssh-rsa", rsa_.blob.substr(0, rsa_.blob.size() - 1)}, kKeyMismatch},
  };
  for (const Case& cs : cases) {
    // Every row fails at the same source line, so the trace is what tells which host, port and key
    // type was being checked.
    SCOPED_TRACE(cs.host + ":" + std::to_string(cs.port) + " " + cs.key.type);
    EXPECT_EQ(verdict(c, cs.host, cs.port, cs.key), cs.want);
  }
}

TEST_F(KnownHostsCheck, EmptyFileKnowsNothing) {
  KnownHostsChecker c = parse("");
  EXPECT_EQ(verdict(c, "example.com", 22, a_), kKeyUnknown);
  // 70000 lies above 65535, the highest TCP port. The test asks for a failure without fixing its
  // text.
  EXPECT_FALSE(c.check("example.com", 70000, "", a_).ok());
}

// The key is listed for the address only. Connecting by name to that same address must still
// report the key as unknown, or a name could borrow trust from whatever address it resolves to.
// The second check uses the address itself as the host and passes, which shows that the entry is
// usable.
TEST_F(KnownHostsCheck, RemoteAddressDoesNotVouchForTheHost) {
  KnownHostsChecker c = parse(entryLine("192.0.2.7", a_));
  EXPECT_EQ(c.check("name.example", 22, "192.0.2.7:22", a_).error(), kKeyUnknown);
  EXPECT_TRUE(c.check("192.0.2.7", 22, "192.0.2.7:22", a_).ok());
}

TEST_F(KnownHostsCheck, EntriesHashedBySshKeygen) {
  TempDir tmp;
  std::string path = tmp.sub("known_hosts");
  // Five lines with one name each account for the count of five asserted after loading. They have
  // no wildcards, because a hash can only be compared with the hash of a complete name.
  writeFile(path, entryLine("hashed.example", a_) + entryLine("[hashed.example]:2222", b_) +
                      entryLine("fe80::1", a_) + entryLine("[fe80::9]:2200", ec_) + entryLine("10.9.8.7", rsa_));
  // The -H option rewrites the file in place, so the later reads of the same path see the hashed
  // form.
  auto r = runShell("ssh-keygen -q -H -f " + path);
  ASSERT_EQ(r.status, 0) << r.output;
  std::string hashed = readFile(path);
  EXPECT_EQ(hashed.find("example"), std::string::npos) << hashed;
  EXPECT_EQ(hashed.find("fe80"), std::string::npos) << hashed;
  // Calling rfind with position 0 tests for a prefix: the result is 0 only if the text starts with
  // the hash marker.
  EXPECT_EQ(hashed.rfind("|1|", 0), 0u) << hashed;

  auto loaded = KnownHostsChecker::load(path);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  const KnownHostsChecker& c = loaded.value();
  ASSERT_EQ(c.entries().size(), 5u);
  for (const KnownHostsEntry& e : c.entries()) EXPECT_TRUE(e.hashed);

  struct Case {
    std::string host;
    int port;
    HostKey key;
    std::string want;
  };
  // A hash matches only if the checker hashes exactly the string that ssh-keygen did.
  // HASHED.example therefore passes only if the name is lowercased first, [fe80::1] on port 22
  // only if its brackets are dropped, and port 2222 only if the name is built as
  // [hashed.example]:2222. Mismatch and unknown must stay distinct here as well.
  const std::vector<Case> cases = {
      {"hashed.example", 22, a_, kOk},
      {"HASHED.example", 22, a_, kOk},
      {"hashed.example", 22, b_, kKeyMismatch},
      {"hashed.example", 2222, b_, kOk},
      {"hashed.example", 2222, a_, kKeyMismatch},
      {"hashed.example", 2200, b_, kKeyUnknown},
      {"hashed.exampl", 22, a_, kKeyUnknown},
      {"fe80::1", 22, a_, kOk},
      {"[fe80::1]", 22, a_, kOk},
      {"fe80::1", 22, b_, kKeyMismatch},
      {"fe80::9", 2200, ec_, kOk},
      {"fe80::9", 22, ec_, kKeyUnknown},
      {"10.9.8.7", 22, rsa_, kOk},
      {"10.9.8.7", 22, a_, kKeyMismatch},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.host + ":" + std::to_string(cs.port));
    EXPECT_EQ(verdict(c, cs.host, cs.port, cs.key), cs.want);
  }
}

TEST_F(KnownHostsCheck, HashedAuthorityAndRevocationLines) {
  TempDir tmp;
  std::string path = tmp.sub("known_hosts");
  // ssh-keygen -H leaves marker lines alone, so the authority line is hashed as a plain
  // line and given its marker afterwards.
  writeFile(path, entryLine("cert.example", caEd_) + entryLine("plain.example", a_));
  auto r = runShell("ssh-keygen -q -H -f " + path);
  ASSERT_EQ(r.status, 0) << r.output;
  std::string hashed = readFile(path);
  // The marker is about to be put in front of this text, so its first line must already be a
  // hashed entry.
  ASSERT_EQ(hashed.rfind("|1|", 0), 0u) << hashed;
  // The prefix lands on the first line alone. The cert.example entry becomes an authority, while
  // the plain.example entry after it stays an ordinary hashed line.
  writeFile(path, "@cert-authority " + hashed + entryLine("*", revoked_, "@revoked"));
  auto c = KnownHostsChecker::load(path);
  ASSERT_TRUE(c.ok()) << c.error();
  EXPECT_EQ(c.value().entries().front().marker, KnownHostsEntry::Marker::CertAuthority);
  EXPECT_TRUE(c.value().entries().front().hashed);
  // An authority counts only for the host and port its line matches: the ordinary line for
  // plain.example does not make a_ an authority, and port 2222 would need a bracketed name.
  EXPECT_TRUE(c.value().hasCertAuthorityFor("cert.example", 22));
  EXPECT_FALSE(c.value().hasCertAuthorityFor("plain.example", 22));
  EXPECT_FALSE(c.value().hasCertAuthorityFor("cert.example", 2222));
  HostKey cert = certify("ca-ed", "a", "-h -n cert.example");
  EXPECT_EQ(verdict(c.value(), "cert.example", 22, cert), kOk);
  EXPECT_EQ(verdict(c.value(), "plain.example", 22, a_), kOk);
  // The host is listed with a_, so a different key would normally be a mismatch; the revocation
  // takes precedence over that.
  EXPECT_EQ(verdict(c.value(), "plain.example", 22, revoked_), kKeyRevoked);
}

TEST_F(KnownHostsCheck, HostCertificatesTable) {
  // Signed before the file text is put together, because the certificate itself becomes one of its
  // lines.
  const HostKey listed = certify("ca-ed2", "a", "-h -n listed.test");
  // caEd2_ is an authority for other-ca.example only. The "unknown signer" row relies on this: its
  // signer is in the file, but not for cert.example.
  const std::string authorities = entryLine("*.example,cert.test", caEd_, "@cert-authority") +
                                  entryLine("ec256.example", caEc256_, "@cert-authority") +
                                  entryLine("ec384.example", caEc384_, "@cert-authority") +
                                  entryLine("ec521.example", caEc521_, "@cert-authority") +
                                  entryLine("rsa.example,[rsa.example]:2222", caRsa_, "@cert-authority") +
                                  entryLine("dsa.example", caDsa_, "@cert-authority") +
                                  entryLine("other-ca.example", caEd2_, "@cert-authority") +
                                  entryLine("*", revoked_, "@revoked") +
                                  // A certificate written as an ordinary line gains nothing from it.
                                  entryLine("listed.test", listed);
  KnownHostsChecker c = parse(authorities);

  struct Case {
    std::string name;
    std::string ca;
    std::string key;
    std::string signArgs;
    std::string host;
    int port;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"ed25519 authority", "ca-ed", "a", "-h -n cert.example,alt.example", "cert.example", 22, kOk},
      {"second principal", "ca-ed", "a", "-h -n cert.example,alt.example", "alt.example", 22, kOk},
      {"principal case", "ca-ed", "a", "-h -n Cert.Example", "cert.example", 22, kOk},
      {"ecdsa host key", "ca-ed", "ec", "-h -n cert.example", "cert.example", 22, kOk},
      {"rsa host key", "ca-ed", "rsa", "-h -n cert.example", "cert.example", 22, kOk},
      {"p256 authority", "ca-ec256", "a", "-h -n ec256.example", "ec256.example", 22, kOk},
      {"p384 authority", "ca-ec384", "a", "-h -n ec384.example", "ec384.example", 22, kOk},
      {"p521 authority", "ca-ec521", "a", "-h -n ec521.example", "ec521.example", 22, kOk},
      {"rsa-sha2-512 authority", "ca-rsa", "a", "-h -t rsa-sha2-512 -n rsa.example", "rsa.example", 22, kOk},
      {"rsa-sha2-256 authority", "ca-rsa", "a", "-h -t rsa-sha2-256 -n rsa.example", "rsa.example", 22, kOk},
      {"bracketed authority pattern", "ca-rsa", "a", "-h -n rsa.example", "rsa.example", 2222, kOk},
      {"valid window", "ca-ed", "a", "-h -n cert.example -V -1d:+1d", "cert.example", 22, kOk},
      {"sha1 rsa signature", "ca-rsa", "a", "-h -t ssh-rsa -n rsa.example", "rsa.example", 22,
       "knownhosts: certificate signature algorithm ssh-rsa is not accepted"},
      {"dsa authority", "ca-dsa", "a", "-h -n dsa.example", "dsa.example", 22,
       "knownhosts: certificate authority key type ssh-dss is not supported"},
      {"expired", "ca-ed", "a", "-h -n cert.example -V -3d:-1d", "cert.example", 22,
       "knownhosts: certificate has expired"},
      {"not yet valid", "ca-ed", "a", "-h -n cert.example -V +1d:+3d", "cert.example", 22,
       "knownhosts: certificate is not yet valid"},
      {"host not a principal", "ca-ed", "a", "-h -n cert.example", "www.example", 22,
       "knownhosts: certificate does not name host \"www.example\""},
      {"no principals", "ca-ed", "a", "-h", "cert.example", 22,
       "knownhosts: certificate does not name host \"cert.example\""},
      {"user certificate", "ca-ed", "a", "-n cert.example", "cert.example", 22,
       "knownhosts: certificate is not a host certificate"},
      {"critical option", "ca-ed", "a", "-h -n cert.example -O force-command=ls", "cert.example", 22,
       "knownhosts: certificate has unknown critical option \"force-command\""},
      {"authority for another host", "ca-ed", "a", "-h -n cert.other", "cert.other", 22,
       "knownhosts: no certificate authority is known for cert.other"},
      {"authority pattern on port 22 only", "ca-ed", "a", "-h -n cert.example", "cert.example", 2222,
       "knownhosts: no certificate authority is known for [cert.example]:2222"},
      {"unknown signer", "ca-ed2", "a", "-h -n cert.example", "cert.example", 22,
       "knownhosts: certificate signed by unrecognized authority"},
      {"revoked host key", "ca-ed", "revoked", "-h -n cert.example", "cert.example", 22, kKeyRevoked},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    // Signed right before the check because windows such as -1d:+1d are relative to the moment of
    // signing.
    HostKey cert = certify(cs.ca, cs.key, cs.signArgs);
    EXPECT_EQ(verdict(c, cs.host, cs.port, cert), cs.want);
  }
  // The presented certificate is identical to the one on the listed.test line, but an ordinary
  // line cannot stand in for an authority, so the lookup ends there.
  EXPECT_EQ(verdict(c, "listed.test", 22, listed), "knownhosts: no certificate authority is known for listed.test");
}

TEST_F(KnownHostsCheck, RevokedAuthorityAndRevokedCertificate) {
  HostKey cert = certify("ca-ed", "a", "-h -n cert.example");
  std::string ca = entryLine("cert.example", caEd_, "@cert-authority");
  // Baseline: with the authority line alone the certificate passes, so the refusals below come
  // from the one line added each time.
  EXPECT_EQ(verdict(parse(ca), "cert.example", 22, cert), kOk);
  EXPECT_EQ(verdict(parse(ca + entryLine("*", caEd_, "@revoked")), "cert.example", 22, cert), kKeyRevoked);
  // The revocation line names the host "nowhere" but still applies to cert.example, so a revoked
  // key is refused whatever host its line gives.
  EXPECT_EQ(verdict(parse(ca + entryLine("nowhere", cert, "@revoked")), "cert.example", 22, cert), kKeyRevoked);
  // Here a_ is revoked, the host key wrapped in the certificate, rather than the certificate or
  // its signer.
  EXPECT_EQ(verdict(parse(ca + entryLine("*", a_, "@revoked")), "cert.example", 22, cert), kKeyRevoked);
}

TEST_F(KnownHostsCheck, TamperedCertificateFailsItsSignature) {
  // The wildcard covers both alt.example and xlt.example. The renamed certificate therefore still
  // finds an authority and names the requested host, which leaves the signature as the only thing
  // wrong with it.
  KnownHostsChecker c = parse(entryLine("*.example", caEd_, "@cert-authority") +
                              entryLine("*.example", caEc256_, "@cert-authority") +
                              entryLine("*.example", caRsa_, "@cert-authority"));
  for (const char* ca : {"ca-ed", "ca-ec256", "ca-rsa"}) {
    SCOPED_TRACE(ca);
    HostKey cert = certify(ca, "a", "-h -n cert.example,alt.example");
    // The untouched certificate must pass first, otherwise the failures below would prove nothing
    // about the changes.
    ASSERT_EQ(verdict(c, "alt.example", 22, cert), kOk);

    HostKey renamed = cert;
    size_t at = renamed.blob.find("alt.example");
    ASSERT_NE(at, std::string::npos);
    // Principals are stored as length-prefixed text, so swapping one character for another keeps
    // the structure readable while changing the signed content.
    renamed.blob[at] = 'x';  // now names "xlt.example"
    EXPECT_EQ(verdict(c, "xlt.example", 22, renamed), "knownhosts: certificate signature is invalid");

    HostKey badSig = cert;
    // The signature is the last field of a certificate, so the third byte from the end belongs to
    // it. Flipping one bit leaves all lengths intact and spoils only the signature value.
    badSig.blob[badSig.blob.size() - 3] ^= 0x01;
    EXPECT_EQ(verdict(c, "alt.example", 22, badSig), "knownhosts: certificate signature is invalid");

    HostKey cut = cert;
    // Losing the last byte makes the final field shorter than its length prefix says, so parsing
    // fails before the signature can be judged, hence the different message.
    cut.blob.resize(cut.blob.size() - 1);
    EXPECT_EQ(verdict(c, "alt.example", 22, cut), "knownhosts: malformed certificate");
  }
}

// Uses checkAt(), which takes the time as an argument, so the edges of the window can be tested to
// the second whatever the current date.
TEST_F(KnownHostsCheck, CertificateValidityFollowsTheClock) {
  KnownHostsChecker c = parse(entryLine("cert.example", caEd_, "@cert-authority"));
  // 2030-01-01 to 2030-01-02, UTC.
  HostKey cert = certify("ca-ed", "a", "-h -n cert.example -V 20300101000000Z:20300102000000Z");
  const uint64_t start = 1893456000;
  // One day later, 1893542400. The window includes its start and excludes its end: 1893456000 and
  // 1893542399 pass, while 1893455999 is too early and 1893542400 has expired.
  const uint64_t end = start + 86400;
  EXPECT_EQ(c.checkAt("cert.example", 22, cert, start - 1).error(), "knownhosts: certificate is not yet valid");
  EXPECT_TRUE(c.checkAt("cert.example", 22, cert, start).ok());
  EXPECT_TRUE(c.checkAt("cert.example", 22, cert, end - 1).ok());
  EXPECT_EQ(c.checkAt("cert.example", 22, cert, end).error(), "knownhosts: certificate has expired");
}

TEST_F(KnownHostsCheck, MislabelledKeysAreJudgedByTheirBlob) {
  // The host has both an authority and a_ as a plain key, so either kind of key could be accepted
  // if it were honestly labelled.
  KnownHostsChecker c = parse(entryLine("cert.example", caEd_, "@cert-authority") + entryLine("cert.example", a_));
  HostKey cert = certify("ca-ed2", "a", "-h -n cert.example");
  // A certificate called a plain key still goes through the certificate rules.
  EXPECT_EQ(verdict(c, "cert.example", 22, HostKey{"ssh-ed25519", cert.blob}),
            "knownhosts: certificate signed by unrecognized authority");
  // The reverse case: a_ would pass as a plain key for this host, but under a certificate label it
  // is parsed as a certificate and refused, with no fallback to the plain line.
  EXPECT_EQ(verdict(c, "cert.example", 22, HostKey{"ssh-ed25519-cert-v01@openssh.com", a_.blob}),
            "knownhosts: malformed certificate");
}

}  // namespace
}  // namespace kelvor::ssh
