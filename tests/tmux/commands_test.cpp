// Command texts and output readers of the tmux integration.
#include "tmux/commands.h"

#include <gtest/gtest.h>

#include <functional>

namespace kelvor::tmux {
namespace {

// Both texts are pinned byte for byte because the readers tested below depend on their output: the
// words yes and no, and four fields in a fixed order.
TEST(TmuxCommands, FixedCommands) {
  // The shell exits with 0 whether or not tmux is found, so the answer has to be read from the
  // printed word and not from the status.
  EXPECT_EQ(kAvailabilityCommand, "command -v tmux >/dev/null 2>&1 && echo yes || echo no");
  // The order name, windows, created, attached is the order in which parseSessions fills its
  // fields. The trailing "|| true" turns a failed listing, such as one with no server running,
  // into empty output with status 0.
  EXPECT_EQ(kListSessionsCommand,
            "tmux ls -F '#{session_name}|||#{session_windows}|||#{session_created}|||#{session_attached}' "
            "2>/dev/null || true");
  EXPECT_EQ(kFieldSeparator, "|||");
}

// Names reach a shell first and tmux second, so the expected texts cover two layers: single quotes
// for the shell, and the "=" prefix that makes tmux match a session name exactly instead of by its
// beginning.
TEST(TmuxCommands, BuildersTable) {
  struct Case {
    std::string what;
    // Held as a callable so that the builder runs inside the loop, under the trace that names its
    // row.
    std::function<std::string()> build;
    std::string want;
  };
  // A quote inside a name closes the quoted text, adds an escaped quote and opens it again: it's
  // becomes 'it'\''s'. An empty name turns into main for attach and new, stays a bare '=' for
  // kill, and drops -t altogether for split. Split adds ":" to a plain session name, giving
  // '=work:', but leaves work:1.0 as it is because that already holds a colon.
  const std::vector<Case> cases = {
      {"attach", [] { return attachCommand("work"); }, "tmux new-session -A -s 'work'"},
      {"attach empty", [] { return attachCommand(""); }, "tmux new-session -A -s 'main'"},
      {"attach quote", [] { return attachCommand("it's"); }, "tmux new-session -A -s 'it'\\''s'"},
      {"new", [] { return newSessionCommand("work"); }, "tmux new-session -d -s 'work'"},
      {"new empty", [] { return newSessionCommand(""); }, "tmux new-session -d -s 'main'"},
      {"new blanks", [] { return newSessionCommand("a b;c"); }, "tmux new-session -d -s 'a b;c'"},
      {"kill", [] { return killCommand("work"); }, "tmux kill-session -t '=work'"},
      {"kill empty", [] { return killCommand(""); }, "tmux kill-session -t '='"},
      {"kill quote", [] { return killCommand("it's"); }, "tmux kill-session -t '=it'\\''s'"},
      {"rename", [] { return renameCommand("old", "new"); }, "tmux rename-session -t '=old' 'new'"},
      {"rename quotes", [] { return renameCommand("it's", "'x'"); },
       "tmux rename-session -t '=it'\\''s' ''\\''x'\\'''"},
      {"rename empty", [] { return renameCommand("", ""); }, "tmux rename-session -t '=' ''"},
      {"active window", [] { return activeWindowCommand("work"); },
       "tmux display-message -t '=work:' -p '#{session_name}|||#{window_name}' 2>/dev/null || true"},
      {"active window quote", [] { return activeWindowCommand("it's"); },
       "tmux display-message -t '=it'\\''s:' -p '#{session_name}|||#{window_name}' 2>/dev/null || true"},
      {"active window empty", [] { return activeWindowCommand(""); },
       "tmux display-message -t '=:' -p '#{session_name}|||#{window_name}' 2>/dev/null || true"},
      {"split", [] { return splitWindowCommand("work"); }, "tmux split-window -t '=work:'"},
      {"split empty", [] { return splitWindowCommand(""); }, "tmux split-window"},
      {"split target", [] { return splitWindowCommand("work:1.0"); }, "tmux split-window -t '=work:1.0'"},
      {"split quote", [] { return splitWindowCommand("it's"); }, "tmux split-window -t '=it'\\''s:'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.build(), c.want);
  }
}

// Two checks of different strictness: every name in the table that is fit for creating a session
// is also fit as a target, but not the other way round.
TEST(TmuxCommands, SessionNamesTmuxWouldInterpretAreRefused) {
  struct Case {
    std::string name;
    bool asName;    // fit to create or attach a session
    bool asTarget;  // fit to name an existing session
  };
  // Names with "$" or a backslash are refused for new sessions yet accepted as targets, so a
  // session that already exists under such a name can still be reached. The empty name passes both
  // checks.
  const std::vector<Case> cases = {
      {"work", true, true},         {"", true, true},           {"it's a test; x", true, true},
      {"é ü `id` &", true, true},   {"50%", true, true},        {"a@b", true, true},
      {"x#(touch /tmp/m)", false, false}, {"#{session_name}", false, false}, {"a:b", false, false},
      {"a.b", false, false},        {"@1", false, false},       {"tab\tin", false, false},
      {"nl\n", false, false},       {"del\x7f", false, false},  {"$x", false, true},
      {"a b;$c", false, true},      {"a b;\\$c", false, true},  {"back\\slash", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Status n = checkSessionName(c.name);
    Status t = checkSessionTarget(c.name);
    EXPECT_EQ(n.ok(), c.asName) << (n.ok() ? "" : n.error());
    EXPECT_EQ(t.ok(), c.asTarget) << (t.ok() ? "" : t.error());
    // The search is limited to position 0, so a result of 0 means that the message starts with
    // this text.
    if (!n.ok()) {
      EXPECT_EQ(n.error().rfind("tmux session name \"", 0), 0u) << n.error();
    }
  }
  EXPECT_EQ(checkSessionName("x#y").error(),
            "tmux session name \"x#y\" cannot be used: tmux reads \"#\" as the start of a format");
  // The newline is shown as the four characters \x0a, which keeps the message on one line.
  EXPECT_EQ(checkSessionName("a\nb").error(), "tmux session name \"a\\x0ab\" cannot be used: it contains a control character");
}

// Blanks and line ends around the word are dropped, then the rest must equal yes exactly, case
// included. A break inside the word is kept, so "y\nes" does not count.
TEST(TmuxParse, AvailableTable) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"yes", true},   {"yes\n", true}, {"  yes \r\n", true}, {"no\n", false},
      {"", false},     {"Yes", false},  {"yes yes", false},   {"yess", false},
      {"y\nes", false},
  };
  for (const auto& [out, want] : cases) {
    SCOPED_TRACE(out);
    EXPECT_EQ(parseAvailable(out), want);
  }
}

TEST(TmuxParse, SessionsTable) {
  struct Want {
    std::string name;
    int64_t windows;
    int64_t created;
    bool attached;
  };
  struct Case {
    std::string what;
    std::string output;
    std::vector<Want> want;
  };
  // Blanks are trimmed from the output as a whole, not from each line or field: "1 " before a line
  // break is not "1", so that session reads as not attached. A number must fill its field and fit
  // 64 bits, or it becomes 0. Splitting takes the first "|||" it meets: "a|b||||1" gives the name
  // "a|b" and the field "|1", hence 0 windows. Lines with fewer than four fields are skipped,
  // which also drops tmux's own messages.
  const std::vector<Case> cases = {
      {"empty", "", {}},
      {"blanks only", " \n\t\n", {}},
      {"one", "work|||3|||1700000000|||0\n", {{"work", 3, 1700000000, false}}},
      {"attached", "work|||1|||1700000000|||1", {{"work", 1, 1700000000, true}}},
      {"attached twice is not 1", "work|||1|||5|||2", {{"work", 1, 5, false}}},
      {"attached with blank", "work|||1|||5|||1 \nx|||1|||1|||0", {{"work", 1, 5, false}, {"x", 1, 1, false}}},
      {"three fields skipped", "work|||1|||5\nok|||2|||6|||1", {{"ok", 2, 6, true}}},
      {"extra fields ignored", "a|||1|||2|||1|||junk|||more", {{"a", 1, 2, true}}},
      {"not numbers", "a|||x|||y|||0", {{"a", 0, 0, false}}},
      {"partly numbers", "a|||3w|||12 |||0", {{"a", 0, 0, false}}},
      {"signed numbers", "a|||+4|||-7|||0", {{"a", 4, -7, false}}},
      {"64-bit created", "a|||1|||9223372036854775807|||0", {{"a", 1, INT64_MAX, false}}},
      {"overflow", "a|||99999999999999999999|||99999999999999999999|||0", {{"a", 0, 0, false}}},
      {"empty name", "|||1|||2|||0", {{"", 1, 2, false}}},
      {"name with separator chars", "a|b||||1|||2|||0", {{"a|b", 0, 2, false}}},
      {"empty lines between", "\n\na|||1|||2|||0\n\n\nb|||3|||4|||1\n\n", {{"a", 1, 2, false}, {"b", 3, 4, true}}},
      {"surrounding blanks", "  a|||1|||2|||0  \n", {{"a", 1, 2, false}}},
      {"order kept", "z|||1|||1|||0\na|||1|||1|||0\nm|||1|||1|||0",
       {{"z", 1, 1, false}, {"a", 1, 1, false}, {"m", 1, 1, false}}},
      {"quote and blanks in name", "it's my session|||2|||3|||0", {{"it's my session", 2, 3, false}}},
      {"no server message", "no server running on /tmp/tmux-0/default\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto got = parseSessions(c.output);
    // A wrong count must end the test here, since the loop below indexes both lists by the same
    // position.
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_EQ(got[i].name, c.want[i].name) << i;
      EXPECT_EQ(got[i].windows, c.want[i].windows) << i;
      EXPECT_EQ(got[i].created, c.want[i].created) << i;
      EXPECT_EQ(got[i].attached, c.want[i].attached) << i;
    }
  }
}

TEST(TmuxParse, ActiveWindowTable) {
  struct Case {
    std::string output;
    std::string session;
    std::string window;
  };
  // The steps run in order: trim outer blanks, strip all single quotes at both ends, then split at
  // the first "|||". Blanks inside the quotes therefore survive, as in " work", and a later
  // separator stays in the window name, as in "b|||c". Without a separator the whole text is the
  // session and the window is empty.
  const std::vector<Case> cases = {
      {"work|||vim\n", "work", "vim"},
      {"'work|||vim'", "work", "vim"},
      {"  'work|||vim'  \n", "work", "vim"},
      {"''work|||vim''", "work", "vim"},
      {"work", "work", ""},
      {"  work  \n", "work", ""},
      {"'work'", "work", ""},
      {"", "", ""},
      {"|||", "", ""},
      {"a|||b|||c", "a", "b|||c"},
      {"it's|||my 'win'", "it's", "my 'win"},
      {"' work|||win '", " work", "win "},
      {"work||win", "work||win", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    TmuxWindowInfo w = parseActiveWindow(c.output);
    EXPECT_EQ(w.session, c.session);
    EXPECT_EQ(w.window, c.window);
  }
}

// Whole dumps are compared, so key names, key order and value types are all fixed.
TEST(TmuxJson, Shapes) {
  EXPECT_EQ(toJson(TmuxSession{"it's", 2, 1700000000, true}).dump(),
            R"({"name":"it's","windows":2,"created":1700000000,"attached":true})");
  // An empty list becomes null, not [], so a consumer has to accept both null and an array.
  EXPECT_TRUE(toJson(std::vector<TmuxSession>{}).is_null());
  EXPECT_EQ(toJson(parseSessions("a|||1|||2|||0")).dump(), R"([{"name":"a","windows":1,"created":2,"attached":false}])");
  EXPECT_EQ(toJson(TmuxWindowInfo{"s", "w"}).dump(), R"({"session":"s","window":"w"})");
}

}  // namespace
}  // namespace kelvor::tmux
