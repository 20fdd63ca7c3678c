// The file on disk: where it lives, how it is created, loaded and appended to.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/stat.h>

#include <thread>

#include "common/base64.h"
#include "ssh/known_hosts_tools.h"
#include "ssh/known_hosts.h"
#include "support/temp_dir.h"

namespace kelvor::ssh {
namespace {

using kelvor::testing::entryLine;
using kelvor::testing::makeKey;
using kelvor::testing::readFile;
using kelvor::testing::TempDir;
using kelvor::testing::UserEnv;
using kelvor::testing::writeFile;

// A hashed line for host on port 22, as ssh-keygen -H writes it.
std::string hashedLine(const std::string& host, const HostKey& key) {
  // A fixed 20-byte salt makes the line the same on every run. The length matters: the reader's
  // tests refuse a hashed name whose salt is shorter.
  std::string salt(20, 's');
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // The salt is the HMAC key and the host name is the message. SHA-1 sets len to 20, and just
  // those bytes of mac may be encoded, since the rest of the buffer is never initialised.
  HMAC(EVP_sha1(), salt.data(), static_cast<int>(salt.size()), reinterpret_cast<const unsigned char*>(host.data()),
       host.size(), mac, &len);
  return entryLine("|1|" + base64Encode(salt) + "|" + base64Encode(std::string(reinterpret_cast<char*>(mac), len)),
                   key);
}

// Masking with 07777 drops the file type bits that st_mode also carries, so a folder compares
// equal to plain 0700. If stat fails, the failure is recorded but the test goes on, and the zeroed
// struct yields mode 0.
unsigned modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Restores the process umask when it goes out of scope.
class UmaskGuard {
 public:
  // umask returns the previous mask while setting the new one, so a single call both applies m and
  // saves what the destructor puts back. The mask belongs to the whole process, not to one thread
  // or object.
  explicit UmaskGuard(mode_t m) : old_(::umask(m)) {}
  ~UmaskGuard() { ::umask(old_); }

 private:
  mode_t old_;
};

// The keys are generated once for the suite and shared, so tests must treat them as read-only.
// env_ is an ordinary member, and gtest builds a new fixture object for each test, so the home
// folder setup is not carried over from one test to the next.
class KnownHostsFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    keys_ = new TempDir();
    a_ = makeKey(keys_->sub("a"), "-t ed25519");
    b_ = makeKey(keys_->sub("b"), "-t ed25519");
    ec_ = makeKey(keys_->sub("ec"), "-t ecdsa -b 384");
  }
  // Runs once after the last test of the suite. The folder object is held by pointer so that its
  // lifetime ends here and not at static destruction.
  static void TearDownTestSuite() {
    delete keys_;
    keys_ = nullptr;
  }

  // Built from env_ and not from the path under test. A test that points HOME elsewhere must
  // therefore spell out its own expected path.
  std::string folder() const { return env_.homeDir() + "/.kelvssh"; }
  std::string file() const { return folder() + "/known_hosts"; }

  // The verdict a dial would get now: load the file afresh, then check.
  std::string dial(const std::string& host, int port, const HostKey& key) const {
    // Calling knownHostsPath first is what creates a missing file; load alone fails on one. The
    // "setup: " and "load: " prefixes tell which stage failed, a bare message is the verdict of
    // check, and an empty string means the key was accepted.
    auto path = knownHostsPath();
    if (!path.ok()) return "setup: " + path.error();
    auto c = KnownHostsChecker::load(path.value());
    if (!c.ok()) return "load: " + c.error();
    Status st = c.value().check(host, port, "192.0.2.1:22", key);
    return st.ok() ? "" : st.error();
  }

  UserEnv env_;
  static inline TempDir* keys_ = nullptr;
  static inline HostKey a_, b_, ec_;
};

TEST_F(KnownHostsFile, PathCreatesOwnerOnlyFolderAndEmptyFile) {
  // 0277 would leave the folder unwritable and the file read-only without the explicit modes.
  for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}, mode_t{0277}}) {
    SCOPED_TRACE(mask);
    // The folder has to go before each round, because knownHostsPath leaves the modes of an
    // existing folder and file alone and later masks would then test nothing. It is removed before
    // the guard is made, so the removal runs under the original mask.
    std::filesystem::remove_all(folder());
    UmaskGuard guard(mask);
    auto path = knownHostsPath();
    ASSERT_TRUE(path.ok()) << path.error();
    EXPECT_EQ(path.value(), file());
    // With mask 0277 a plain mkdir of 0700 would give 0500, and a file opened with 0600 would end
    // up 0400, so these values hold only if the modes are set apart from the umask.
    EXPECT_EQ(modeOf(folder()), 0700u);
    EXPECT_EQ(modeOf(file()), 0600u);
    EXPECT_EQ(readFile(file()), "");
  }
}

TEST_F(KnownHostsFile, PathCreatesMissingParentsOfHome) {
  // Neither "not" nor "yet" exists, so two levels have to be made before the folder itself. HOME
  // changes after the fixture is built, so the result also depends on the variable being read at
  // the time of the call.
  std::string home = env_.homeDir() + "/not/yet";
  setenv("HOME", home.c_str(), 1);
  auto path = knownHostsPath();
  ASSERT_TRUE(path.ok()) << path.error();
  EXPECT_EQ(path.value(), home + "/.kelvssh/known_hosts");
  EXPECT_EQ(modeOf(home + "/.kelvssh"), 0700u);
}

// The modes 0750 and 0644 differ from the 0700 and 0600 given at creation, so a call that reset
// them would show. They are set with chmod because modes passed at creation would be filtered by
// the umask.
TEST_F(KnownHostsFile, PathLeavesExistingFileAndModesAlone) {
  std::filesystem::create_directories(folder());
  ::chmod(folder().c_str(), 0750);
  writeFile(file(), entryLine("kept.example", a_));
  ::chmod(file().c_str(), 0644);
  auto path = knownHostsPath();
  ASSERT_TRUE(path.ok()) << path.error();
  EXPECT_EQ(readFile(file()), entryLine("kept.example", a_));
  EXPECT_EQ(modeOf(folder()), 0750u);
  EXPECT_EQ(modeOf(file()), 0644u);
}

// HOME names a regular file, so making a folder beneath it fails with "Not a directory".
TEST_F(KnownHostsFile, UnusableHomeIsAnError) {
  writeFile(env_.homeDir() + "/plainfile", "x");
  std::string home = env_.homeDir() + "/plainfile";
  setenv("HOME", home.c_str(), 1);
  auto path = knownHostsPath();
  ASSERT_FALSE(path.ok());
  EXPECT_EQ(path.error(), "mkdir " + home + "/.kelvssh: Not a directory");
  // TrustHostKey needs the same path first, and must pass that error on unchanged instead of
  // wrapping it.
  Status st = TrustHostKey("example.com", 22, a_);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), path.error());
}

TEST_F(KnownHostsFile, FirstDialCreatesFileAndIsUnknown) {
  // Checked before the dial to prove that the dial creates the file. A new, empty file must give
  // the unknown verdict, not a load error, so that a first connection can go on to ask for trust.
  EXPECT_FALSE(std::filesystem::exists(file()));
  EXPECT_EQ(dial("example.com", 22, a_), kKeyUnknown);
  EXPECT_TRUE(std::filesystem::exists(file()));
  EXPECT_EQ(readFile(file()), "");
}

TEST_F(KnownHostsFile, TrustWritesPlainLines) {
  struct Case {
    std::string host;
    int port;
    HostKey key;
    std::string pattern;
  };
  // Port 22 leaves a name or IPv4 address bare, and another port gives the [host]:port form. An
  // IPv6 address is bracketed even on port 22, as its colons would otherwise be ambiguous, and a
  // host that already has brackets does not get a second pair.
  const std::vector<Case> cases = {
      {"example.com", 22, a_, "example.com"},
      {"example.com", 2222, b_, "[example.com]:2222"},
      {"10.0.0.5", 22, ec_, "10.0.0.5"},
      {"::1", 22, a_, "[::1]"},
      {"fe80::7", 2200, a_, "[fe80::7]:2200"},
      {"[fe80::8]", 2201, b_, "[fe80::8]:2201"},
  };
  // Grows by one line per case, so comparing the whole file each time also shows that earlier
  // lines are untouched.
  std::string expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    Status st = TrustHostKey(c.host, c.port, c.key);
    ASSERT_TRUE(st.ok()) << st.error();
    expected += c.pattern + " " + c.key.type + " " + base64Encode(c.key.blob) + "\n";
    EXPECT_EQ(readFile(file()), expected);
    EXPECT_EQ(dial(c.host, c.port, c.key), "");
  }
  // rfind with position 0 can match only at the start of the text, which makes it a prefix test.
  // The literal prefix checks the written form without relying on base64Encode.
  EXPECT_EQ(readFile(file()).rfind("example.com ssh-ed25519 AAAAC3NzaC1lZDI1NTE5", 0), 0u);
}

// The port is part of what an entry names. The same key on another port is unknown, not a
// mismatch, because no entry applies to that port at all.
TEST_F(KnownHostsFile, PortsAreKeptApart) {
  ASSERT_TRUE(TrustHostKey("only2222.example", 2222, a_).ok());
  ASSERT_TRUE(TrustHostKey("only22.example", 22, a_).ok());
  EXPECT_EQ(dial("only2222.example", 2222, a_), "");
  EXPECT_EQ(dial("only2222.example", 22, a_), kKeyUnknown);
  EXPECT_EQ(dial("only22.example", 22, a_), "");
  EXPECT_EQ(dial("only22.example", 2222, a_), kKeyUnknown);
}

TEST_F(KnownHostsFile, ChangedKeyIsMismatchUntilTrusted) {
  ASSERT_TRUE(TrustHostKey("moved.example", 22, a_).ok());
  EXPECT_EQ(dial("moved.example", 22, b_), kKeyMismatch);
  // Trusting appends and removes nothing, so both lines stay and either key is accepted
  // afterwards. ReplaceHostKey is the call that drops the old key.
  ASSERT_TRUE(TrustHostKey("moved.example", 22, b_).ok());
  EXPECT_EQ(readFile(file()), entryLine("moved.example", a_) + entryLine("moved.example", b_));
  EXPECT_EQ(dial("moved.example", 22, b_), "");
  EXPECT_EQ(dial("moved.example", 22, a_), "");
}

TEST_F(KnownHostsFile, TrustByAddressText) {
  // The last colon separates the port, so "::1:22" is host ::1 on port 22. The third and fourth
  // cases give the same pattern with the same key, and both lines are expected in the file: a
  // duplicate is appended, not merged.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"example.com:22", "example.com"},
      {"example.com:2222", "[example.com]:2222"},
      {"::1:22", "[::1]"},
      {"[::1]:22", "[::1]"},
      {"[fe80::1]:2200", "[fe80::1]:2200"},
  };
  std::string expected;
  for (const auto& [address, pattern] : cases) {
    SCOPED_TRACE(address);
    Status st = TrustHostKey(address, a_);
    ASSERT_TRUE(st.ok()) << st.error();
    expected += entryLine(pattern, a_);
    EXPECT_EQ(readFile(file()), expected);
  }
  // In turn: no port, an empty port, a port that is not a number, one above 65535, and an empty
  // host.
  for (const char* bad : {"example.com", "example.com:", "example.com:x", "example.com:99999", ":22"}) {
    SCOPED_TRACE(bad);
    Status st = TrustHostKey(bad, a_);
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.error().find("knownhosts: "), std::string::npos);
  }
  // None of the refused addresses may have written anything.
  EXPECT_EQ(readFile(file()), expected);
}

TEST_F(KnownHostsFile, TrustRefusesHostsThatWouldWritePatterns) {
  // Apart from the empty name, each host holds something the file format gives a meaning to: a
  // comma splits the list, * and ? are wildcards, ! negates, a blank ends the field, a line feed
  // starts a new line, and #, | and @ open comments, hashes and markers. Written as they are, they
  // could yield an entry for other hosts.
  const std::vector<std::string> hosts = {"",       "a.example,b.example", "*.example", "ho?t", "!host",
                                          "a b",    "a\tb",                "a\nb",      "#host", "|1|x|y",
                                          "@revoked", "[a]]",              "a[b"};
  for (const std::string& h : hosts) {
    SCOPED_TRACE(h);
    Status st = TrustHostKey(h, 22, a_);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().rfind("knownhosts: cannot record host \"", 0), 0u) << st.error();
  }
  Status badPort = TrustHostKey("example.com", 65536, a_);
  ASSERT_FALSE(badPort.ok());
  EXPECT_EQ(badPort.error(), "knownhosts: invalid port 65536");
  // The blob carries its own type name, here ssh-ed25519, and it has to agree with the declared
  // type.
  Status badKey = TrustHostKey("example.com", 22, HostKey{"ssh-rsa", a_.blob});
  ASSERT_FALSE(badKey.ok());
  EXPECT_EQ(badKey.error(),
            "knownhosts: cannot record key: key type \"ssh-rsa\" does not match key data of type \"ssh-ed25519\"");
  Status noKey = TrustHostKey("example.com", 22, HostKey{});
  ASSERT_FALSE(noKey.ok());
  // The file may be absent or empty, so the test does not fix whether refusal comes before or
  // after creation. The existence check comes first so that a missing file is not read.
  EXPECT_FALSE(std::filesystem::exists(file()) && !readFile(file()).empty());
}

TEST_F(KnownHostsFile, MissingFinalLineEndIsRepairedBeforeAppending) {
  std::filesystem::create_directories(folder());
  std::string last = entryLine("first.example", a_);
  // Drops the line feed, so a plain append would run the second entry into the first one's line.
  last.pop_back();
  writeFile(file(), last);
  ASSERT_TRUE(TrustHostKey("second.example", 22, b_).ok());
  EXPECT_EQ(readFile(file()), entryLine("first.example", a_) + entryLine("second.example", b_));
  EXPECT_EQ(dial("first.example", 22, a_), "");
  EXPECT_EQ(dial("second.example", 22, b_), "");
  // A comment as the unterminated last line must not swallow the entry either.
  writeFile(file(), "# no line end");
  ASSERT_TRUE(TrustHostKey("third.example", 22, a_).ok());
  EXPECT_EQ(readFile(file()), "# no line end\n" + entryLine("third.example", a_));
  EXPECT_EQ(dial("third.example", 22, a_), "");
}

TEST_F(KnownHostsFile, CommentsBlanksAndCrlfAreIgnored) {
  std::filesystem::create_directories(folder());
  std::string line = entryLine("crlf.example", a_);
  // Inserting before the last character turns the ending into CR LF. The "\t\n" added after it
  // below then forms a line of its own that holds just a tab.
  line.insert(line.size() - 1, "\r");
  writeFile(file(), "# comment\r\n\r\n   \n  " + line + "\t\n");
  EXPECT_EQ(dial("crlf.example", 22, a_), "");
  EXPECT_EQ(dial("crlf.example", 22, b_), kKeyMismatch);
}

TEST_F(KnownHostsFile, MalformedLineNamesFileAndLine) {
  std::filesystem::create_directories(folder());
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"# ok\n" + entryLine("good.example", a_) + "broken.example ssh-ed25519\n", "3: missing key data"},
      {"\n\n\n\nbad.example\n", "5: missing key type"},
      {entryLine("good.example", a_) + "@foo x ssh-ed25519 AAAA", "2: unknown marker \"@foo\""},
      {"[x]:abc ssh-ed25519 AAAA\n", "1: invalid port in host pattern \"[x]:abc\""},
  };
  for (const auto& [content, where] : cases) {
    SCOPED_TRACE(where);
    writeFile(file(), content);
    auto c = KnownHostsChecker::load(file());
    ASSERT_FALSE(c.ok());
    EXPECT_EQ(c.error(), "knownhosts: " + file() + ":" + where);
    // One bad line refuses the whole file, so even good.example, which has a valid entry in two of
    // these cases, cannot be dialled.
    EXPECT_EQ(dial("good.example", 22, a_), "load: knownhosts: " + file() + ":" + where);
  }
}

// Skipping bad lines: a line blocks the hosts its host field names, and every
// host when that field is unreadable or the line carries a marker.
TEST_F(KnownHostsFile, BadLinesBlockOnlyTheHostsTheyMayConcern) {
  const std::string good = entryLine("good.example", a_);
  struct Case {
    std::string line;
    std::vector<std::pair<std::string, int>> blocked;
    std::vector<std::pair<std::string, int>> free;
  };
  // A readable host field limits the damage to its own names and ports, so a broken line for
  // bad.example on 22 leaves 2222 free. With a marker, or a field such as "[x]:abc", the reach of
  // the line cannot be told, so the free list is empty.
  const std::vector<Case> cases = {
      {"bad.example ssh-ed25519", {{"bad.example", 22}}, {{"good.example", 22}, {"bad.example", 2222}}},
      {"[bad.example]:2222,other.example ssh-ed25519 !!", {{"bad.example", 2222}, {"other.example", 22}},
       {{"good.example", 22}, {"bad.example", 22}}},
      {"*.example ssh-ed25519", {{"good.example", 22}, {"x.example", 22}}, {{"example.org", 22}}},
      {"@revoked * ssh-ed25519", {{"good.example", 22}, {"any.where", 1}}, {}},
      {"@cert-authority good.example ssh-ed25519 AAAA", {{"else.where", 22}}, {}},
      {"[x]:abc ssh-ed25519 AAAA", {{"good.example", 22}, {"x", 22}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    auto checker = KnownHostsChecker::parseSkippingBadLines(good + c.line + "\n", "/k");
    ASSERT_EQ(checker.problems().size(), 1u);
    EXPECT_EQ(checker.problems()[0].error.rfind("knownhosts: /k:2: ", 0), 0u) << checker.problems()[0].error;
    EXPECT_EQ(checker.entries().size(), 1u);
    for (const auto& [host, port] : c.blocked) {
      const std::string* p = checker.problemFor(host, port);
      ASSERT_NE(p, nullptr) << host << ":" << port;
      EXPECT_EQ(*p, checker.problems()[0].error);
    }
    for (const auto& [host, port] : c.free) EXPECT_EQ(checker.problemFor(host, port), nullptr) << host << ":" << port;
    // Being free of problems is not enough; the valid entry must also still accept its key. The
    // size test guards the index for cases with an empty free list.
    if (c.free.size() && c.free[0].first == "good.example") {
      EXPECT_TRUE(checker.check("good.example", 22, "", a_).ok());
    }
  }
  // The strict reader still refuses the whole file.
  EXPECT_FALSE(KnownHostsChecker::parse(good + "bad.example ssh-ed25519\n", "/k").ok());
}

TEST_F(KnownHostsFile, ReplaceTakesOutTheLinesOfThatHostAlone) {
  std::filesystem::create_directories(folder());
  // Three lines should go: the plain one, the one in capitals, since host names compare without
  // case, and the hashed one. The other port, the list shared with other.example, the wildcard,
  // the @revoked line, the comment and the unreadable line must stay in their order, with the new
  // entry at the end.
  const std::string file0 = "# keep me\n" + entryLine("moved.example", a_) + entryLine("[moved.example]:2222", a_) +
                            entryLine("moved.example,other.example", a_) + entryLine("*.example", a_) +
                            entryLine("MOVED.example", ec_) + hashedLine("moved.example", b_) + entryLine("moved.example", a_, "@revoked") +
                            "broken line\n" + entryLine("other.example", b_);
  writeFile(file(), file0);
  Status st = ReplaceHostKey("moved.example", 22, b_);
  ASSERT_TRUE(st.ok()) << st.error();
  EXPECT_EQ(readFile(file()), "# keep me\n" + entryLine("[moved.example]:2222", a_) +
                                  entryLine("moved.example,other.example", a_) + entryLine("*.example", a_) +
                                  entryLine("moved.example", a_, "@revoked") + "broken line\n" +
                                  entryLine("other.example", b_) + entryLine("moved.example", b_));
  EXPECT_EQ(modeOf(file()), 0600u);
  // No temporary file is left beside it.
  std::size_t files = 0;
  // Adds 1 for each regular file, so the total is 1 when known_hosts stands alone in the folder.
  for (const auto& e : std::filesystem::directory_iterator(folder())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);

  // On another port; and a file without a final line end.
  writeFile(file(), entryLine("[moved.example]:2222", a_) + "# last");
  ASSERT_TRUE(ReplaceHostKey("moved.example", 2222, b_).ok());
  // The unterminated comment gets its line end before the new entry follows. Since the old line is
  // gone, its key is now a mismatch, unlike after TrustHostKey.
  EXPECT_EQ(readFile(file()), "# last\n" + entryLine("[moved.example]:2222", b_));
  EXPECT_EQ(dial("moved.example", 2222, b_), "");
  EXPECT_EQ(dial("moved.example", 2222, a_), kKeyMismatch);

  // Hosts that would write patterns are refused, and the file stays as it was.
  const std::string kept = readFile(file());
  for (const char* bad : {"*.example", "a,b", ""}) {
    Status refused = ReplaceHostKey(bad, 22, b_);
    ASSERT_FALSE(refused.ok()) << bad;
    EXPECT_EQ(refused.error().rfind("knownhosts: cannot record host \"", 0), 0u) << refused.error();
  }
  EXPECT_EQ(readFile(file()), kept);
}

// load reports a missing file and does not create it; creation is left to knownHostsPath.
TEST_F(KnownHostsFile, LoadingAMissingFileFails) {
  auto c = KnownHostsChecker::load(env_.homeDir() + "/absent");
  ASSERT_FALSE(c.ok());
  EXPECT_EQ(c.error(), "open " + env_.homeDir() + "/absent: No such file or directory");
}

TEST_F(KnownHostsFile, ConcurrentTrustsEachAddAWholeLine) {
  // Creates the file up front, so the threads compete over appending and not over creation.
  ASSERT_TRUE(knownHostsPath().ok());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++) {
    // t is captured by value because the loop goes on changing it while the threads run. The key
    // needs no capture, being a static member.
    threads.emplace_back([t] {
      for (int i = 0; i < 50; i++) {
        Status st = TrustHostKey("h" + std::to_string(t) + "-" + std::to_string(i) + ".example", 22, a_);
        EXPECT_TRUE(st.ok()) << st.error();
      }
    });
  }
  for (auto& th : threads) th.join();
  auto c = KnownHostsChecker::load(file());
  ASSERT_TRUE(c.ok()) << c.error();
  // Four threads with 50 hosts each make 200 entries. A lost write would lower the count, and
  // interleaved writes would leave a malformed line that already fails the load.
  EXPECT_EQ(c.value().entries().size(), 200u);
  for (int t = 0; t < 4; t++) {
    for (int i = 0; i < 50; i++) {
      EXPECT_TRUE(c.value().check("h" + std::to_string(t) + "-" + std::to_string(i) + ".example", 22, "", a_).ok());
    }
  }
}

}  // namespace
}  // namespace kelvor::ssh
