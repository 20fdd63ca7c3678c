// dial(): every auth type against a real sshd, the texts of the failures, the
// host-key check's place before authentication, and the time limits.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "ssh/host_key.h"
#include "ssh_test_support.h"

namespace kelvor::testing {
namespace {

using namespace std::chrono_literals;

class Dial : public SshdSuite {};

struct AuthCase {
  const char* name;
  const char* authType;
  // Adjusts the configuration before the dial; null leaves it as config() made it.
  std::function<void(ssh::DialConfig&, SshdFixture&)> setup;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AuthCase. Without it a failing case would print as raw bytes.
void PrintTo(const AuthCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only GetParam(). TestWithParam would bring in a second ::testing::Test
// base beside the one SshdSuite already has.
class DialAuth : public SshdSuite, public ::testing::WithParamInterface<AuthCase> {};

TEST_P(DialAuth, AuthenticatesAndRunsACommand) {
  auto cfg = config(GetParam().authType);
  // Calling an empty std::function throws std::bad_function_call, hence the test first.
  if (GetParam().setup) GetParam().setup(cfg, server());
  auto conn = ssh::dial(cfg, fixtureKeys());
  ASSERT_TRUE(conn.ok()) << conn.error();
  auto r = conn.value()->run("id -un");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value().output, server().user() + "\n");
  EXPECT_EQ(r.value().exitStatus, 0);
}

// The last argument names each case after its name field. GoogleTest accepts only letters, digits
// and underscores there, and the names must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    Methods, DialAuth,
    ::testing::Values(
        AuthCase{"Password", "password", nullptr},
        AuthCase{"OpenSshKey", "key", [](ssh::DialConfig& c, SshdFixture& f) { c.keyFile = f.ed25519Key(); }},
        AuthCase{"PemKeyWithPassphrase", "key",
                 [](ssh::DialConfig& c, SshdFixture& f) {
                   c.keyFile = f.rsaPemKey();
                   c.keyPassphrase = f.rsaPassphrase();
                 }},
        AuthCase{"Certificate", "cert",
                 [](ssh::DialConfig& c, SshdFixture& f) {
                   c.keyFile = f.certKey();
                   c.certFile = f.certFile();
                 }},
        // Unknown types, "local" and empty authenticate with the password.
        AuthCase{"UnknownTypeUsesPassword", "keyboard", nullptr},
        AuthCase{"EmptyTypeUsesPassword", "", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// One dial that must fail. The setup spoils a configuration made for authType, and the remaining
// fields say which text results and how far the dial got.
struct FailCase {
  const char* name;
  const char* authType;
  std::function<void(ssh::DialConfig&, SshdFixture&)> setup;
  std::string expected;  // the whole text, or its start when prefixOnly
  // Set where expected ends in ": " and a cause follows. The test then also wants at least one
  // character after the prefix.
  bool prefixOnly;
  bool reachesServer;  // whether the host-key check runs before the failure
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class DialFailure : public SshdSuite, public ::testing::WithParamInterface<FailCase> {};

TEST_P(DialFailure, FailsWithItsText) {
  const FailCase& fc = GetParam();
  auto cfg = config(fc.authType);
  if (fc.setup) fc.setup(cfg, server());
  // Atomic, so the count holds whichever thread dial() runs the check on.
  std::atomic<int> checks{0};
  auto check = [&checks](const std::string& h, int p, const ssh::HostKey& k) {
    ++checks;
    // Counts first, then gives the usual verdict, so the dial can go on to authentication in the
    // cases that are meant to fail there.
    return fixtureKeys()(h, p, k);
  };
  auto conn = ssh::dial(cfg, check);
  ASSERT_FALSE(conn.ok());
  if (fc.prefixOnly) {
    // rfind with position 0 can match only at the very start, so it returns 0 for a matching
    // prefix and npos otherwise.
    EXPECT_EQ(conn.error().rfind(fc.expected, 0), 0u) << conn.error();
    EXPECT_GT(conn.error().size(), fc.expected.size()) << "the cause is missing";
  } else {
    EXPECT_EQ(conn.error(), fc.expected);
  }
  // Mistakes in the configuration must show up before any server key is seen (0 checks). A refused
  // credential comes after exactly one check, so a silent second connection would fail here too.
  EXPECT_EQ(checks.load(), fc.reachesServer ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DialFailure,
    ::testing::Values(
        FailCase{"KeyWithoutFile", "key", nullptr, "key file path is required for key authentication", false, false},
        FailCase{"CertWithoutCertFile", "cert", [](ssh::DialConfig& c, SshdFixture& f) { c.keyFile = f.certKey(); },
                 "key file and cert file are required for certificate authentication", false, false},
        FailCase{"KeyFileMissing", "key",
                 [](ssh::DialConfig& c, SshdFixture& f) { c.keyFile = f.dir() + "/no-such-key"; },
                 "failed to read key file: ", true, false},
        FailCase{"NotAKey", "key", [](ssh::DialConfig& c, SshdFixture& f) { c.keyFile = f.dir() + "/sshd_config"; },
                 "failed to parse private key: ssh: no key found", false, false},
        FailCase{"EncryptedKeyWithoutPassphrase", "key",
                 [](ssh::DialConfig& c, SshdFixture& f) { c.keyFile = f.rsaPemKey(); },
                 "failed to parse private key: ssh: this private key is passphrase protected", false, false},
        FailCase{"WrongPassphrase", "key",
                 [](ssh::DialConfig& c, SshdFixture& f) {
                   c.keyFile = f.rsaPemKey();
                   // The same key opens with rsaPassphrase() in DialAuth, so only the passphrase
                   // can be the cause here.
                   c.keyPassphrase = "not the passphrase";
                 },
                 "failed to parse private key: ", true, false},
        FailCase{"CertFileMissing", "cert",
                 [](ssh::DialConfig& c, SshdFixture& f) {
                   c.keyFile = f.certKey();
                   c.certFile = f.dir() + "/no-such-cert";
                 },
                 "failed to read cert file: ", true, false},
        FailCase{"CertFileNotAKeyLine", "cert",
                 [](ssh::DialConfig& c, SshdFixture& f) {
                   c.keyFile = f.certKey();
                   // This file exists and can be read, so the failure comes from parsing and not
                   // from reading, unlike the case above.
                   c.certFile = f.dir() + "/sshd_config";
                 },
                 "failed to parse certificate: ", true, false},
        FailCase{"CertFileHoldsPlainKey", "cert",
                 [](ssh::DialConfig& c, SshdFixture& f) {
                   c.keyFile = f.certKey();
                   // A well-formed public key line gets past the parser and fails only at the
                   // later test for a certificate.
                   c.certFile = f.certKey() + ".pub";
                 },
                 "cert file does not contain an SSH certificate", false, false},
        FailCase{"CertOfAnotherKey", "cert",
                 [](ssh::DialConfig& c, SshdFixture& f) {
                   // The certificate belongs to certKey(), as the Certificate case in DialAuth
                   // shows. Both files are valid on their own; only the pair is wrong.
                   c.keyFile = f.ed25519Key();
                   c.certFile = f.certFile();
                 },
                 "failed to create cert signer: ", true, false},
        FailCase{"AgentSocketMissing", "agent",
                 [](ssh::DialConfig&, SshdFixture& f) {
                   // The environment belongs to the whole process, so the value outlasts this
                   // case. Each agent test here sets or unsets the variable itself before it
                   // dials.
                   setenv("SSH_AUTH_SOCK", (f.dir() + "/no-agent.sock").c_str(), 1);
                 },
                 "failed to connect to ssh-agent: ", true, false},
        FailCase{"AgentNotRunning", "agent", [](ssh::DialConfig&, SshdFixture&) { unsetenv("SSH_AUTH_SOCK"); },
                 "SSH_AUTH_SOCK not set — ssh-agent is not running", false, false},
        // "user@host" would reach another host than the one whose key is checked.
        FailCase{"UserInAddress", "password",
                 [](ssh::DialConfig& c, SshdFixture& f) { c.host = f.user() + "@" + c.host; },
                 "ssh dial failed: ssh: invalid host address \"kelvortest@127.0.0.1\"", false, false},
        FailCase{"WrongPassword", "password", [](ssh::DialConfig& c, SshdFixture&) { c.password = "wrong"; },
                 "ssh dial failed: ssh: unable to authenticate: ", true, true},
        // A key the server does not know is not retried with the password.
        FailCase{"UnauthorisedKey", "key", [](ssh::DialConfig& c, SshdFixture& f) { c.keyFile = f.certKey(); },
                 "ssh dial failed: ssh: unable to authenticate: ", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Dial, UnauthorisedKeyNeverFallsBackToThePassword) {
  auto cfg = config("key");
  cfg.keyFile = server().certKey();  // valid key, not in authorized_keys, no certificate
  // Remembers the log's present length, so that the searches below see only what this dial adds
  // and not the lines of earlier ones.
  const std::size_t mark = server().log().size();
  ASSERT_FALSE(ssh::dial(cfg, fixtureKeys()).ok());
  // sshd writes its log in its own time. Waiting for a line that must come keeps the search for a
  // missing one below from passing just because the log is still empty.
  ASSERT_TRUE(server().waitForLog("authenticating user " + server().user(), 10s, mark)) << server().log();
  EXPECT_EQ(server().log().find("password for", mark), std::string::npos) << server().log();
}

TEST_F(Dial, RejectedHostKeyEndsTheDialBeforeAnyCredential) {
  ssh::HostKey seen;
  int calls = 0;
  auto reject = [&](const std::string& host, int port, const ssh::HostKey& key) -> Status {
    ++calls;
    EXPECT_EQ(host, server().host());
    EXPECT_EQ(port, server().port());
    seen = key;
    // The text of this error must come back at the end of the dial's own message, which is
    // compared in full below.
    return Error{"knownhosts: key is unknown"};
  };
  const std::size_t mark = server().log().size();
  auto conn = ssh::dial(config("password"), reject);
  ASSERT_FALSE(conn.ok());
  EXPECT_EQ(conn.error(), "ssh dial failed: ssh: handshake failed: knownhosts: key is unknown");
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(server().isHostKey(seen)) << seen.type;
  // sshd logs the end of the pre-authentication connection and no attempt.
  ASSERT_TRUE(server().waitForLog("[preauth]", 10s, mark)) << server().log();
  // Copied only after the wait. An earlier copy could lack the very lines whose absence is checked
  // next.
  const std::string log = server().log().substr(mark);
  EXPECT_EQ(log.find("password for"), std::string::npos) << log;
  EXPECT_EQ(log.find("Accepted"), std::string::npos) << log;
}

TEST_F(Dial, PresentedKeyMatchesTheServersKeyFileAndFingerprint) {
  ssh::HostKey seen;
  // Accepts whatever key is presented (an empty Status is success) and keeps a copy for the
  // comparisons below.
  auto record = [&](const std::string&, int, const ssh::HostKey& key) -> Status {
    seen = key;
    return {};
  };
  ASSERT_TRUE(ssh::dial(config("password"), record).ok());
  ASSERT_TRUE(server().isHostKey(seen));
  const std::string fp = ssh::fingerprintSHA256(seen);
  // "SHA256:" takes 7 characters. A 32-byte digest is ten groups of three bytes and two left over,
  // so 11 groups of 4 characters, 44 in all, ending in one '='; 7 + 44 = 51.
  ASSERT_EQ(fp.size(), 51u) << fp;
  EXPECT_EQ(fp.back(), '=');
  // ssh-keygen prints the same digest without padding.
  std::string pub;
  // The server has several host keys and the handshake settles on one. The first word of a .pub
  // file is its key type, which picks the file to compare with.
  for (const char* f : {"ssh_host_ed25519_key.pub", "ssh_host_ecdsa_key.pub", "ssh_host_rsa_key.pub"}) {
    std::ifstream in(server().dir() + "/" + f);
    std::string type;
    in >> type;
    if (type == seen.type) pub = server().dir() + "/" + f;
  }
  ASSERT_FALSE(pub.empty()) << seen.type;
  auto out = runProgram({"/usr/bin/ssh-keygen", "-l", "-E", "sha256", "-f", pub});
  ASSERT_TRUE(out.ok()) << out.error();
  // Drops the single '=' and adds a space, so the match must end where the printed digest ends.
  EXPECT_NE(out.value().find(fp.substr(0, fp.size() - 1) + " "), std::string::npos) << out.value() << fp;
}

TEST_F(Dial, AgentAuthenticatesWithTheAgentsKey) {
  const std::string sock = server().dir() + "/agent.sock";
  // With -s the agent prints shell commands and goes on in the background, so its process id has
  // to be taken from that output.
  auto started = runProgram({"/usr/bin/ssh-agent", "-s", "-a", sock});
  ASSERT_TRUE(started.ok()) << started.error();
  // "SSH_AGENT_PID=1234; export SSH_AGENT_PID;"
  auto at = started.value().find("SSH_AGENT_PID=");
  ASSERT_NE(at, std::string::npos) << started.value();
  // "SSH_AGENT_PID=" is 14 characters long, and stol stops at the first non-digit: "1234; export
  // ..." gives 1234.
  pid_t agent = static_cast<pid_t>(std::stol(started.value().substr(at + 14)));
  // Ends the agent on every way out of the test. A failed ASSERT returns early, but destructors
  // still run.
  struct StopAgent {
    pid_t pid;
    ~StopAgent() { ::kill(pid, SIGTERM); }
  } stop{agent};
  setenv("SSH_AUTH_SOCK", sock.c_str(), 1);
  // Passing the variable through env gives ssh-add the right socket whatever environment
  // runProgram hands to its child.
  auto added = runProgram({"/usr/bin/env", "SSH_AUTH_SOCK=" + sock, "/usr/bin/ssh-add", server().ed25519Key()});
  ASSERT_TRUE(added.ok()) << added.error();

  const std::size_t mark = server().log().size();
  auto conn = ssh::dial(config("agent"), fixtureKeys());
  // Done before the ASSERT, whose early return would otherwise leave later tests with the path of
  // a stopped agent.
  unsetenv("SSH_AUTH_SOCK");
  ASSERT_TRUE(conn.ok()) << conn.error();
  auto r = conn.value()->run("id -un");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value().output, server().user() + "\n");
  // A working command does not tell how the login was made; the server's log shows that it was by
  // public key.
  EXPECT_TRUE(server().waitForLog("Accepted publickey for " + server().user(), 5s, mark)) << server().log();
}

TEST_F(Dial, AgentWithoutKeysIsRefused) {
  const std::string sock = server().dir() + "/empty-agent.sock";
  auto started = runProgram({"/usr/bin/ssh-agent", "-s", "-a", sock});
  ASSERT_TRUE(started.ok()) << started.error();
  auto at = started.value().find("SSH_AGENT_PID=");
  ASSERT_NE(at, std::string::npos);
  struct StopAgent {
    pid_t pid;
    ~StopAgent() { ::kill(pid, SIGTERM); }
  } stop{static_cast<pid_t>(std::stol(started.value().substr(at + 14)))};
  setenv("SSH_AUTH_SOCK", sock.c_str(), 1);
  // The agent answers but has no key to offer, so the failure carries the dial prefix and not the
  // "failed to connect to ssh-agent" text of a missing socket.
  auto conn = ssh::dial(config("agent"), fixtureKeys());
  unsetenv("SSH_AUTH_SOCK");
  ASSERT_FALSE(conn.ok());
  EXPECT_EQ(conn.error().rfind("ssh dial failed: ", 0), 0u) << conn.error();
}

// A listener that completes TCP handshakes (the kernel does) but never speaks.
class SilentServer {
 public:
  SilentServer() {
    // Nothing calls accept(): a connection stays in the listen queue, established for the client
    // but without a byte in reply.
    fd_ = listenLoopback(8);
    // ASSERT macros return from the function and cannot be used in a constructor, so this one only
    // records the failure.
    EXPECT_GE(fd_, 0);
    port_ = portOf(fd_);
  }
  ~SilentServer() { ::close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(DialLimits, SilentServerTimesOutWithinTheLimit) {
  SilentServer silent;
  ssh::DialConfig cfg;
  cfg.host = "127.0.0.1";
  cfg.port = silent.port();
  cfg.username = "nobody";
  cfg.authType = "password";
  // The limit also appears in the message: 1500 ms is written as "1.5s".
  cfg.timeout = 1500ms;
  bool checked = false;
  auto start = std::chrono::steady_clock::now();
  auto conn = ssh::dial(cfg, [&](const std::string&, int, const ssh::HostKey&) {
    checked = true;
    return Status();
  });
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(conn.ok());
  EXPECT_EQ(conn.error(), "ssh dial failed: ssh: handshake timed out after 1.5s");
  // The server never sent a key, so there was nothing to check.
  EXPECT_FALSE(checked);
  // The lower bound rules out an early failure that only claims to be a timeout, with 100 ms of
  // slack; the upper one leaves 2 s for a busy machine.
  EXPECT_GE(took, 1400ms);
  EXPECT_LT(took, 3500ms);
}

TEST(DialConfigTest, FingerprintIsPaddedBase64OfTheBlobDigest) {
  // SHA-256("abc") is ba7816bf...; its padded Base64 is well known.
  ssh::HostKey key{"ssh-ed25519", "abc"};
  // The expected value is the digest of "abc" alone, so the key type must not enter the hash. The
  // first bytes ba 78 16 become "ungW".
  EXPECT_EQ(ssh::fingerprintSHA256(key), "SHA256:ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
}

TEST(DialLimits, DefaultLimitIsFifteenSeconds) { EXPECT_EQ(ssh::kDialTimeout, std::chrono::seconds(15)); }

TEST(DialLimits, RefusedConnectionFailsAtOnce) {
  int port;
  {
    // The listener closes at the end of this block, before the dial, so the kernel refuses the
    // connection instead of leaving it waiting.
    SilentServer closedSoon;  // a port that was free a moment ago
    port = closedSoon.port();
  }
  ssh::DialConfig cfg;
  cfg.host = "127.0.0.1";
  cfg.port = port;
  cfg.username = "nobody";
  auto start = std::chrono::steady_clock::now();
  // No check is needed, as the connection is refused before a host key could arrive.
  auto conn = ssh::dial(cfg, nullptr);
  ASSERT_FALSE(conn.ok());
  EXPECT_EQ(conn.error().rfind("ssh dial failed: ", 0), 0u) << conn.error();
  // Far below the 15 s of kDialTimeout, so a refusal that was waited out or retried until the
  // limit would fail here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

}  // namespace
}  // namespace kelvor::testing
