// The command texts run against a real tmux server. The commands name no socket, so
// each test points TMUX_TMPDIR at its own folder and clears TMUX: nothing reaches the
// user's own tmux.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <optional>

#include "ssh/shell_quote.h"
#include "support/temp_dir.h"
#include "tmux/commands.h"
#include "support/run_shell.h"

namespace kelvor::tmux {
namespace {

using kelvor::testing::runShell;
using kelvor::testing::ShellResult;

// Saves an environment variable and puts it back afterwards.
class EnvSave {
 public:
  explicit EnvSave(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
  }
  ~EnvSave() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A tmux client attached through a pseudo-terminal, as a terminal tab runs it.
class PtyClient {
 public:
  explicit PtyClient(const std::string& cmd) {
    struct winsize ws {};
    ws.ws_col = 80;
    ws.ws_row = 24;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      setenv("TERM", "xterm", 1);
      execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~PtyClient() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  bool started() const { return pid_ > 0; }

  enum class Next { Data, Timeout, Closed };

  // Waits up to timeoutMs for the next output.
  Next next(int timeoutMs) {
    struct pollfd p {master_, POLLIN, 0};
    int n = poll(&p, 1, timeoutMs);
    if (n == 0) return Next::Timeout;
    char buf[4096];
    return n > 0 && read(master_, buf, sizeof buf) > 0 ? Next::Data : Next::Closed;
  }

  // True when output came within timeoutMs.
  bool awaitOutput(int timeoutMs) { return next(timeoutMs) == Next::Data; }

  // Waits for the client to end; its exit status, or -1 when it had to be killed.
  int awaitExit(int timeoutMs) {
    // Drain until the terminal closes so the client never blocks on a full buffer.
    Next n;
    while ((n = next(timeoutMs)) == Next::Data) {
    }
    if (n == Next::Timeout) kill(pid_, SIGKILL);
    int st = 0;
    pid_t done = waitpid(pid_, &st, 0);
    pid_ = -1;
    return n == Next::Closed && done > 0 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
};

class TmuxServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(runShell("command -v tmux").status, 0) << "tmux is not installed";
    setenv("TMUX_TMPDIR", tmp_.path().c_str(), 1);
    unsetenv("TMUX");
    unsetenv("TMUX_PANE");
  }
  void TearDown() override { runShell("tmux kill-server 2>/dev/null"); }

  // Runs a command as the remote runner would; fails the test on a non-zero status.
  std::string run(const std::string& cmd) {
    ShellResult r = runShell(cmd);
    EXPECT_EQ(r.status, 0) << cmd << "\n" << r.output;
    return r.output;
  }

  std::vector<TmuxSession> sessions() { return parseSessions(run(std::string(kListSessionsCommand))); }

  std::optional<TmuxSession> session(const std::string& name) {
    for (const TmuxSession& s : sessions()) {
      if (s.name == name) return s;
    }
    return std::nullopt;
  }

  std::string panes(const std::string& target) {
    return run("tmux display-message -t " + ssh::shellQuote(target) + " -p '#{window_panes}'");
  }

  EnvSave savedTmpdir_{"TMUX_TMPDIR"}, savedTmux_{"TMUX"}, savedPane_{"TMUX_PANE"}, savedHome_{"HOME"},
      savedConfig_{"XDG_CONFIG_HOME"};
  kelvor::testing::UserEnv user_;  // no ~/.tmux.conf of the real user
  kelvor::testing::TempDir tmp_;
};

TEST_F(TmuxServer, AvailabilityCommand) {
  EXPECT_TRUE(parseAvailable(run(std::string(kAvailabilityCommand))));
  std::string without = run("PATH=/nonexistent; " + std::string(kAvailabilityCommand));
  EXPECT_EQ(without, "no\n");
  EXPECT_FALSE(parseAvailable(without));
}

TEST_F(TmuxServer, ListingWithoutServerIsEmpty) {
  std::string out = run(std::string(kListSessionsCommand));
  EXPECT_EQ(out, "");
  EXPECT_TRUE(parseSessions(out).empty());
  EXPECT_TRUE(toJson(parseSessions(out)).is_null());
}

TEST_F(TmuxServer, ServerLivesInTheTestFolder) {
  run(newSessionCommand("probe"));
  struct stat st {};
  std::string socket = tmp_.path() + "/tmux-" + std::to_string(getuid()) + "/default";
  ASSERT_EQ(stat(socket.c_str(), &st), 0) << socket;
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
}

TEST_F(TmuxServer, NewSessionsWithAwkwardNamesAreListed) {
  // tmux itself shows "$" as "\$" in formats, so the names here avoid it; the shell side of
  // "$" is covered by the quoting tests.
  const std::vector<std::string> names = {"it's", "with blank", "semi;colon `id` &", "quote'\"mix\"'"};
  int64_t before = std::time(nullptr);
  for (const std::string& n : names) run(newSessionCommand(n));
  run(newSessionCommand(""));
  int64_t after = std::time(nullptr);

  auto list = sessions();
  ASSERT_EQ(list.size(), names.size() + 1);
  for (const std::string& n : names) {
    SCOPED_TRACE(n);
    auto s = session(n);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->windows, 1);
    EXPECT_FALSE(s->attached);
    EXPECT_GE(s->created, before);
    EXPECT_LE(s->created, after);
  }
  EXPECT_TRUE(session("main").has_value());
}

TEST_F(TmuxServer, DuplicateNewSessionFails) {
  run(newSessionCommand("dup"));
  ShellResult again = runShell(newSessionCommand("dup"));
  EXPECT_NE(again.status, 0);
  EXPECT_NE(again.output.find("duplicate session: dup"), std::string::npos) << again.output;
}

TEST_F(TmuxServer, RenameSession) {
  run(newSessionCommand("it's"));
  run(renameCommand("it's", "renamed 'x' ;y"));
  EXPECT_FALSE(session("it's").has_value());
  EXPECT_TRUE(session("renamed 'x' ;y").has_value());
  ShellResult missing = runShell(renameCommand("absent", "other"));
  EXPECT_NE(missing.status, 0);
  EXPECT_NE(missing.output.find("can't find session"), std::string::npos) << missing.output;
}

TEST_F(TmuxServer, KillSession) {
  run(newSessionCommand("keep"));
  run(newSessionCommand("it's gone"));
  run(killCommand("it's gone"));
  auto list = sessions();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "keep");
  ShellResult missing = runShell(killCommand("it's gone"));
  EXPECT_NE(missing.status, 0);
  EXPECT_NE(missing.output.find("can't find session"), std::string::npos) << missing.output;
}

TEST_F(TmuxServer, ActiveWindow) {
  run(newSessionCommand("it's"));
  run("tmux rename-window -t " + ssh::shellQuote("it's") + " " + ssh::shellQuote("my 'win'"));
  TmuxWindowInfo w = parseActiveWindow(run(activeWindowCommand("it's")));
  EXPECT_EQ(w.session, "it's");
  EXPECT_EQ(w.window, "my 'win");  // the reader strips quotes at both ends of the output

  run("tmux rename-window -t " + ssh::shellQuote("it's") + " editor");
  w = parseActiveWindow(run(activeWindowCommand("it's")));
  EXPECT_EQ(w.session, "it's");
  EXPECT_EQ(w.window, "editor");

  // tmux answers an unknown target with empty names and success.
  std::string none = run(activeWindowCommand("absent"));
  EXPECT_TRUE(none == "" || none == "|||\n") << none;
  w = parseActiveWindow(none);
  EXPECT_EQ(w.session, "");
  EXPECT_EQ(w.window, "");
}

TEST_F(TmuxServer, SplitWindow) {
  run(newSessionCommand("it's split"));
  EXPECT_EQ(panes("it's split"), "1\n");
  run(splitWindowCommand("it's split"));
  EXPECT_EQ(panes("it's split"), "2\n");
  run(splitWindowCommand(""));  // no target: the server's current session
  EXPECT_EQ(panes("it's split"), "3\n");
  ShellResult missing = runShell(splitWindowCommand("absent"));
  EXPECT_NE(missing.status, 0);
}

// Targets name one session exactly: never another whose name starts the same way.
TEST_F(TmuxServer, TargetsAreExact) {
  // tmux reads a bare target that names no session as the start of one that exists.
  run(newSessionCommand("abc"));
  EXPECT_NE(runShell(killCommand("ab")).status, 0);
  EXPECT_EQ(parseActiveWindow(run(activeWindowCommand("ab"))).session, "");
  EXPECT_NE(runShell(splitWindowCommand("ab")).status, 0);
  EXPECT_NE(runShell(renameCommand("ab", "x")).status, 0);
  EXPECT_TRUE(session("abc").has_value());
  run(newSessionCommand("ab"));
  ShellResult prefix = runShell(killCommand("a"));
  EXPECT_NE(prefix.status, 0);
  EXPECT_EQ(sessions().size(), 2u);
  EXPECT_EQ(parseActiveWindow(run(activeWindowCommand("ab"))).session, "ab");
  EXPECT_EQ(parseActiveWindow(run(activeWindowCommand("a"))).session, "");
  EXPECT_NE(runShell(splitWindowCommand("a")).status, 0);
  run(splitWindowCommand("ab"));
  EXPECT_EQ(panes("=ab:"), "2\n");
  EXPECT_EQ(panes("=abc:"), "1\n");
  run(splitWindowCommand("abc:0"));
  EXPECT_EQ(panes("=abc:"), "2\n");
  run(renameCommand("ab", "renamed"));
  EXPECT_TRUE(session("abc").has_value());
  EXPECT_TRUE(session("renamed").has_value());
  run(killCommand("abc"));
  ASSERT_EQ(sessions().size(), 1u);
  // A session made outside the program with "$" is listed as tmux stored it, and that name reaches it.
  run("tmux new-session -d -s 'a b;$c'");
  auto stored = session("a b;\\$c");
  ASSERT_TRUE(stored.has_value());
  ASSERT_TRUE(checkSessionTarget(stored->name).ok());
  EXPECT_EQ(parseActiveWindow(run(activeWindowCommand(stored->name))).session, stored->name);
  run(killCommand(stored->name));
  EXPECT_FALSE(session(stored->name).has_value());
}

TEST_F(TmuxServer, AttachCreatesThenReattaches) {
  const std::string name = "att'ach me";
  {
    PtyClient client(attachCommand(name));
    ASSERT_TRUE(client.started());
    // The server draws the session once the client is attached.
    std::optional<TmuxSession> s;
    for (int i = 0; i < 200 && !(s && s->attached); i++) {
      ASSERT_TRUE(client.awaitOutput(10000)) << "no output from the attached client";
      s = session(name);
    }
    ASSERT_TRUE(s.has_value());
    EXPECT_TRUE(s->attached);
    EXPECT_EQ(sessions().size(), 1u);

    // A second attach joins the same session instead of making another.
    PtyClient second(attachCommand(name));
    ASSERT_TRUE(second.awaitOutput(10000));
    EXPECT_EQ(sessions().size(), 1u);

    run(killCommand(name));
    EXPECT_EQ(client.awaitExit(10000), 0);
    EXPECT_EQ(second.awaitExit(10000), 0);
  }
  EXPECT_TRUE(sessions().empty());
}

TEST_F(TmuxServer, AttachWithEmptyNameUsesMain) {
  run(newSessionCommand(""));
  PtyClient client(attachCommand(""));
  ASSERT_TRUE(client.started());
  std::optional<TmuxSession> s;
  for (int i = 0; i < 200 && !(s && s->attached); i++) {
    ASSERT_TRUE(client.awaitOutput(10000)) << "no output from the attached client";
    s = session("main");
  }
  ASSERT_TRUE(s.has_value());
  EXPECT_TRUE(s->attached);
  EXPECT_EQ(sessions().size(), 1u);
  run(killCommand("main"));
  EXPECT_EQ(client.awaitExit(10000), 0);
}

}  // namespace
}  // namespace kelvor::tmux
