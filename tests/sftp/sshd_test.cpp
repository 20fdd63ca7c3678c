// Transfers over a real sshd: cancel, a server that dies mid-transfer, and
// the chown command line, all against the files the server really wrote.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <sstream>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "bench/delay_line.h"
#include "fixture/fixture_dial.h"
#include "fixture/sshd_fixture.h"
#include "sftp/cancel.h"
#include "sftp/session.h"
#include "sftp/ssh_transport.h"
#include "ssh/shell_quote.h"
#include "support/temp_dir.h"

namespace kelvor::sftp {
namespace {

namespace fs = std::filesystem;
using kelvor::testing::SshdFixture;

std::string randomBytes(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  std::mt19937 rng(seed);
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

void writeLocal(const std::string& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << data;
  ASSERT_TRUE(f.good()) << path;
}

std::string readLocal(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Names in the folder that are a transfer's partial files.
std::vector<std::string> partialFiles(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.find(".kelvorssh-") != std::string::npos) out.push_back(name);
  }
  return out;
}

class SshdTransferTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto f = SshdFixture::start();
    ASSERT_TRUE(f.ok()) << f.error();
    server_ = std::move(f).value().release();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override { connect(0); }

  // Dials the server straight, or through `line` when it is not 0.
  void connect(int linePort) {
    ASSERT_NE(server_, nullptr);
    if (!server_->running()) {
      ASSERT_TRUE(server_->restart().ok());
    }
    // The server's user writes here; this process (root) checks the result.
    ::chmod(dir_.path().c_str(), 0777);
    auto cfg = kelvor::testing::fixtureDialConfig(*server_, "key");
    if (linePort != 0) cfg.port = linePort;
    auto c = ssh::dial(cfg, kelvor::testing::fixtureHostKeyCheck(*server_));
    ASSERT_TRUE(c.ok()) << c.error();
    conn_ = std::shared_ptr<ssh::Connection>(std::move(c).value());
    auto s = openSession(conn_);
    ASSERT_TRUE(s.ok()) << s.error();
    session_ = std::move(s).value();
  }
  void TearDown() override {
    session_.reset();
    if (conn_) conn_->close();
  }

  // A file of `mib` MiB of random bytes, readable by the server's user.
  std::string bigFile(const std::string& name, int mib, bool distinct = false) {
    const std::string path = dir_.sub(name);
    std::ofstream f(path, std::ios::binary);
    const std::string block = randomBytes(1 << 20, 7);
    for (int i = 0; i < mib; i++) f << (distinct ? randomBytes(1 << 20, 100 + i) : block);
    ::chmod(path.c_str(), 0644);
    return path;
  }

  static inline SshdFixture* server_ = nullptr;
  kelvor::testing::TempDir dir_;
  std::shared_ptr<ssh::Connection> conn_;
  std::unique_ptr<SFTPSession> session_;
};

// Cancelled from another thread while data flows: the call ends with the
// cancel's text, the old target is untouched and nothing partial is left,
// on either side.
TEST_F(SshdTransferTest, CancelLeavesTheTargetAsItWas) {
  const std::string source = bigFile("source", 64);
  for (bool upload : {false, true}) {
    const std::string target = dir_.sub(upload ? "up-target" : "down-target");
    writeLocal(target, "old content");
    ::chmod(target.c_str(), 0666);
    CancelToken token;
    std::promise<void> started, cancelled;
    std::shared_future<void> resume = cancelled.get_future().share();
    bool first = true;
    auto progress = [&](int64_t, int64_t) {
      if (!first) return;
      first = false;
      started.set_value();
      resume.wait();  // the cancel lands while this transfer is mid-way
    };
    auto run = std::async(std::launch::async, [&] {
      return upload ? session_->Upload(source, target, progress, &token)
                    : session_->Download(source, target, progress, &token);
    });
    ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    token.cancel();
    cancelled.set_value();
    ASSERT_EQ(run.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    Status st = run.get();
    ASSERT_FALSE(st.ok()) << (upload ? "upload" : "download");
    EXPECT_EQ(st.error(), kCancelledText);
    EXPECT_EQ(readLocal(target), "old content") << (upload ? "upload" : "download");
    EXPECT_EQ(partialFiles(dir_.path()), std::vector<std::string>{}) << (upload ? "upload" : "download");
  }
  // The session goes on.
  EXPECT_TRUE(session_->ListDir(dir_.path()).ok());
}

// A completed transfer replaces the target, keeping its permissions, and
// writes through a link to the file it points to.
TEST_F(SshdTransferTest, CompletedTransfersReplaceTheTarget) {
  const std::string content = randomBytes(3 << 20, 3);
  writeLocal(dir_.sub("in"), content);
  ::chmod(dir_.sub("in").c_str(), 0644);
  for (bool upload : {false, true}) {
    const std::string real = dir_.sub(upload ? "real-up" : "real-down");
    const std::string link = dir_.sub(upload ? "link-up" : "link-down");
    writeLocal(real, "old");
    ::chmod(real.c_str(), 0755);
    fs::create_symlink(real, link);
    Status st = upload ? session_->Upload(dir_.sub("in"), link, nullptr) : session_->Download(dir_.sub("in"), link, nullptr);
    ASSERT_TRUE(st.ok()) << st.error();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readLocal(real), content);
    struct stat sb {};
    ASSERT_EQ(::stat(real.c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 0777, 0755u) << (upload ? "upload" : "download");
  }
  EXPECT_EQ(partialFiles(dir_.path()), std::vector<std::string>{});
}

// The server dies while a download runs: the call fails, the old target
// keeps its content, a missing one stays missing, and no partial file stays.
TEST_F(SshdTransferTest, ServerDyingMidDownloadLeavesTheTargetAlone) {
  const std::string source = bigFile("source", 64);
  for (bool existed : {true, false}) {
    if (!server_->running()) {
      ASSERT_TRUE(server_->restart().ok());
    }
    TearDown();
    SetUp();
    const std::string target = dir_.sub(existed ? "kept" : "absent");
    if (existed) writeLocal(target, "old content");
    bool first = true;
    Status st = session_->Download(source, target, [&](int64_t, int64_t) {
      if (first) server_->kill();
      first = false;
    });
    ASSERT_FALSE(st.ok());
    if (existed) {
      EXPECT_EQ(readLocal(target), "old content");
    } else {
      EXPECT_FALSE(fs::exists(target));
    }
    EXPECT_EQ(partialFiles(dir_.path()), std::vector<std::string>{});
  }
}

// The editor's save replaces the file in one step too.
TEST_F(SshdTransferTest, WriteFileReplacesThroughAPartialFile) {
  const std::string path = dir_.sub("note.txt");
  ASSERT_TRUE(session_->WriteFile(path, "first\n").ok());
  ASSERT_TRUE(session_->WriteFile(path, "second\n").ok());
  EXPECT_EQ(readLocal(path), "second\n");
  EXPECT_EQ(partialFiles(dir_.path()), std::vector<std::string>{});
}

// A relative path starting with "-" is a file to chown, not an option: run
// as the server's user (sudo left out), changing the group to its own one.
TEST_F(SshdTransferTest, ChownTakesADashPathAsAFile) {
  auto gid = conn_->run("id -g");
  ASSERT_TRUE(gid.ok());
  const int64_t g = std::stoll(gid.value().output);
  const std::string name = "-kelvor-chown-" + std::to_string(::getpid());
  ASSERT_EQ(conn_->run("mkdir -p ./" + ssh::shellQuote(name) + " && touch ./" + ssh::shellQuote(name) + "/f").value().exitStatus, 0);
  std::vector<std::string> ran;
  CommandRunner run = [&](const std::string& cmd) -> Result<std::string> {
    EXPECT_EQ(cmd.rfind("sudo ", 0), 0u) << cmd;
    ran.push_back(cmd);
    auto r = conn_->run(cmd.substr(5));
    if (!r) return wrapError("new session", r.error());
    if (r.value().exitStatus != 0) return Error{"exit " + std::to_string(r.value().exitStatus) + " — " + r.value().output};
    return r.value().output;
  };
  for (const auto& [recursive, applyTo] : std::vector<std::pair<bool, std::string>>{{false, "all"}, {true, "all"}, {true, "files"}, {true, "dirs"}}) {
    Status st = session_->Chown(run, name, ChownOpts{-1, g, recursive, applyTo});
    EXPECT_TRUE(st.ok()) << st.error() << " " << ran.back();
  }
  (void)conn_->run("rm -rf ./" + ssh::shellQuote(name));
}

// The processes serving this suite's SFTP channels, newest last. The
// fixture's sshd runs internal-sftp: each channel is a child of the
// connection's "sshd: USER@notty" process.
std::vector<pid_t> sftpServers(const std::string& serverDir, const std::string& user) {
  auto read = [](const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  auto parentOf = [&](pid_t p) -> pid_t {
    const std::string stat = read("/proc/" + std::to_string(p) + "/stat");
    auto close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(stat.substr(close + 2));
    char state;
    pid_t parent = 0;
    rest >> state >> parent;
    return parent;
  };
  std::vector<pid_t> out;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    const pid_t session = parentOf(pid);
    if (session <= 1 || read("/proc/" + std::to_string(session) + "/cmdline").rfind("sshd: " + user + "@", 0) != 0) continue;
    // Up the parents to the sshd started with this suite's configuration.
    for (pid_t p = parentOf(session), depth = 0; p > 1 && depth < 6; p = parentOf(p), depth++) {
      if (read("/proc/" + std::to_string(p) + "/cmdline").find(serverDir) != std::string::npos) {
        out.push_back(pid);
        break;
      }
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Large transfers over a 20 ms round trip use several channels.
class ParallelTransferTest : public SshdTransferTest {
 protected:
  void SetUp() override {
    line_ = std::make_unique<kelvor::bench::DelayLine>(server_->port(),
                                                       kelvor::bench::LinkShape{std::chrono::milliseconds(10), 0});
    connect(line_->port());
  }
  void TearDown() override {
    SshdTransferTest::TearDown();
    line_.reset();
  }
  std::unique_ptr<kelvor::bench::DelayLine> line_;
};

TEST_F(ParallelTransferTest, DownloadAndUploadAreByteIdentical) {
  const std::string source = bigFile("source", 80, true);
  ASSERT_EQ(session_->channelsFor(80 << 20), kParallelChannels);
  ASSERT_EQ(session_->channelsFor(1 << 20), 1u);
  for (bool upload : {false, true}) {
    const std::string target = dir_.sub(upload ? "up" : "down");
    int64_t last = 0;
    bool ordered = true;
    auto progress = [&](int64_t done, int64_t total) {
      ordered = ordered && done > last && done <= total;
      last = done;
    };
    Status st = upload ? session_->Upload(source, target, progress) : session_->Download(source, target, progress);
    ASSERT_TRUE(st.ok()) << st.error();
    EXPECT_TRUE(readLocal(target) == readLocal(source)) << (upload ? "upload" : "download");
    EXPECT_TRUE(ordered);
    EXPECT_EQ(last, int64_t{80} << 20);
  }
  EXPECT_EQ(sftpServers(server_->dir(), server_->user()).size(), kParallelChannels);
  EXPECT_EQ(partialFiles(dir_.path()), std::vector<std::string>{});
}

// Whether every channel of a transfer is at work, from its progress: a
// download starts on one channel and the others join once the link shows it
// needs them. Looks once per few MiB (each look walks /proc); once all are
// there, a few MiB more let the new ones open the file and take pieces.
class ChannelsUp {
 public:
  explicit ChannelsUp(const SshdFixture& server) : server_(server) {}
  // Once per transfer: true the first time all are seen at work.
  bool operator()(int64_t done) {
    if (seen_ || done < next_) return false;
    next_ = done + kStep;
    if (!there_) {
      servers_ = sftpServers(server_.dir(), server_.user());
      there_ = servers_.size() == kParallelChannels;
      if (there_) next_ = done + kSettle;
      return false;
    }
    seen_ = true;
    return true;
  }
  bool seen() const { return seen_; }
  const std::vector<pid_t>& servers() const { return servers_; }

 private:
  static constexpr int64_t kStep = int64_t{4} << 20;
  static constexpr int64_t kSettle = int64_t{12} << 20;
  const SshdFixture& server_;
  int64_t next_ = 0;
  bool there_ = false;
  bool seen_ = false;
  std::vector<pid_t> servers_;
};

// One channel's server ends mid-transfer: the whole transfer fails, nothing
// is left under the target's name, and the partial file is gone.
TEST_F(ParallelTransferTest, OneChannelFailingFailsTheWholeTransfer) {
  const std::string source = bigFile("source", 80);
  for (bool upload : {false, true}) {
    const std::string target = dir_.sub(upload ? "up" : "down");
    ChannelsUp up(*server_);
    auto progress = [&](int64_t done, int64_t) {
      if (up(done)) ::kill(up.servers().back(), SIGKILL);  // one of the extra channels
    };
    Status st = upload ? session_->Upload(source, target, progress) : session_->Download(source, target, progress);
    ASSERT_TRUE(up.seen()) << (upload ? "upload" : "download") << ": the extra channels never joined";
    ASSERT_FALSE(st.ok()) << (upload ? "upload" : "download");
    EXPECT_NE(st.error(), kCancelledText);
    EXPECT_FALSE(fs::exists(target)) << (upload ? "upload" : "download");
    EXPECT_EQ(partialFiles(dir_.path()), std::vector<std::string>{}) << (upload ? "upload" : "download");
  }
}

// A cancel stops every channel: the call ends, nothing is left, and the
// session's channels go on to carry the next transfer.
TEST_F(ParallelTransferTest, CancelStopsEveryChannel) {
  const std::string source = bigFile("source", 80);
  for (bool upload : {false, true}) {
    const std::string target = dir_.sub(upload ? "up" : "down");
    CancelToken token;
    std::promise<void> started, cancelled;
    std::shared_future<void> resume = cancelled.get_future().share();
    ChannelsUp up(*server_);
    auto progress = [&](int64_t done, int64_t) {
      if (!up(done)) return;
      started.set_value();
      resume.wait();
    };
    auto run = std::async(std::launch::async, [&] {
      return upload ? session_->Upload(source, target, progress, &token)
                    : session_->Download(source, target, progress, &token);
    });
    ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    token.cancel();
    cancelled.set_value();
    ASSERT_EQ(run.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(run.get().error(), kCancelledText);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(partialFiles(dir_.path()), std::vector<std::string>{});
  }
  Status again = session_->Download(source, dir_.sub("again"), nullptr);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(fs::file_size(dir_.sub("again")), fs::file_size(source));
}

}  // namespace
}  // namespace kelvor::sftp
