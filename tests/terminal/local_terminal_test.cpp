#include "terminal/local_terminal.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kelvor::terminal {
namespace {

// Collects output and waits for a text to appear.
class Output {
 public:
  void add(std::string_view s) {
    std::lock_guard<std::mutex> lock(mu_);
    text_ += s;
    maxChunk_ = std::max(maxChunk_, s.size());
    cv_.notify_all();
  }
  bool waitFor(const std::string& needle, std::chrono::seconds limit = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, limit, [&] { return text_.find(needle) != std::string::npos; });
  }
  size_t maxChunk() {
    std::lock_guard<std::mutex> lock(mu_);
    return maxChunk_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::string text_;
  size_t maxChunk_ = 0;
};

TEST(LocalTerminal, RunsShellWithTermAndSize) {
  setenv("SHELL", "/bin/sh", 1);
  setenv("TERM", "dumb", 1);
  Output out;
  auto t = LocalTerminal::start(100, 30, [&](std::string_view s) { out.add(s); });
  ASSERT_TRUE(t.ok()) << t.error();
  ASSERT_TRUE(t.value()->write("echo T=$TERM; stty size; echo $0\n").ok());
  EXPECT_TRUE(out.waitFor("T=xterm-256color"));
  EXPECT_TRUE(out.waitFor("30 100"));
  EXPECT_TRUE(out.waitFor("/bin/sh"));
  ASSERT_TRUE(t.value()->resize(120, 40).ok());
  ASSERT_TRUE(t.value()->write("stty size\n").ok());
  EXPECT_TRUE(out.waitFor("40 120"));
}

TEST(LocalTerminal, ChunksAreAtMost4096Bytes) {
  setenv("SHELL", "/bin/sh", 1);
  Output out;
  auto t = std::move(LocalTerminal::start(80, 24, [&](std::string_view s) { out.add(s); })).value();
  // Quotes in the typed text keep its echo from matching the marker.
  ASSERT_TRUE(t->write("head -c 20000 /dev/zero | tr '\\0' x; echo; echo DO''NE\n").ok());
  EXPECT_TRUE(out.waitFor("DONE\r\n"));
  EXPECT_LE(out.maxChunk(), 4096u);
  EXPECT_GT(out.maxChunk(), 0u);
}

TEST(LocalTerminal, CloseKillsShellAndIsIdempotent) {
  unsetenv("SHELL");
  Output out;
  auto t = std::move(LocalTerminal::start(80, 24, [&](std::string_view s) { out.add(s); })).value();
  pid_t pid = t->pid();
  t->close();
  t->close();
  EXPECT_EQ(kill(pid, 0), -1);  // reaped, gone
  EXPECT_TRUE(t->write("echo hi\n").ok());
  EXPECT_TRUE(t->resize(10, 10).ok());
}

TEST(LocalTerminal, ShellExitEndsReaderQuietly) {
  setenv("SHELL", "/bin/sh", 1);
  Output out;
  auto t = std::move(LocalTerminal::start(80, 24, [&](std::string_view s) { out.add(s); })).value();
  ASSERT_TRUE(t->write("echo B''YE; exit\n").ok());
  EXPECT_TRUE(out.waitFor("BYE"));
  t->close();
}

TEST(LocalTerminal, BadShellFailsToRun) {
  setenv("SHELL", "/nonexistent/shell", 1);
  Output out;
  auto t = LocalTerminal::start(80, 24, [&](std::string_view s) { out.add(s); });
  // forkpty succeeds; the exec fails in the child, which exits at once.
  ASSERT_TRUE(t.ok());
  t.value()->close();
}

}  // namespace
}  // namespace kelvor::terminal
