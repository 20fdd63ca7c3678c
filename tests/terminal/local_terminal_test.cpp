#include "terminal/local_terminal.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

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
  std::string text() {
    std::lock_guard<std::mutex> lock(mu_);
    return text_;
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

// Restores an environment variable and the working directory when it goes.
class EnvAndCwd {
 public:
  explicit EnvAndCwd(const char* name) : name_(name) {
    const char* v = std::getenv(name);
    had_ = v != nullptr;
    if (had_) old_ = v;
    char buf[4096];
    if (::getcwd(buf, sizeof buf)) cwd_ = buf;
  }
  ~EnvAndCwd() {
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
    if (!cwd_.empty() && ::chdir(cwd_.c_str()) != 0) {
    }
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_, cwd_;
};

// Starts a shell with HOME set to home from the folder cwd; true when it
// reports want as its working folder (physical, and $PWD when pwdToo).
bool shellStartsIn(const char* home, const char* cwd, const std::string& want, const std::string& pwdToo) {
  EnvAndCwd restore("HOME");
  setenv("HOME", home, 1);
  setenv("SHELL", "/bin/sh", 1);
  if (::chdir(cwd) != 0) return false;
  Output out;
  auto t = LocalTerminal::start(80, 24, [&](std::string_view s) { out.add(s); });
  if (!t.ok() || !t.value()->write("echo W''D=$(pwd -P) P''WD=$PWD\n").ok()) return false;
  std::string line = "WD=" + want + " PWD=" + pwdToo;
  bool seen = out.waitFor(pwdToo.empty() ? "WD=" + want + " PWD=" : line + "\r\n");
  if (!seen) ADD_FAILURE() << "looked for " << line << " in:\n" << out.text();
  t.value()->close();
  return seen;
}

std::string realPath(const char* path) {
  char real[4096];
  return ::realpath(path, real) ? real : path;
}

TEST(LocalTerminal, StartsInTheHomeFolderNotTheProgramsOwn) {
  char home[] = "/tmp/kelvor-home-XXXXXX";
  char elsewhere[] = "/tmp/kelvor-cwd-XXXXXX";
  ASSERT_NE(::mkdtemp(home), nullptr);
  ASSERT_NE(::mkdtemp(elsewhere), nullptr);
  EXPECT_TRUE(shellStartsIn(home, elsewhere, realPath(home), home));
  ::rmdir(home);
  ::rmdir(elsewhere);
}

TEST(LocalTerminal, StaysInTheProgramsFolderWhenHomeIsGone) {
  char elsewhere[] = "/tmp/kelvor-cwd-XXXXXX";
  ASSERT_NE(::mkdtemp(elsewhere), nullptr);
  EXPECT_TRUE(shellStartsIn("/nonexistent/kelvor-home", elsewhere, realPath(elsewhere), ""));
  ::rmdir(elsewhere);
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

// The descriptors this process has open.
int openDescriptorCount() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  if (!d) return -1;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] != '.') n++;
  }
  closedir(d);
  return n;
}

// True when this process has no child at all, running or ended.
bool noChildren() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

// Waits, with a generous deadline, until the process is gone from the process
// table: it ended and its parent collected it. A zombie stays listed.
bool waitUntilCollected(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (access(path.c_str(), F_OK) != 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Kills a process the test started through the shell, whatever the outcome.
struct EndProcess {
  pid_t pid;
  ~EndProcess() {
    if (pid > 0) kill(pid, SIGKILL);
  }
};

TEST(LocalTerminal, BadShellFailsToRun) {
  ASSERT_TRUE(noChildren());
  const int fdsBefore = openDescriptorCount();
  setenv("SHELL", "/nonexistent/shell", 1);
  Output out;
  auto t = LocalTerminal::start(80, 24, [&](std::string_view s) { out.add(s); });
  ASSERT_FALSE(t.ok());
  EXPECT_EQ(t.error(), "failed to start local terminal: fork/exec /nonexistent/shell: no such file or directory");
  // The child that failed to exec was collected, and nothing stayed open.
  EXPECT_TRUE(noChildren());
  EXPECT_EQ(openDescriptorCount(), fdsBefore);

  // The cause is the exec's own: a file that is not executable.
  setenv("SHELL", "/dev/null", 1);
  auto u = LocalTerminal::start(80, 24, [&](std::string_view s) { out.add(s); });
  ASSERT_FALSE(u.ok());
  EXPECT_EQ(u.error(), "failed to start local terminal: fork/exec /dev/null: permission denied");
  EXPECT_TRUE(noChildren());
  EXPECT_EQ(openDescriptorCount(), fdsBefore);
}

TEST(LocalTerminal, ShellInheritsNoOtherDescriptors) {
  // Two descriptors without close-on-exec, like a listening socket or a
  // connection of the app: one at the lowest free number, one high up.
  int low[2];
  ASSERT_EQ(pipe(low), 0);
  int high = fcntl(low[1], F_DUPFD, 100);
  ASSERT_GE(high, 100);
  setenv("SHELL", "/bin/sh", 1);
  Output out;
  auto t = std::move(LocalTerminal::start(80, 24, [&](std::string_view s) { out.add(s); })).value();
  const std::string fds = "0 " + std::to_string(low[0]) + " " + std::to_string(low[1]) + " " + std::to_string(high);
  // The quotes keep the typed command's echo from matching the results.
  ASSERT_TRUE(t->write("for n in " + fds +
                       "; do if [ -e /proc/$$/fd/$n ]; then echo \"fd $n o\"\"pen\"; "
                       "else echo \"fd $n cl\"\"osed\"; fi; done; echo DO''NE\n")
                  .ok());
  ASSERT_TRUE(out.waitFor("DONE\r\n"));
  const std::string text = out.text();
  EXPECT_NE(text.find("fd 0 open"), std::string::npos) << text;  // the check itself works
  for (int fd : {low[0], low[1], high}) {
    EXPECT_NE(text.find("fd " + std::to_string(fd) + " closed"), std::string::npos) << fd << "\n" << text;
    EXPECT_EQ(text.find("fd " + std::to_string(fd) + " open"), std::string::npos) << fd << "\n" << text;
  }
  t->close();
  close(low[0]);
  close(low[1]);
  close(high);
}

// The app ignores SIGPIPE and blocks SIGINT and SIGTERM in its threads; the
// shell starts with neither, or Ctrl-C and pipes would not work in it.
TEST(LocalTerminal, ShellStartsWithDefaultSignals) {
  sigset_t stop, before;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &stop, &before), 0);
  auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
  setenv("SHELL", "/bin/sh", 1);
  Output out;
  auto started = LocalTerminal::start(80, 24, [&](std::string_view s) { out.add(s); });
  std::signal(SIGPIPE, oldPipe);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  ASSERT_TRUE(started.ok()) << started.error();
  auto t = std::move(started).value();
  // A child of the shell shows what it inherited: blocked and ignored signal sets.
  ASSERT_TRUE(t->write("grep -E '^Sig(Blk|Ign)' /proc/self/status; echo DO''NE\n").ok());
  ASSERT_TRUE(out.waitFor("DONE\r\n"));
  const std::string text = out.text();
  EXPECT_NE(text.find("SigBlk:\t0000000000000000"), std::string::npos) << text;
  auto ign = text.find("SigIgn:\t");
  ASSERT_NE(ign, std::string::npos) << text;
  const unsigned long long ignored = std::stoull(text.substr(ign + 8, 16), nullptr, 16);
  EXPECT_EQ(ignored & (1ULL << (SIGPIPE - 1)), 0u) << text;
  t->close();
}

TEST(LocalTerminal, LargeInputToAProgramNotReadingDoesNotBlock) {
  setenv("SHELL", "/bin/sh", 1);
  Output out;
  auto t = std::move(LocalTerminal::start(80, 24, [&](std::string_view s) { out.add(s); })).value();
  pid_t pid = t->pid();
  // The program in the foreground never reads its input.
  ASSERT_TRUE(t->write("sh -c 'echo F''G=$$=; exec sleep 1000'\n").ok());
  ASSERT_TRUE(out.waitFor("=\r\n"));
  const std::string text = out.text();
  auto at = text.find("FG=");
  ASSERT_NE(at, std::string::npos) << text;
  EndProcess endForeground{static_cast<pid_t>(std::atoi(text.c_str() + at + 3))};
  ASSERT_GT(endForeground.pid, 0);

  // Far more than the terminal holds while nothing reads it: a paste of
  // 200 KB, then Ctrl-C (which, as on any terminal, comes after the paste).
  std::string paste;
  while (paste.size() < 200 * 1024) paste += std::string(99, 'p') + "\n";
  std::promise<void> typed;
  auto returned = typed.get_future();
  std::thread typist([&] {
    EXPECT_TRUE(t->write(paste).ok());
    EXPECT_TRUE(t->write("\x03").ok());
    typed.set_value();
  });
  const bool wroteAtOnce = returned.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  EXPECT_TRUE(wroteAtOnce) << "write waited for the program to read";
  if (!wroteAtOnce) kill(endForeground.pid, SIGKILL);  // lets the blocked write go on
  typist.join();

  // Neither resize nor close waits for the input still queued.
  ASSERT_TRUE(t->resize(100, 30).ok());
  t->close();
  EXPECT_EQ(kill(pid, 0), -1);  // killed and collected
  EXPECT_TRUE(t->write("more\n").ok());
}

TEST(LocalTerminal, LargeInputArrivesWholeAndInOrder) {
  setenv("SHELL", "/bin/sh", 1);
  char dirTemplate[] = "/tmp/kelvor-lt-XXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const std::string file = std::string(dirTemplate) + "/input";
  struct RemoveDir {
    std::string dir, file;
    ~RemoveDir() {
      unlink(file.c_str());
      rmdir(dir.c_str());
    }
  } removeDir{dirTemplate, file};
  // Numbered lines (a line in canonical mode holds at most 4095 bytes).
  std::string payload;
  for (int i = 0; payload.size() < 300 * 1024; i++) {
    char line[128];
    std::snprintf(line, sizeof line, "%06d abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789\n", i);
    payload += line;
  }
  Output out;
  auto t = std::move(LocalTerminal::start(80, 24, [&](std::string_view s) { out.add(s); })).value();
  ASSERT_TRUE(t->write("stty -echo; head -c " + std::to_string(payload.size()) + " > " + file +
                       "; echo DO''NE\n")
                  .ok());
  // In pieces, as input comes from the page, cut anywhere within lines.
  for (size_t at = 0; at < payload.size(); at += 1000) ASSERT_TRUE(t->write(payload.substr(at, 1000)).ok());
  // Ordinary typing after the paste still reaches the shell.
  ASSERT_TRUE(t->write("echo h''i\n").ok());
  ASSERT_TRUE(out.waitFor("DONE\r\n", std::chrono::seconds(60)));
  ASSERT_TRUE(out.waitFor("hi\r\n"));
  std::ifstream in(file, std::ios::binary);
  std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got.size(), payload.size());
  EXPECT_TRUE(got == payload) << "first difference at byte "
                              << std::distance(got.begin(), std::mismatch(got.begin(), got.end(), payload.begin(),
                                                                          payload.end())
                                                                .first);
  t->close();
}

TEST(LocalTerminal, ShellThatExitsIsCollectedWithoutClose) {
  setenv("SHELL", "/bin/sh", 1);
  Output out;
  auto t = std::move(LocalTerminal::start(80, 24, [&](std::string_view s) { out.add(s); })).value();
  ASSERT_TRUE(t->write("exit\n").ok());
  EXPECT_TRUE(waitUntilCollected(t->pid()));
  t->close();
}

TEST(LocalTerminal, ShellThatExitsIsCollectedWhileAJobKeepsTheTerminal) {
  setenv("SHELL", "/bin/sh", 1);
  Output out;
  auto t = std::move(LocalTerminal::start(80, 24, [&](std::string_view s) { out.add(s); })).value();
  // A job that ignores the hangup holds the terminal open after the shell
  // has gone, so its output does not end.
  ASSERT_TRUE(t->write("sh -c 'trap \"\" HUP; exec sleep 60' & echo J''OB=$!=; exit\n").ok());
  ASSERT_TRUE(out.waitFor("=\r\n"));
  const std::string text = out.text();
  auto at = text.find("JOB=");
  ASSERT_NE(at, std::string::npos);
  pid_t job = static_cast<pid_t>(std::atoi(text.c_str() + at + 4));
  ASSERT_GT(job, 0);
  EndProcess endJob{job};
  EXPECT_TRUE(waitUntilCollected(t->pid()));
  EXPECT_EQ(kill(job, 0), 0);  // still there, holding the terminal
  t->close();
}

}  // namespace
}  // namespace kelvor::terminal
