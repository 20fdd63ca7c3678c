// Pure pieces of the session: mode text, the listing record's JSON, UTF-8
// checking, shell quoting and the chown command line.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sftp/file_entry.h"
#include "sftp/session.h"
#include "ssh/shell_quote.h"
#include "support/temp_dir.h"

namespace kelvor::sftp {
namespace {

// The text is a run of letters for type and special bits, then nine rwx characters; a single dash
// stands in when there are no letters. Setuid, setgid and sticky add u, g and t in front and leave
// the x positions alone, unlike ls. A character device has both D and c, with u and g sorted
// between them, so setuid and sticky on one give "Duct" before the permissions.
TEST(ModeTextTest, RendersTypeLettersThenRwx) {
  struct Case {
    uint32_t mode;
    const char* text;
  };
  const Case cases[] = {
      {S_IFDIR | 0755, "drwxr-xr-x"},
      {S_IFREG | 0644, "-rw-r--r--"},
      {S_IFLNK | 0777, "Lrwxrwxrwx"},
      {S_IFDIR | S_ISVTX | 0777, "dtrwxrwxrwx"},
      {S_IFREG | S_ISUID | 0755, "urwxr-xr-x"},
      {S_IFCHR | 0666, "Dcrw-rw-rw-"},
      {S_IFBLK | 0660, "Drw-rw----"},
      {S_IFIFO | 0644, "prw-r--r--"},
      {S_IFSOCK | 0755, "Srwxr-xr-x"},
      {S_IFDIR | S_ISGID | 02775, "dgrwxrwxr-x"},
      {S_IFREG | S_ISUID | S_ISGID | S_ISVTX | 0777, "ugtrwxrwxrwx"},
      {S_IFCHR | S_ISUID | S_ISVTX | 0600, "Ductrw-------"},
      {S_IFREG | 0, "----------"},
      {0, "----------"},
      {0400, "-r--------"},
      {0001, "---------x"},
  };
  for (const Case& c : cases) EXPECT_EQ(modeText(c.mode), c.text) << std::oct << c.mode;
}

// Sets TZ for one test and restores it afterwards.
class ScopedTz {
 public:
  explicit ScopedTz(const char* tz) {
    const char* old = getenv("TZ");
    // The value is copied because the pointer from getenv may become invalid once setenv changes
    // the variable.
    if (old) old_ = old, had_ = true;
    setenv("TZ", tz, 1);
    // Makes the C library read TZ again; setting the variable alone need not affect later local
    // time conversions.
    tzset();
  }
  ~ScopedTz() {
    if (had_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::string old_;
  // Tells an unset TZ from an empty one, which means something different to the C library, so that
  // each is restored as it was.
  bool had_ = false;
};

// POSIX TZ strings count hours west of Greenwich as positive, so the signs look reversed: "XST-2"
// gives +02:00 and "YST5:30" gives -05:30. The instant is 22:13:20 UTC, which is 16:43:20 in the
// second zone.
TEST(FileEntryTest, JsonHasExactlyTheKeysInOrderWithLocalRfc3339Time) {
  struct Case {
    const char* tz;
    int32_t nanos;
    const char* time;
  };
  const Case cases[] = {
      {"UTC0", 0, "2023-11-14T22:13:20Z"},
      {"XST-2", 0, "2023-11-15T00:13:20+02:00"},
      {"YST5:30", 0, "2023-11-14T16:43:20-05:30"},
      {"UTC0", 500000000, "2023-11-14T22:13:20.5Z"},
  };
  for (const Case& c : cases) {
    // Must come before the entry is built, because localTime works out the offset from the zone in
    // force.
    ScopedTz tz(c.tz);
    FileEntry e{"a b", "/tmp/a b", 12, "-rw-r--r--", false, localTime(1700000000, c.nanos)};
    // ordered_json keeps the order of insertion, so the dump can be compared as text. The plain
    // json type sorts its keys, so below only their number and one value are checked.
    nlohmann::ordered_json j = e;
    EXPECT_EQ(j.dump(), std::string(R"({"name":"a b","path":"/tmp/a b","size":12,"mode":"-rw-r--r--",)") +
                            R"("isDir":false,"modTime":")" + c.time + R"("})");
    nlohmann::json plain = e;
    EXPECT_EQ(plain.size(), 6u);
    EXPECT_EQ(plain["modTime"], c.time);
  }
}

TEST(Utf8Test, AcceptsWellFormedAndRejectsEverythingElse) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  // The strings holding a NUL need an explicit length; a bare literal would end at the NUL and
  // test less than it shows.
  const Case cases[] = {
      {"", true},
      {"plain ascii\n", true},
      {"gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80", true},  // ü ß € 😀
      {std::string("nul\0inside", 10), true},
      {"\xc3", false},                  // cut short
      {"\xc0\xaf", false},              // overlong "/"
      {"\xe0\x80\xaf", false},          // overlong, three bytes
      {"\xed\xa0\x80", false},          // surrogate
      {"\xf4\x90\x80\x80", false},      // above U+10FFFF
      {"\xff", false},                  // never valid
      {"\x80", false},                  // lone continuation
      {"latin1 caf\xe9 text", false},   // a Latin-1 file
  };
  for (const Case& c : cases) EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes;
}

// Nothing is special to the shell inside single quotes except the quote itself. Each one closes
// the string, adds an escaped quote and opens a new string, so it's becomes 'it'\''s'. Dollar
// signs, backticks and newlines pass unchanged.
TEST(ShellQuoteTest, WrapsInSingleQuotes) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"", "''"},
      {"/plain/path", "'/plain/path'"},
      {"it's", "'it'\\''s'"},
      {"a b$c;d`e`\\f\"g", "'a b$c;d`e`\\f\"g'"},
      {"''", "''\\'''\\'''"},
      {"new\nline", "'new\nline'"},
  };
  for (const Case& c : cases) EXPECT_EQ(ssh::shellQuote(c.in), c.out);
}

// Any negative id means "leave alone", not just -1. A group by itself keeps the leading colon,
// which is how chown tells ":100" from a user id.
TEST(ChownCmdTest, TargetFromIds) {
  struct Case {
    int64_t uid, gid;
    const char* target;
  };
  const Case cases[] = {{0, 0, "0:0"}, {1000, 100, "1000:100"}, {1000, -1, "1000"},
                        {-1, 100, ":100"}, {-1, -1, ""}, {-5, -9, ""}};
  for (const Case& c : cases) EXPECT_EQ(buildChownTarget(c.uid, c.gid), c.target);
}

// applyTo matters only for recursive calls: a plain chown touches one path whatever it says.
// Recursive "all" uses chown -R, while the two filters go through find, which passes many paths to
// each chown with "{} +".
TEST(ChownCmdTest, CommandLines) {
  struct Case {
    bool recursive;
    const char* applyTo;
    const char* cmd;
  };
  const Case cases[] = {
      {false, "all", "sudo chown 1:2 '/srv/it'\\''s here'"},
      {false, "dirs", "sudo chown 1:2 '/srv/it'\\''s here'"},
      {true, "all", "sudo chown -R 1:2 '/srv/it'\\''s here'"},
      {true, "dirs", "sudo find '/srv/it'\\''s here' -type d -exec chown 1:2 {} +"},
      {true, "files", "sudo find '/srv/it'\\''s here' -not -type d -exec chown 1:2 {} +"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(buildChownCmd("1:2", "/srv/it's here", 1, 2, c.recursive, c.applyTo), c.cmd);
  }
}

// A relative path that starts with "-" reaches chown and find as a file.
TEST(ChownCmdTest, DashPathsAreNotOptions) {
  EXPECT_EQ(buildChownCmd("1", "-R", 1, -1, false, "all"), "sudo chown 1 './-R'");
  EXPECT_EQ(buildChownCmd("1", "-delete", 1, -1, true, "files"), "sudo find './-delete' -not -type d -exec chown 1 {} +");
  EXPECT_EQ(buildChownCmd("1", "a-b", 1, -1, false, "all"), "sudo chown 1 'a-b'");
}

// The runner the app passes, played here by the local shell: one command line,
// output and error together, failure as "exit status N — output".
Result<std::string> runLocally(const std::string& cmd) {
  // The parentheses make 2>&1 cover the whole command line rather than its last part, so error
  // text lands in the same output.
  FILE* p = popen(("(" + cmd + ") 2>&1").c_str(), "r");
  if (!p) return Error{"new session: popen failed"};
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // pclose returns a wait status, not an exit code, hence the macros below.
  int status = pclose(p);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return out;
  return Error{"exit status " + std::to_string(WEXITSTATUS(status)) + " — " + out};
}

// Commands built by the session are run for real on this machine, so these tests need a working
// sudo and change actual file owners.
class ChownTest : public ::testing::Test {
 protected:
  // Chown runs no SFTP request, so a client that was never started will do.
  SFTPSession session_{std::make_shared<Client>()};
  std::vector<std::string> commands_;
  // Keeps each command line before running it, so a test can check both the text and its effect.
  CommandRunner recording_ = [this](const std::string& cmd) -> Result<std::string> {
    commands_.push_back(cmd);
    return runLocally(cmd);
  };
};

uid_t ownerOf(const std::string& p) {
  struct stat st {};
  // lstat looks at the entry itself, so a symbolic link would report its own owner and not its
  // target's.
  EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
  return st.st_uid;
}

gid_t groupOf(const std::string& p) {
  struct stat st {};
  EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
  return st.st_gid;
}

TEST_F(ChownTest, OddPathsReachTheServerAsOneWord) {
  kelvor::testing::TempDir tmp;
  for (const std::string name : {"it's", "two  blanks", "$HOME;rm -rf x", "new\nline", "back\\slash"}) {
    const std::string path = tmp.sub(name);
    std::ofstream(path) << "x";
    Status st = session_.Chown(recording_, path, ChownOpts{4242, -1, false, "all"});
    ASSERT_TRUE(st.ok()) << st.error();
    EXPECT_EQ(ownerOf(path), 4242u) << name;
    // A gid of -1 must leave the group as it was. The file is expected to have been created with
    // group 0, so the test has to run as root.
    EXPECT_EQ(groupOf(path), 0u) << name;
  }
  EXPECT_EQ(commands_.front(), "sudo chown 4242 '" + tmp.sub("it") + "'\\''s'");
}

TEST_F(ChownTest, RecursiveFiltersOnTheServer) {
  struct Case {
    const char* applyTo;
    bool top, sub, file, nested;  // which entries change
  };
  // "dirs" includes the top directory itself, and "files" means everything that is not a
  // directory, which leaves the top unchanged.
  const Case cases[] = {
      {"all", true, true, true, true},
      {"dirs", true, true, false, false},
      {"files", false, false, true, true},
  };
  for (const Case& c : cases) {
    kelvor::testing::TempDir tmp;
    const std::string top = tmp.sub("top dir");
    std::filesystem::create_directories(top + "/sub");
    std::ofstream(top + "/file") << "1";
    std::ofstream(top + "/sub/nested") << "2";
    Status st = session_.Chown(recording_, top, ChownOpts{-1, 777, true, c.applyTo});
    ASSERT_TRUE(st.ok()) << st.error();
    EXPECT_EQ(groupOf(top) == 777, c.top) << c.applyTo;
    EXPECT_EQ(groupOf(top + "/sub") == 777, c.sub) << c.applyTo;
    EXPECT_EQ(groupOf(top + "/file") == 777, c.file) << c.applyTo;
    EXPECT_EQ(groupOf(top + "/sub/nested") == 777, c.nested) << c.applyTo;
  }
}

// With neither id given, the call fails before the runner is used, so no command is recorded.
TEST_F(ChownTest, FailuresAndMissingIds) {
  Status none = session_.Chown(recording_, "/x", ChownOpts{-1, -1, false, "all"});
  EXPECT_EQ(none.error(), "must specify at least UID or GID");
  EXPECT_TRUE(commands_.empty());

  Status missing = session_.Chown(recording_, "/nonexistent/dir", ChownOpts{1, 1, false, "all"});
  ASSERT_FALSE(missing.ok());
  // A command that ran and failed gets the "chown failed: " prefix, while an error from opening
  // the channel, as below, is passed on unchanged. The tail is chown's own English message, so it
  // depends on the locale.
  EXPECT_EQ(missing.error(),
            "chown failed: exit status 1 — chown: cannot access '/nonexistent/dir': No such file or directory\n");

  CommandRunner noChannel = [](const std::string&) -> Result<std::string> {
    return Error{"new session: channel open refused"};
  };
  EXPECT_EQ(session_.Chown(noChannel, "/x", ChownOpts{1, -1, false, "all"}).error(),
            "new session: channel open refused");
}

}  // namespace
}  // namespace kelvor::sftp
