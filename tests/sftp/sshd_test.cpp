// Transfers over a real sshd: cancel, a server that dies mid-transfer, and
// the chown command line, all against the files the server really wrote.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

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

  void SetUp() override {
    ASSERT_NE(server_, nullptr);
    if (!server_->running()) {
      ASSERT_TRUE(server_->restart().ok());
    }
    // The server's user writes here; this process (root) checks the result.
    ::chmod(dir_.path().c_str(), 0777);
    auto c = ssh::dial(kelvor::testing::fixtureDialConfig(*server_, "key"),
                       kelvor::testing::fixtureHostKeyCheck(*server_));
    ASSERT_TRUE(c.ok()) << c.error();
    conn_ = std::shared_ptr<ssh::Connection>(std::move(c).value());
    auto s = NewSFTPSession(subsystemOpener(conn_));
    ASSERT_TRUE(s.ok()) << s.error();
    session_ = std::move(s).value();
  }
  void TearDown() override {
    session_.reset();
    if (conn_) conn_->close();
  }

  // A file of `mib` MiB of random bytes, readable by the server's user.
  std::string bigFile(const std::string& name, int mib) {
    const std::string path = dir_.sub(name);
    std::ofstream f(path, std::ios::binary);
    const std::string block = randomBytes(1 << 20, 7);
    for (int i = 0; i < mib; i++) f << block;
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

}  // namespace
}  // namespace kelvor::sftp
