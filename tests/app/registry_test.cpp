// The registry, trust flow and terminals against a real sshd.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <set>
#include <thread>

#include "app/app.h"
#include "app/fake_dialogs.h"
#include "app/test_config.h"
#include "common/base64.h"
#include "fixture/sshd_fixture.h"
#include "ssh/known_hosts.h"
#include "ssh/shell_quote.h"
#include "support/loopback.h"
#include "support/temp_dir.h"
#include "fixture/checks.h"

namespace kelvor::app {
namespace {

using testing::eventually;

// Collects terminal output per event name.
class EventLog {
 public:
  // Subscribing in the body, after all members are constructed, means an event can arrive at once
  // and still find the mutex and map ready. The handler takes the lock because events may come
  // from other threads than the one that waits.
  explicit EventLog(bridge::EventBus& bus) : bus_(bus) {
    sub_ = bus.subscribe([this](const std::string& name, const bridge::json& args) {
      std::lock_guard<std::mutex> lock(mu_);
      // Chunks are joined per event name, so a text split between two events is still found: "KV-"
      // followed by "42" matches "KV-42". Events whose first argument is not a string add nothing.
      if (!args.empty() && args[0].is_string()) text_[name] += args[0].get<std::string>();
      maxChunk_ = std::max(maxChunk_, args.empty() || !args[0].is_string() ? 0 : args[0].get<std::string>().size());
      cv_.notify_all();
    });
  }
  // The handler holds this, so it has to leave the bus before the members go.
  ~EventLog() { bus_.unsubscribe(sub_); }
  // Searches everything gathered since the subscription, so output that came before the call
  // counts as well. Gives up with false after 15 seconds instead of hanging the test.
  bool waitFor(const std::string& event, const std::string& needle) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::seconds(15),
                        [&] { return text_[event].find(needle) != std::string::npos; });
  }

 private:
  bridge::EventBus& bus_;
  int sub_ = 0;
  std::mutex mu_;
  std::condition_variable cv_;
  std::map<std::string, std::string> text_;
  size_t maxChunk_ = 0;
};

class RegistryTest : public ::testing::Test {
 protected:
  // One server serves the whole suite, as starting it for each test would be slow. The raw pointer
  // takes over ownership and TearDownTestSuite deletes it. A derived fixture runs this pair again
  // for its own suite, which is why the pointer is reset to null in between.
  static void SetUpTestSuite() {
    auto f = kelvor::testing::SshdFixture::start();
    ASSERT_TRUE(f.ok()) << f.error();
    sshd = std::move(f).value().release();
  }
  static void TearDownTestSuite() {
    delete sshd;
    sshd = nullptr;
  }
  void SetUp() override {
    app = std::make_unique<App>(events, dialogs, kelvor::testing::testServiceConfig());
    ASSERT_TRUE(app->startup().ok());
  }
  void TearDown() override { app->shutdown(); }

  // Stores the password and the key file together whatever auth says; authType alone names the
  // method to use. Returns the id of the new host.
  std::string saveHost(const std::string& auth = "password") {
    host::HostConfig h;
    h.name = "fixture";
    h.host = sshd->host();
    h.port = sshd->port();
    h.username = sshd->user();
    h.authType = auth;
    h.password = sshd->password();
    h.keyFile = sshd->ed25519Key();
    return app->hosts().save(h).value();
  }
  // Connects, accepting the server key on the way.
  std::string connectTrusted() {
    // Saves a new host entry on every call. If the server key is not yet recorded, the refused
    // connect leaves it pending, trustHost records it and the second connect goes through. That
    // order is fixed, because trustHost has nothing to record before a connect was refused. With
    // the key already on file the first connect succeeds and the rest is skipped.
    std::string id = saveHost();
    auto first = app->connect(id);
    if (!first.ok()) {
      EXPECT_EQ(first.error().rfind("UNKNOWN_HOST:", 0), 0u) << first.error();
      EXPECT_TRUE(app->trustHost(sshd->host(), sshd->port()).ok());
      auto second = app->connect(id);
      EXPECT_TRUE(second.ok()) << second.error();
    }
    return id;
  }

  static kelvor::testing::SshdFixture* sshd;
  kelvor::testing::UserEnv env;
  bridge::EventBus events;
  kelvor::testing::FakeDialogs dialogs;
  std::unique_ptr<App> app;
};
kelvor::testing::SshdFixture* RegistryTest::sshd = nullptr;

TEST_F(RegistryTest, TrustFlow) {
  std::string id = saveHost();
  auto first = app->connect(id);
  ASSERT_FALSE(first.ok());
  std::smatch m;
  // A SHA-256 digest is 32 bytes, which is 44 characters in base64: 43 from the alphabet and one
  // "=" of padding. The padding is part of the text, unlike in what OpenSSH prints.
  ASSERT_TRUE(std::regex_match(first.error(), m, std::regex(R"(UNKNOWN_HOST:(SHA256:[A-Za-z0-9+/]{43}=))")))
      << first.error();
  EXPECT_FALSE(app->isConnected(id));
  auto fp = app->hostFingerprint(sshd->host(), sshd->port());
  ASSERT_TRUE(fp.ok());
  // The pending key must be the one named in the error, since this is the fingerprint a user is
  // asked to confirm.
  EXPECT_EQ(fp.value(), m[1].str());
  ASSERT_TRUE(app->trustHost(sshd->host(), sshd->port()).ok());
  // Trusting uses up the pending key, so a second call finds none and asks for a new connect.
  auto again = app->trustHost(sshd->host(), sshd->port());
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "no pending host key for " + sshd->host() + ":" + std::to_string(sshd->port()) +
                               " — connect first");
  ASSERT_TRUE(app->connect(id).ok());
  EXPECT_TRUE(app->isConnected(id));
  EXPECT_TRUE(app->connect(id).ok());  // already connected: no second dial
  app->disconnect(id);
  EXPECT_FALSE(app->isConnected(id));
  // Disconnecting a host that is no longer connected must be harmless.
  app->disconnect(id);
}

TEST_F(RegistryTest, TestConnectionDoesNotTouchPendingKeys) {
  host::HostConfig h;
  h.host = sshd->host();
  h.port = sshd->port();
  h.username = sshd->user();
  h.authType = "password";
  h.password = sshd->password();
  // The server key is unknown here as well, but a test of unsaved settings reports it as a plain
  // dial error, without the UNKNOWN_HOST prefix. It also leaves no pending key behind, so nothing
  // could be trusted by way of a mere test.
  auto r = app->testConnection(h);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().rfind("ssh dial failed: ", 0), 0u) << r.error();
  EXPECT_FALSE(app->hostFingerprint(sshd->host(), sshd->port()).ok());
}

// An unreadable line stops the hosts it may concern with its own error, and
// is skipped for the others.
TEST_F(RegistryTest, MalformedKnownHostsLineIsTheConnectErrorOfItsHostOnly) {
  auto path = ssh::knownHostsPath();
  ASSERT_TRUE(path.ok());
  // The fixture's address in the form known_hosts uses; with a port other than 22 that is
  // "[host]:port". It makes the first bad line concern this very server.
  const std::string pattern = ssh::knownHostsPattern(sshd->host(), sshd->port());
  struct Case {
    std::string content;
    std::string error;  // empty: the line is skipped and the key reads as unknown
  };
  const std::vector<Case> cases = {
      {"# fine\n" + pattern + " ssh-ed25519 not-base64\n",
       "knownhosts: " + path.value() + ":2: invalid base64 key data"},
      {"@revoked * ssh-ed25519\n", "knownhosts: " + path.value() + ":1: missing key data"},
      {"[" + sshd->host() + "]:abc ssh-ed25519 AAAA\n",
       "knownhosts: " + path.value() + ":1: invalid port in host pattern \"[" + sshd->host() + "]:abc\""},
      {"this is not a known hosts line\nother.example ssh-ed25519\n", ""},
  };
  std::string id = saveHost();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    { std::ofstream(path.value(), std::ios::trunc) << c.content; }
    // The temporary stream above closes at the end of its statement, so the content is on disk by
    // now. The file changes from case to case under a running App, so the connect has to read it
    // again each time.
    auto r = app->connect(id);
    ASSERT_FALSE(r.ok());
    if (!c.error.empty()) {
      EXPECT_EQ(r.error(), c.error);
      // A connect stopped by a bad line leaves no pending key, so the user cannot trust past the
      // broken file.
      EXPECT_FALSE(app->hostFingerprint(sshd->host(), sshd->port()).ok());
      continue;
    }
    EXPECT_EQ(r.error().rfind("UNKNOWN_HOST:SHA256:", 0), 0u) << r.error();
    ASSERT_TRUE(app->trustHost(sshd->host(), sshd->port()).ok());
    auto again = app->connect(id);
    EXPECT_TRUE(again.ok()) << again.error();
    app->disconnect(id);
  }
}

// Reads the known_hosts file whole.
std::string knownHostsText() {
  // Binary mode and a byte-by-byte copy keep the text exact, as the tests compare the whole file.
  std::ifstream in(ssh::knownHostsPath().value(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeKnownHosts(const std::string& text) { std::ofstream(ssh::knownHostsPath().value(), std::ios::trunc) << text; }

// Another valid key of the type the server presents, as if the server had been reinstalled.
ssh::HostKey otherKeyLike(const ssh::HostKey& key, const std::string& dir) {
  // ssh-keygen writes the private key here and the public one beside it with ".pub". The folder
  // must not hold a file of that name yet, or the tool would ask before overwriting.
  std::string path = dir + "/other";
  // Turns the key type of the SSH protocol into the name ssh-keygen takes: "ssh-ed25519" becomes
  // "ed25519", "ssh-rsa" becomes "rsa", and anything else is treated as ECDSA.
  std::string type = key.type == "ssh-ed25519" ? "ed25519" : key.type == "ssh-rsa" ? "rsa" : "ecdsa";
  auto gen = kelvor::testing::runProgram({"/usr/bin/ssh-keygen", "-q", "-N", "", "-t", type, "-f", path});
  EXPECT_TRUE(gen.ok()) << gen.error();
  std::ifstream in(path + ".pub");
  std::string t, b64;
  in >> t >> b64;
  // The .pub file reads "type base64 comment", so two extractions take what is needed. Text that
  // does not decode gives an empty blob.
  return ssh::HostKey{t, base64Decode(b64).value_or("")};
}

// The key a trusted connect recorded for the fixture, read back from the file.
ssh::HostKey recordedKey() {
  auto checker = ssh::KnownHostsChecker::load(ssh::knownHostsPath().value());
  EXPECT_TRUE(checker.ok());
  EXPECT_FALSE(checker.value().entries().empty());
  // Takes the last entry, which is the fixture's as long as nothing was written after the trusted
  // connect. Call it before the file is rewritten.
  return checker.value().entries().empty() ? ssh::HostKey{} : checker.value().entries().back().key;
}

TEST_F(RegistryTest, ChangedHostKeyIsNotAnUnknownHost) {
  std::string id = connectTrusted();
  app->disconnect(id);
  const ssh::HostKey real = recordedKey();
  kelvor::testing::TempDir tmp;
  const ssh::HostKey old = otherKeyLike(real, tmp.path());
  // The other host is given the very same old key. A replacement that looked for the key instead
  // of the host would take this line out too, and the comparison of the whole file below would
  // show it.
  const std::string others = "other.example " + old.type + " " + base64Encode(old.blob) + "\n";
  // The server's key on record is now another one: to the program, the server changed its key.
  const std::string before = "# kept\n" + others + ssh::knownHostsLine(sshd->host(), sshd->port(), old);
  writeKnownHosts(before);

  auto r = app->connect(id);
  ASSERT_FALSE(r.ok());
  // The new fingerprint comes first, then the key type, then the recorded fingerprint, so the page
  // can show both sides from this one text.
  EXPECT_EQ(r.error(), "HOST_KEY_CHANGED:" + ssh::fingerprintSHA256(real) + " " + real.type + " " +
                           ssh::fingerprintSHA256(old));
  EXPECT_FALSE(app->isConnected(id));
  // A changed key is held as pending as well, and it is the one the server presented, not the one
  // on file.
  auto fp = app->hostFingerprint(sshd->host(), sshd->port());
  ASSERT_TRUE(fp.ok());
  EXPECT_EQ(fp.value(), ssh::fingerprintSHA256(real));

  // Trusting cannot add the new key beside the old one.
  auto trust = app->trustHost(sshd->host(), sshd->port());
  ASSERT_FALSE(trust.ok());
  EXPECT_EQ(trust.error(), "the host key of " + sshd->host() + ":" + std::to_string(sshd->port()) +
                               " has changed; it can only replace the recorded key");
  // The refused trust must leave the file byte for byte as it was, and the connect after it is
  // still refused.
  EXPECT_EQ(knownHostsText(), before);
  EXPECT_FALSE(app->connect(id).ok());

  // Replacing takes the old line out and leaves every other line as it was.
  auto replaced = app->replaceHostKey(sshd->host(), sshd->port());
  ASSERT_TRUE(replaced.ok()) << replaced.error();
  EXPECT_EQ(knownHostsText(), "# kept\n" + others + ssh::knownHostsLine(sshd->host(), sshd->port(), real));
  // Replacing uses up the pending key just as trusting does.
  auto again = app->replaceHostKey(sshd->host(), sshd->port());
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "no pending host key for " + sshd->host() + ":" + std::to_string(sshd->port()) +
                               " — connect first");
  auto connected = app->connect(id);
  EXPECT_TRUE(connected.ok()) << connected.error();
}

TEST_F(RegistryTest, RevokedHostKeyIsRefusedWithNoWayPast) {
  std::string id = connectTrusted();
  app->disconnect(id);
  const ssh::HostKey real = recordedKey();
  // The good line stays in the file and the revocation is added after it, so the same key is now
  // both accepted and revoked. The revocation has to win, wherever it stands.
  writeKnownHosts(knownHostsText() + "@revoked * " + real.type + " " + base64Encode(real.blob) + "\n");
  const std::string before = knownHostsText();
  auto r = app->connect(id);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "the host key of " + sshd->host() + ":" + std::to_string(sshd->port()) + " (" + real.type +
                           " " + ssh::fingerprintSHA256(real) +
                           ") is revoked in known_hosts; the connection was refused");
  // Since a revoked key is not kept as pending, neither trusting nor replacing has anything to
  // work on, and the file stays as it was.
  EXPECT_FALSE(app->hostFingerprint(sshd->host(), sshd->port()).ok());
  EXPECT_FALSE(app->trustHost(sshd->host(), sshd->port()).ok());
  EXPECT_FALSE(app->replaceHostKey(sshd->host(), sshd->port()).ok());
  EXPECT_EQ(knownHostsText(), before);
  EXPECT_FALSE(app->isConnected(id));
}

TEST_F(RegistryTest, WrongPasswordIsDialError) {
  // The key is trusted first, so the failure below can come from the password alone. Saving the
  // fetched host with its id changes the stored record, and connect then reads the new password.
  std::string id = connectTrusted();
  app->disconnect(id);
  auto h = app->hosts().get(id).value();
  h.password = "wrong";
  ASSERT_TRUE(app->hosts().save(h).ok());
  auto r = app->connect(id);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().rfind("ssh dial failed: ", 0), 0u) << r.error();
}

TEST_F(RegistryTest, RemoteTerminalLifecycle) {
  EventLog log(events);
  std::string id = connectTrusted();
  auto t = app->openTerminal(id, 80, 24);
  ASSERT_TRUE(t.ok()) << t.error();
  // The App is new for each test, so its first terminal gets number 1.
  EXPECT_EQ(t.value(), id + "-term-1");
  const std::string ev = "terminal:data:" + t.value();
  // The terminal echoes what is typed, so the expected text must not appear in the command itself.
  // The shell drops the empty quotes and works out 6*7, so "KV-42" can come from real output
  // alone. The check mark shows that UTF-8 passes both ways.
  ASSERT_TRUE(app->terminalInput(t.value(), "echo K''V-$((6*7)) ✓\n").ok());
  EXPECT_TRUE(log.waitFor(ev, "KV-42 ✓"));
  ASSERT_TRUE(app->terminalResize(t.value(), 100, 30).ok());
  ASSERT_TRUE(app->terminalInput(t.value(), "stty size\n").ok());
  // stty prints rows before columns, so 100 columns by 30 rows reads "30 100".
  EXPECT_TRUE(log.waitFor(ev, "30 100"));
  // Resizing an unknown terminal is no error, while input to one is: a late resize loses nothing,
  // lost input would.
  EXPECT_TRUE(app->terminalResize("unknown", 1, 1).ok());
  app->closeTerminal(t.value());
  auto after = app->terminalInput(t.value(), "x");
  ASSERT_FALSE(after.ok());
  EXPECT_EQ(after.error(), "terminal " + t.value() + " not found");
  app->closeTerminal(t.value());
}

// A page that does not take events: every emission waits until it opens.
class StalledPage {
 public:
  explicit StalledPage(bridge::EventBus& bus) : bus_(bus) {
    // The handler blocks whichever thread emits the event, and that is how a slow page is
    // imitated. One condition variable serves both directions, the test waiting for a stall and
    // the emitters waiting for open, hence notify_all.
    sub_ = bus.subscribe([this](const std::string&, const bridge::json&) {
      std::unique_lock<std::mutex> lock(mu_);
      ++waiting_;
      cv_.notify_all();
      cv_.wait(lock, [this] { return open_; });
    });
  }
  ~StalledPage() {
    // Blocked emitters must be let go before the mutex and condition variable are destroyed.
    open();
    bus_.unsubscribe(sub_);
  }
  bool waitStalled() {
    std::unique_lock<std::mutex> lock(mu_);
    // The count is not lowered again, so this tells that an event has been held at some time, not
    // that one is held now.
    return cv_.wait_for(lock, std::chrono::seconds(15), [this] { return waiting_ > 0; });
  }
  // Opening is final: held events go on and later ones pass straight through.
  void open() {
    std::lock_guard<std::mutex> lock(mu_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  bridge::EventBus& bus_;
  int sub_ = 0;
  std::mutex mu_;
  std::condition_variable cv_;
  int waiting_ = 0;
  bool open_ = false;
};

// A page that falls behind holds back its terminals' output, not the
// connection: commands on the same host go on, and no output is lost.
TEST_F(RegistryTest, AStalledPageHoldsTheTerminalNotTheConnection) {
  std::string id = connectTrusted();
  StalledPage page(events);
  EventLog log(events);
  auto t = app->openTerminal(id, 80, 24);
  ASSERT_TRUE(t.ok()) << t.error();
  // Far more output than the terminal may keep waiting, and than the
  // channel's window takes.
  constexpr int kLines = 400000;
  // The echo of this line shows "END-$((1+1))", so "END-2" appears only once the shell has run the
  // whole command.
  ASSERT_TRUE(app->terminalInput(t.value(), "seq 1 " + std::to_string(kLines) + "; echo END-$((1+1))\n").ok());
  ASSERT_TRUE(page.waitStalled());

  // Runs on its own thread so that a blocked connection shows up as a timeout here instead of
  // hanging the test.
  auto other = std::async(std::launch::async, [&] { return app->sftpRunCmd(id, "echo alive"); });
  bool answered = other.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  // The page opens before the assertion on purpose. A failed assertion leaves the function, and
  // the destructor of a future from std::async waits for its task, which could still be held by
  // the closed page.
  page.open();
  ASSERT_TRUE(answered) << "a command on the same host waited for the page";
  auto r = other.get();
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value(), "alive\n");

  const std::string ev = "terminal:data:" + t.value();
  ASSERT_TRUE(log.waitFor(ev, "END-2"));
  std::string lines;
  // The terminal turns each "\n" into "\r\n". The 400000 numbers have 2288895 digits, so with the
  // line ends the expected text is 3088895 bytes; searching for it as one piece catches a lost,
  // doubled or swapped chunk.
  for (int i = 1; i <= kLines; ++i) lines += std::to_string(i) + "\r\n";
  EXPECT_TRUE(log.waitFor(ev, lines + "END-2")) << "output lost or out of order";
}

TEST_F(RegistryTest, DisconnectClosesTerminals) {
  std::string id = connectTrusted();
  auto a = app->openTerminal(id, 80, 24).value();
  auto b = app->openTerminal(id, 80, 24).value();
  EXPECT_NE(a, b);
  app->disconnect(id);
  // Both terminals must be gone when disconnect returns; there is no wait here for a reader to
  // notice.
  EXPECT_FALSE(app->terminalInput(a, "x").ok());
  EXPECT_FALSE(app->terminalInput(b, "x").ok());
  auto r = app->openTerminal(id, 80, 24);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "not connected to host " + id);
}

// A page that starts over (after its web process crashed) can reach none of
// the terminals of the one before: they are closed, the connections stay.
TEST_F(RegistryTest, ClosingAllTerminalsKeepsTheConnections) {
  std::string id = connectTrusted();
  // The built-in local host is first in the list, even after other hosts were saved.
  std::string local = app->hosts().list().value()[0].id;
  ASSERT_TRUE(app->connect(local).ok());
  auto remote = app->openTerminal(id, 80, 24).value();
  auto shell = app->openTerminal(local, 80, 24).value();
  app->closeAllTerminals();
  // Remote and local terminals go the same way, with the same error as for an id that never
  // existed.
  EXPECT_EQ(app->terminalInput(remote, "x").error(), "terminal " + remote + " not found");
  EXPECT_EQ(app->terminalInput(shell, "x").error(), "terminal " + shell + " not found");
  EXPECT_TRUE(app->isConnected(id));
  auto again = app->openTerminal(id, 80, 24);
  EXPECT_TRUE(again.ok()) << again.error();
}

// The processes this test process has started, from every thread's list.
std::set<int> childProcesses() {
  std::set<int> out;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    // Linux lists a child under the thread that started it, so a shell started by a worker thread
    // would be missed by looking at the main thread alone.
    std::ifstream in(task.path() / "children");
    for (int pid; in >> pid;) out.insert(pid);
  }
  return out;
}

// True once pid has ended (gone, or a zombie not yet reaped).
bool ended(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return true;
  // The line reads like "1234 (sh) Z 1 …". The name may itself hold blanks or brackets, so the
  // last ")" is the one to look for, and the state letter stands two characters after it.
  auto close = line.rfind(')');
  return close == std::string::npos || line.substr(close + 2, 1) == "Z";
}

// Closing a local terminal whose reader waits on a slow page keeps no lock that
// other calls need while it waits.
TEST_F(RegistryTest, ClosingALocalTerminalStuckOnASlowPageBlocksNoOtherCall) {
  std::string local = app->hosts().list().value()[0].id;
  ASSERT_TRUE(app->connect(local).ok());
  EventLog log(events);
  auto other = app->openTerminal(local, 80, 24);
  ASSERT_TRUE(other.ok()) << other.error();
  ASSERT_TRUE(app->terminalInput(other.value(), "echo RE''ADY\n").ok());
  // This terminal has to be running before the stalled page subscribes, because from then on
  // output is held.
  ASSERT_TRUE(log.waitFor("terminal:data:" + other.value(), "READY"));

  StalledPage page(events);
  std::set<int> before = childProcesses();
  auto stuck = app->openTerminal(local, 80, 24);
  ASSERT_TRUE(stuck.ok()) << stuck.error();
  std::set<int> after = childProcesses();
  std::vector<int> started;
  for (int pid : after) {
    if (!before.count(pid)) started.push_back(pid);
  }
  // The difference between the two lists is the shell of the new terminal. Exactly one is needed,
  // as its end is watched below.
  ASSERT_EQ(started.size(), 1u);
  ASSERT_TRUE(app->terminalInput(stuck.value(), "echo stuck\n").ok());
  ASSERT_TRUE(page.waitStalled());

  // Closing waits for the reader, which is stuck in the page's handler, so the call needs its own
  // thread.
  auto closing = std::async(std::launch::async, [&] { app->closeTerminal(stuck.value()); });
  // The close kills the shell before it waits for the reader.
  for (int i = 0; i < 2000 && !ended(started[0]); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The loop polls for up to 10 seconds (2000 times 5 ms). Once the shell has ended, the close has
  // reached the stage where it waits for the reader, which is the moment to try another call.
  ASSERT_TRUE(ended(started[0]));
  auto probe = std::async(std::launch::async, [&] { return app->terminalResize(other.value(), 100, 30); });
  bool answered = probe.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  // The page has to open before closing.get(), which would otherwise wait for good. The answer of
  // the probe was taken before that, so it still tells whether the close held it up.
  page.open();
  closing.get();
  ASSERT_TRUE(answered) << "a call on another terminal waited for the close";
  EXPECT_TRUE(probe.get().ok());
  EXPECT_EQ(app->terminalInput(stuck.value(), "x").error(), "terminal " + stuck.value() + " not found");
  app->closeTerminal(other.value());
}

TEST_F(RegistryTest, LocalHostConnectsWithoutNetworkAndOpensLocalShell) {
  EventLog log(events);
  std::string local = app->hosts().list().value()[0].id;
  ASSERT_TRUE(app->connect(local).ok());
  EXPECT_TRUE(app->isConnected(local));
  auto t = app->openTerminal(local, 80, 24);
  ASSERT_TRUE(t.ok()) << t.error();
  EXPECT_EQ(t.value(), local + "-term-1");
  ASSERT_TRUE(app->terminalInput(t.value(), "echo LO''CAL\n").ok());
  EXPECT_TRUE(log.waitFor("terminal:data:" + t.value(), "LOCAL"));
  // Disconnecting the local host leaves its shells running.
  app->disconnect(local);
  EXPECT_TRUE(app->terminalInput(t.value(), "echo ST''ILL\n").ok());
  EXPECT_TRUE(log.waitFor("terminal:data:" + t.value(), "STILL"));
  app->closeTerminal(t.value());
}

}  // namespace
}  // namespace kelvor::app

namespace kelvor::app {
namespace {

class RemoteCommandsTest : public RegistryTest {
 protected:
  // The base SetUp creates the App, so it has to run before the methods are bound and the host is
  // connected. Every test of this suite starts with a trusted, open connection.
  void SetUp() override {
    RegistryTest::SetUp();
    app->bindMethods(bridge);
    hostId = connectTrusted();
  }
  Result<bridge::json> call(const std::string& m, bridge::json args) { return bridge.call(m, args); }
  // The member has the name of the namespace. Lookup before "::" skips variables, so bridge::json
  // still means the namespace.
  bridge::Bridge bridge;
  std::string hostId;
};

TEST_F(RemoteCommandsTest, TmuxSessionsWithAwkwardNames) {
  auto avail = call("TmuxAvailable", {hostId});
  ASSERT_TRUE(avail.ok()) << avail.error();
  ASSERT_EQ(avail.value(), true);
  // tmux prints "$" escaped in its listings, so the name keeps to quotes, blanks and ";".
  const std::string name = "it's a test; x";
  (void)call("TmuxKillSession", {hostId, name});
  // Sessions live on in the tmux server after a test, so the kill above clears one left by an
  // earlier run; having none to kill is fine.
  ASSERT_TRUE(call("TmuxNewSession", {hostId, name}).ok());
  auto list = call("TmuxListSessions", {hostId});
  ASSERT_TRUE(list.ok()) << list.error();
  bool found = false;
  for (auto& s : list.value()) found |= s["name"] == name;
  EXPECT_TRUE(found) << list.value().dump();
  auto win = call("TmuxGetActiveWindow", {hostId, name});
  ASSERT_TRUE(win.ok());
  EXPECT_EQ(win.value()["session"], name);
  ASSERT_TRUE(call("TmuxRenameSession", {hostId, name, "renamed"}).ok());
  ASSERT_TRUE(call("TmuxKillSession", {hostId, "renamed"}).ok());
  // The second kill fails on the server. The message gives how the command ended, then a dash,
  // then what it printed.
  auto gone = call("TmuxKillSession", {hostId, "renamed"});
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error().rfind("command failed: ", 0), 0u) << gone.error();
  EXPECT_NE(gone.error().find(" — "), std::string::npos);
  (void)call("TmuxKillSession", {hostId, "main"});
}

// Names tmux would read as formats or targets are refused before anything runs,
// and sessions are targeted exactly.
TEST_F(RemoteCommandsTest, TmuxNamesThatTmuxWouldInterpretAreRefused) {
  const std::string marker = "/tmp/kelvor-tmux-marker-" + std::to_string(::getpid());
  (void)app->sftpRunCmd(hostId, "rm -f " + ssh::shellQuote(marker));
  // In tmux "#(…)" runs a command and "#{…}" expands a value, ":" and "." part session, window and
  // pane, and "$" and "@" start ids. The first name would create the marker file if it were ever
  // expanded.
  const std::vector<std::string> names = {"x#(touch " + marker + ")", "#{session_name}", "a:b", "a.b", "$x",
                                          "a b;$c", "back\\slash", "@1", "bell\a", "line\nfeed"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    for (const char* method : {"TmuxNewSession", "TmuxKillSession", "TmuxGetActiveWindow", "TmuxSplitWindow"}) {
      SCOPED_TRACE(method);
      auto r = call(method, {hostId, name});
      bool existingOnly = std::string(method) != "TmuxNewSession";
      // Some names are barred when a session is created but not when one is looked up, so these
      // pairs are left out rather than expected to fail.
      if (existingOnly && (name == "$x" || name == "a b;$c" || name == "back\\slash")) continue;
      // A split target may name a window or pane: "a:b" is session "a", window "b".
      if (std::string(method) == "TmuxSplitWindow" && (name == "a:b" || name == "a.b")) continue;
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().rfind("tmux session name \"", 0), 0u) << r.error();
    }
    auto rename = call("TmuxRenameSession", {hostId, "any", name});
    ASSERT_FALSE(rename.ok());
    EXPECT_EQ(rename.error().rfind("tmux session name \"", 0), 0u) << rename.error();
    auto attach = call("TmuxAttachSession", {hostId, name, 80, 24});
    ASSERT_FALSE(attach.ok());
    EXPECT_EQ(attach.error().rfind("tmux session name \"", 0), 0u) << attach.error();
  }
  auto list = call("TmuxListSessions", {hostId});
  ASSERT_TRUE(list.ok());
  // Without sessions the value may be something other than an array, in which case an empty one is
  // walked instead.
  for (auto& s : list.value().is_array() ? list.value() : bridge::json::array()) {
    EXPECT_EQ(s["name"].get<std::string>().find_first_of("#:.$@\\"), std::string::npos) << s.dump();
  }
  // test -e ends with a nonzero status when the file is missing, so a failed call is the wanted
  // outcome.
  auto markerFound = app->sftpRunCmd(hostId, "test -e " + ssh::shellQuote(marker));
  EXPECT_FALSE(markerFound.ok()) << "a session name ran a command";

  // "ab" is not reached through "a", and "ab" does not reach "abc".
  for (const char* n : {"ab", "abc"}) {
    (void)call("TmuxKillSession", {hostId, n});
    ASSERT_TRUE(call("TmuxNewSession", {hostId, n}).ok());
  }
  // tmux itself accepts the beginning of a name as a target, so a plain "a" could end "ab" or
  // "abc". The lookup of the active window shows the same rule, with an empty session name instead
  // of an error.
  auto partial = call("TmuxKillSession", {hostId, "a"});
  ASSERT_FALSE(partial.ok());
  EXPECT_NE(partial.error().find("can't find session"), std::string::npos) << partial.error();
  auto win = call("TmuxGetActiveWindow", {hostId, "ab"});
  ASSERT_TRUE(win.ok()) << win.error();
  EXPECT_EQ(win.value()["session"], "ab");
  EXPECT_EQ(call("TmuxGetActiveWindow", {hostId, "a"}).value()["session"], "");
  ASSERT_TRUE(call("TmuxKillSession", {hostId, "ab"}).ok());
  auto rest = call("TmuxListSessions", {hostId});
  bool abc = false, ab = false;
  for (auto& s : rest.value().is_array() ? rest.value() : bridge::json::array()) {
    abc |= s["name"] == "abc";
    ab |= s["name"] == "ab";
  }
  // Killing "ab" must leave "abc", whose name merely begins the same way.
  EXPECT_TRUE(abc);
  EXPECT_FALSE(ab);
  ASSERT_TRUE(call("TmuxKillSession", {hostId, "abc"}).ok());
}

TEST_F(RemoteCommandsTest, TmuxAttachOpensTerminal) {
  EventLog log(events);
  // No session of this name is made first, so attaching has to create it.
  auto id = call("TmuxAttachSession", {hostId, "attach-test", 80, 24});
  ASSERT_TRUE(id.ok()) << id.error();
  EXPECT_NE(id.value().get<std::string>().find("-term-"), std::string::npos);
  std::string t = id.value();
  ASSERT_TRUE(app->terminalInput(t, "echo IN''TMUX\r").ok());
  EXPECT_TRUE(log.waitFor("terminal:data:" + t, "INTMUX"));
  app->closeTerminal(t);
  // Closing the terminal detaches from tmux but leaves the session, so there is still one to kill.
  ASSERT_TRUE(call("TmuxKillSession", {hostId, "attach-test"}).ok());
}

TEST_F(RemoteCommandsTest, ArchivesWithAwkwardPaths) {
  // Blanks, "$x" and single quotes in the folder, and a ";" in the file name, would each break a
  // command put together without quoting.
  const std::string dir = "/tmp/kelvor arch $x 'q'";
  auto mk = app->sftpRunCmd(hostId, "rm -rf " + ssh::shellQuote(dir) + " && mkdir -p " + ssh::shellQuote(dir + "/src") +
                                        " && echo hello > " + ssh::shellQuote(dir + "/src/a;b.txt"));
  ASSERT_TRUE(mk.ok()) << mk.error();
  ASSERT_TRUE(call("SFTPZip", {hostId, dir + "/src", dir + "/out.zip"}).ok());
  ASSERT_TRUE(call("SFTPUnzip", {hostId, dir + "/out.zip", dir + "/unz", true}).ok());
  // zip stores the path without its leading slash, so unpacking into "unz" repeats the whole path
  // below it: "…/unz/tmp/kelvor arch $x 'q'/src/a;b.txt".
  auto cat = app->sftpRunCmd(hostId, "cat " + ssh::shellQuote(dir + "/unz" + dir + "/src/a;b.txt"));
  ASSERT_TRUE(cat.ok()) << cat.error();
  EXPECT_EQ(cat.value(), "hello\n");
  ASSERT_TRUE(call("SFTPGzip", {hostId, dir + "/src/a;b.txt"}).ok());
  ASSERT_TRUE(call("SFTPGunzip", {hostId, dir + "/src/a;b.txt.gz", true}).ok());
  // The unpacking call passed true, and the .gz must still be there beside the unpacked file.
  EXPECT_TRUE(app->sftpRunCmd(hostId, "test -f " + ssh::shellQuote(dir + "/src/a;b.txt.gz")).ok());
  auto untar = call("SFTPUntar", {hostId, dir + "/missing.tgz", "", false});
  ASSERT_FALSE(untar.ok());
  // GNU tar ends with status 2 on a fatal error such as a missing archive.
  EXPECT_EQ(untar.error().rfind("command failed: Process exited with status 2 — ", 0), 0u) << untar.error();
  (void)app->sftpRunCmd(hostId, "rm -rf " + ssh::shellQuote(dir));
}

TEST_F(RemoteCommandsTest, LocalHostAndUnknownHostFailCleanly) {
  std::string local = app->hosts().list().value()[0].id;
  ASSERT_TRUE(app->connect(local).ok());
  auto r = call("TmuxAvailable", {local});
  ASSERT_FALSE(r.ok());
  // Being connected is not enough: the local host has no SSH session, and it says so with another
  // text than an unknown host does.
  EXPECT_EQ(r.error(), "the local connection has no SSH session");
  auto n = call("SFTPGzip", {"nope", "/x"});
  ASSERT_FALSE(n.ok());
  EXPECT_EQ(n.error(), "not connected to host nope");
}

}  // namespace
}  // namespace kelvor::app

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvor::app {
namespace {

// A free loopback port (bound, read, released).
int freePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port field is still zero, so the kernel picks a free port and getsockname reads which one.
  // The socket never listens, so the number can be bound again after the close.
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// True when something accepts connections on 127.0.0.1:port.
bool listening(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // This is a real connection, closed again at once; through a forward it reaches the listener
  // like any other client.
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

TEST_F(RemoteCommandsTest, FilesThroughOneSftpSession) {
  const std::string dir = "/tmp/kelvor sftp 'q' $x";
  ASSERT_TRUE(app->sftpRunCmd(hostId, "rm -rf " + ssh::shellQuote(dir)).ok());
  ASSERT_TRUE(call("SFTPMkDir", {hostId, dir + "/a/b"}).ok());
  ASSERT_TRUE(call("SFTPWriteFile", {hostId, dir + "/a/note.txt", "héllo\n"}).ok());
  auto text = call("SFTPReadFile", {hostId, dir + "/a/note.txt"});
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(text.value(), "héllo\n");
  auto list = call("SFTPListDir", {hostId, dir + "/a"});
  ASSERT_TRUE(list.ok()) << list.error();
  // The two entries are the file just written and the folder "b".
  EXPECT_EQ(list.value().size(), 2u);
  // The mode is an octal literal, so the number that travels is 384.
  ASSERT_TRUE(call("SFTPChmod", {hostId, dir + "/a/note.txt", 0600, false, "all"}).ok());
  // -1 stands for leaving an id as it is. With both left there is nothing to change, and the call
  // is refused.
  auto chown = call("SFTPChown", {hostId, dir + "/a/note.txt", -1, -1, false, "all"});
  ASSERT_FALSE(chown.ok());
  EXPECT_EQ(chown.error(), "must specify at least UID or GID");

  // A download reports progress under its transfer id.
  std::vector<int64_t> progress;
  events.subscribe([&](const std::string& name, const bridge::json& args) {
    if (name == "transfer:progress:t1") progress.push_back(args[0]["transferred"].get<int64_t>());
  });
  ASSERT_TRUE(app->sftpRunCmd(hostId, "head -c 100000 /dev/zero > " + ssh::shellQuote(dir + "/big")).ok());
  const std::string local = env.homeDir() + "/down/big";
  ASSERT_TRUE(call("SFTPDownload", {hostId, dir + "/big", local, "t1"}).ok());
  // Progress comes in steps of 32768 bytes: three full ones reach 98304, and the remaining 1696
  // bytes bring the last report to the full 100000.
  EXPECT_EQ(progress, (std::vector<int64_t>{32768, 65536, 98304, 100000}));

  app->disconnect(hostId);
  auto after = call("SFTPListDir", {hostId, dir});
  ASSERT_FALSE(after.ok());
  // The SFTP session used above must not outlive the connection, so the same call now fails before
  // reaching a server.
  EXPECT_EQ(after.error(), "not connected to host " + hostId);
  std::string local0 = app->hosts().list().value()[0].id;
  ASSERT_TRUE(app->connect(local0).ok());
  EXPECT_EQ(call("SFTPListDir", {local0, "/"}).error(), "the local connection has no SSH session");
}

// A download cancelled by its transfer id ends with "transfer cancelled" and
// leaves nothing under the target's name; unknown and finished ids are no error.
TEST_F(RemoteCommandsTest, CancelTransferStopsADownload) {
  const std::string remote = "/tmp/kelvor-cancel-" + std::to_string(::getpid());
  ASSERT_TRUE(app->sftpRunCmd(hostId, "head -c 67108864 /dev/urandom > " + remote).ok());
  std::promise<void> started;
  bool first = true;
  std::promise<void> resume;
  std::shared_future<void> resumed = resume.get_future().share();
  int sub = events.subscribe([&](const std::string& name, const bridge::json&) {
    // Only the first report of this transfer is held. Without the flag the next one would call
    // set_value again, which throws on a promise already set.
    if (name != "transfer:progress:c1" || !first) return;
    first = false;
    started.set_value();
    resumed.wait();
  });
  const std::string local = env.homeDir() + "/cancelled";
  auto run = std::async(std::launch::async, [&] { return call("SFTPDownload", {hostId, remote, local, "c1"}); });
  ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  // The download is halted inside its first progress report at this point, so the cancel lands in
  // the middle of the 64 MiB. Letting it go on before the cancel would make the outcome a matter
  // of timing.
  ASSERT_TRUE(call("SFTPCancelTransfer", {"c1"}).ok());
  resume.set_value();
  auto r = run.get();
  events.unsubscribe(sub);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "transfer cancelled");
  EXPECT_FALSE(std::filesystem::exists(local));
  // A partly written file under a temporary name would count as left behind too, so the folder is
  // searched as well as the target.
  for (const auto& e : std::filesystem::directory_iterator(env.homeDir())) {
    EXPECT_EQ(e.path().filename().string().find(".kelvorssh-"), std::string::npos) << e.path();
  }
  auto again = call("SFTPCancelTransfer", {"c1"});
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_TRUE(again.value().is_null());
  EXPECT_TRUE(call("SFTPCancelTransfer", {"never-started"}).ok());
  (void)app->sftpRunCmd(hostId, "rm -f " + remote);
}

// Paths go to the server's SFTP subsystem and to shell commands; a NUL would
// end them early there (and ends OpenSSH's SFTP server), so it is refused here.
TEST_F(RemoteCommandsTest, PathsWithANulAreRefusedBeforeReachingTheServer) {
  // Six characters, the NUL and four more make 11. The length is given because the string would
  // otherwise end at the NUL.
  const std::string nul("/tmp/x\0.bak", 11);
  for (const auto& [method, args] : std::vector<std::pair<std::string, bridge::json>>{
           {"SFTPDelete", {hostId, nul}},
           {"SFTPListDir", {hostId, nul}},
           {"SFTPRename", {hostId, "/tmp/a", nul}},
           {"SFTPGzip", {hostId, nul}},
           {"TmuxNewSession", {hostId, nul}},
           {"LocalListDir", {nul}}}) {
    auto r = call(method, args);
    ASSERT_FALSE(r.ok()) << method;
    EXPECT_NE(r.error().find(": contains a NUL character"), std::string::npos) << r.error();
  }
  // The connection and its SFTP session still work, so none of the refused calls did harm on the
  // server.
  EXPECT_TRUE(call("SFTPListDir", {hostId, "/tmp"}).ok());
}

using namespace std::chrono_literals;

// How a command ended is told as the server told it: by a signal, or not at
// all because the connection went away while it ran.
TEST_F(RemoteCommandsTest, CommandsEndedBySignalOrLostConnectionSaySo) {
  auto killed = app->sftpRunCmd(hostId, "echo partial; kill -KILL $$");
  ASSERT_FALSE(killed.ok());
  // The shell kills itself, which is signal 9, and 128 + 9 gives the status 137. What it printed
  // before stays in the message after the dash.
  EXPECT_EQ(killed.error(), "command failed: Process exited with status 137 from signal KILL — partial\n");

  const std::string marker = "/tmp/kelvor-running-" + std::to_string(::getpid());
  auto running = std::async(std::launch::async, [&] {
    return app->sftpRunCmd(hostId, "touch " + ssh::shellQuote(marker) + "; exec sleep 30");
  });
  // The server runs the command on this machine: its file shows it started.
  for (int i = 0; i < 1000 && ::access(marker.c_str(), F_OK) != 0; ++i) std::this_thread::sleep_for(10ms);
  // The file proves that the command is running, so the disconnect below hits it midway and not
  // before its start. The wait lasts up to 10 seconds.
  ASSERT_EQ(::access(marker.c_str(), F_OK), 0);
  app->disconnect(hostId);
  auto lost = running.get();
  ASSERT_FALSE(lost.ok());
  // The command printed nothing, so the text ends right after the dash.
  EXPECT_EQ(lost.error(), "command failed: ssh connection lost — ");
  ::unlink(marker.c_str());
}

// A channel that cannot be opened says so once, for tmux and archive commands alike.
TEST_F(RemoteCommandsTest, AChannelThatCannotOpenSaysTheContextOnce) {
  // The server takes so many sessions on one connection (MaxSessions), then refuses
  // the next one; the connection itself stays up.
  std::vector<std::string> open;
  for (int i = 0; i < 150; i++) {
    auto t = app->openTerminal(hostId, 80, 24);
    if (!t.ok()) break;
    open.push_back(t.value());
  }
  // The loop is capped at 150, so a server without a limit fails here instead of opening terminals
  // without end.
  ASSERT_LT(open.size(), 150u) << "the server never refused a session";
  for (const char* method : {"TmuxNewSession", "SFTPGzip"}) {
    SCOPED_TRACE(method);
    auto r = call(method, {hostId, "x"});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("could not open SSH session: ", 0), 0u) << r.error();
    // In the prefix "SSH session" starts at character 15, so a search from 20 misses it and finds
    // only a repetition.
    EXPECT_EQ(r.error().find("SSH session", 20), std::string::npos) << r.error();
  }
  EXPECT_TRUE(app->isConnected(hostId));
  for (const std::string& t : open) app->closeTerminal(t);
}

// An archive path typed as "-T" is a file name, not an option of the tool.
TEST_F(RemoteCommandsTest, ArchivePathsStartingWithADashAreFiles) {
  const std::string dir = "/tmp/kelvor-dash";
  ASSERT_TRUE(app->sftpRunCmd(hostId, "rm -rf " + dir + " && mkdir -p " + dir + " && echo x > " + dir + "/f").ok());
  // zip runs in the login folder; the relative name lands there.
  ASSERT_TRUE(call("SFTPZip", {hostId, dir + "/f", "-kelvor-dash.zip"}).ok());
  // The "./" keeps test and rm from reading the leading dash as options of their own.
  EXPECT_TRUE(app->sftpRunCmd(hostId, "test -f ./-kelvor-dash.zip && rm -f ./-kelvor-dash.zip").ok());
  (void)app->sftpRunCmd(hostId, "rm -rf " + dir);
}

// When the server's SFTP subsystem ends (sftp-server exits on some bad
// requests), the next calls get a fresh subsystem instead of the dead one's error.
TEST_F(RemoteCommandsTest, ADeadSftpSubsystemIsOpenedAgain) {
  // Opens the subsystem, so that there is a process to kill and a cached session to go stale.
  ASSERT_TRUE(call("SFTPListDir", {hostId, "/tmp"}).ok());
  // The subsystem runs in a sibling of this command's shell under the same
  // sshd session process; nothing else runs there in this test.
  auto kill = app->sftpRunCmd(hostId, "for p in $(pgrep -P $PPID); do [ \"$p\" = $$ ] || kill -9 \"$p\"; done");
  ASSERT_TRUE(kill.ok()) << kill.error();
  int failures = 0;
  Result<bridge::json> r = Error{"not tried"};
  // The assignment sits in the condition, so the loop ends at the first call that succeeds. One
  // failure is allowed, for the call that finds the old subsystem dead; a second would mean it was
  // not replaced.
  for (int i = 0; i < 3 && !(r = call("SFTPListDir", {hostId, "/tmp"})).ok(); i++) failures++;
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_LE(failures, 1);
}

TEST_F(RemoteCommandsTest, ForwardsShareTheCounterAndEndWithTheConnection) {
  auto term = app->openTerminal(hostId, 80, 24);
  ASSERT_TRUE(term.ok());
  const int port = freePort();
  bridge::json cfg = {{"host_id", hostId}, {"direction", "local"}, {"local_port", port},
                      {"remote_host", "127.0.0.1"}, {"remote_port", sshd->port()}};
  auto id = call("StartForward", {hostId, cfg});
  ASSERT_TRUE(id.ok()) << id.error();
  // The terminal took number 1 in this app; the forward continues the same counter.
  EXPECT_EQ(id.value(), hostId + "-fwd-" + std::to_string(std::stoi(term.value().substr(term.value().rfind('-') + 1)) + 1));
  EXPECT_TRUE(listening(port));
  // The first forward still holds the port, so the same settings cannot be bound twice.
  auto again = call("StartForward", {hostId, cfg});
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().rfind("local forward: bind 127.0.0.1:" + std::to_string(port) + ": ", 0), 0u);
  auto active = call("ListActiveForwards", {hostId});
  ASSERT_EQ(active.value().size(), 1u);
  EXPECT_FALSE(active.value()[0]["config"].contains("local_host"));
  auto unknown = call("StartForward", {hostId, {{"direction", "sideways"}}});
  EXPECT_EQ(unknown.error(), "unknown forward direction: sideways");
  ASSERT_TRUE(call("StopForward", {id.value()}).ok());
  // Stopping a forward that has already ended is no error.
  ASSERT_TRUE(call("StopForward", {id.value()}).ok());
  EXPECT_FALSE(listening(port));
  EXPECT_EQ(call("ListActiveForwards", {"never-connected"}).value(), nullptr);

  // A stored forward flagged auto_start starts on connect and stops on disconnect.
  const int autoPort = freePort();
  // The copy is stored under a port of its own, so the checks on the first port cannot be mistaken
  // for this one.
  bridge::json stored = cfg;
  stored["local_port"] = autoPort;
  stored["auto_start"] = true;
  ASSERT_TRUE(call("SaveForward", {stored}).ok());
  // Connecting an already connected host does nothing, so the connection has to end before a new
  // one can start the stored forward.
  app->disconnect(hostId);
  ASSERT_TRUE(app->connect(hostId).ok());
  // Auto-start runs once Connect has answered, on a task of its own.
  ASSERT_TRUE(eventually([&] { return call("ListActiveForwards", {hostId}).value().size() == 1u; }));
  EXPECT_TRUE(listening(autoPort));
  app->disconnect(hostId);
  // There is no wait here: the port must be closed by the time disconnect returns.
  EXPECT_FALSE(listening(autoPort));
}

TEST_F(RemoteCommandsTest, AutoStartFailuresReachThePageAsEvents) {
  // The port is taken, so the stored auto-start forward cannot bind.
  const int taken = kelvor::testing::listenLoopback();
  ASSERT_GE(taken, 0);
  const int port = kelvor::testing::portOf(taken);
  // A host of its own, connected for the first time once its definitions are stored.
  const std::string other = saveHost();
  bridge::json cfg = {{"host_id", other}, {"direction", "local"}, {"local_port", port},
                      {"remote_host", "db"}, {"remote_port", 5432}, {"auto_start", true}};
  ASSERT_TRUE(call("SaveForward", {cfg}).ok());
  // Both definitions want the same taken port, so both fail. They differ in the label, which
  // decides the title of the event.
  bridge::json labelled = cfg;
  labelled["label"] = "MySQL tunnel";
  labelled["local_port"] = port;
  labelled["remote_port"] = 3306;
  ASSERT_TRUE(call("SaveForward", {labelled}).ok());

  std::mutex mu;
  std::condition_variable cv;
  std::vector<bridge::json> got;
  // Subscribed before the connect, because auto-start runs on a task of its own and could report
  // before a later subscription.
  const int sub = events.subscribe([&](const std::string& name, const bridge::json& args) {
    if (name != "forward:error:" + other) return;
    std::lock_guard<std::mutex> lock(mu);
    got.push_back(args);
    cv.notify_all();
  });
  ASSERT_TRUE(app->connect(other).ok());
  {
    std::unique_lock<std::mutex> lock(mu);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return got.size() == 2; }));
  }
  events.unsubscribe(sub);
  std::set<std::string> titles;
  for (const auto& args : got) {
    ASSERT_EQ(args.size(), 1u);
    titles.insert(args[0]["title"].get<std::string>());
    EXPECT_EQ(args[0]["error"].get<std::string>().rfind("local forward: bind 127.0.0.1:" + std::to_string(port) + ": ", 0), 0u)
        << args[0].dump();
  }
  // With a label the title is that label; without one it is built from the port and the target, as
  // in "5000 → db:5432" for local port 5000. A set is used, so the order of the two reports does
  // not matter.
  EXPECT_EQ(titles, (std::set<std::string>{std::to_string(port) + " \u2192 db:5432", "MySQL tunnel"}));
  EXPECT_EQ(call("ListActiveForwards", {other}).value().size(), 0u);
  ::close(taken);
}

TEST_F(RemoteCommandsTest, ForwardStatsCountConnectionsAndBytesEachWay) {
  EXPECT_EQ(call("ForwardStats", {"never-connected"}).value(), nullptr);
  const int port = freePort();
  bridge::json cfg = {{"host_id", hostId}, {"direction", "local"}, {"local_port", port},
                      {"remote_host", "127.0.0.1"}, {"remote_port", sshd->port()}};
  auto id = call("StartForward", {hostId, cfg});
  ASSERT_TRUE(id.ok()) << id.error();
  // Fetches new figures on each call. With no entry it hands back an empty object, so a comparison
  // on a field fails instead of reading past the end.
  auto stats = [&] {
    auto all = call("ForwardStats", {hostId}).value();
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? bridge::json::object() : all[0];
  };
  auto first = stats();
  EXPECT_EQ(first["fwd_id"], id.value());
  EXPECT_EQ(first["connections"], 0);
  EXPECT_EQ(first["bytes_out"], 0);
  EXPECT_EQ(first["bytes_in"], 0);

  // Through the forward to the server's own sshd: it greets first.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = kelvor::testing::loopback(port);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  char banner[256];
  // An SSH server sends its version line unasked, so bytes flow in before any go out. The count n
  // is a lower bound for bytes_in, since more may follow what this one read took.
  ssize_t n = recv(fd, banner, sizeof banner, 0);
  ASSERT_GT(n, 4);
  EXPECT_EQ(std::string(banner, 4), "SSH-");
  // A valid version line of 17 bytes, so the server carries on with the connection. It is all that
  // this side sends, which makes bytes_out exact.
  const std::string hello = "SSH-2.0-counter\r\n";
  ASSERT_EQ(send(fd, hello.data(), hello.size(), 0), static_cast<ssize_t>(hello.size()));
  ASSERT_TRUE(eventually([&] {
    auto s = stats();
    return s["connections"] == 1 && s["bytes_out"] == hello.size() && s["bytes_in"].get<std::uint64_t>() >= static_cast<std::uint64_t>(n);
  })) << stats().dump();
  close(fd);
  // The connection figure tells how many are open now and falls back to 0, while the byte counts
  // stay.
  ASSERT_TRUE(eventually([&] { return stats()["connections"] == 0; })) << stats().dump();
  EXPECT_EQ(stats()["bytes_out"], hello.size());
  ASSERT_TRUE(call("StopForward", {id.value()}).ok());
  EXPECT_EQ(call("ForwardStats", {hostId}).value().size(), 0u);
}

}  // namespace
}  // namespace kelvor::app
