// The quoting rule and remoteDirOf, with the quoted words checked by a real shell.
#include "ssh/shell_quote.h"

#include <gtest/gtest.h>

#include "support/run_shell.h"

namespace kelvor::ssh {
namespace {

using kelvor::testing::runShell;

// The cases fix the rule: the word goes in single quotes, and each quote inside it closes them,
// adds an escaped quote and opens them again, so it's becomes 'it'\''s'. An empty value still
// gives '', or the word would vanish from the command.
TEST(ShellQuote, Table) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "''"},
      {"plain", "'plain'"},
      {"it's", "'it'\\''s'"},
      {"'", "''\\'''"},
      {"''", "''\\'''\\'''"},
      {"a b", "'a b'"},
      {"$HOME;rm -rf /", "'$HOME;rm -rf /'"},
      {"back\\slash", "'back\\slash'"},
      {"\"dq\"", "'\"dq\"'"},
      {"line\nbreak", "'line\nbreak'"},
      {"`id`", "'`id`'"},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(shellQuote(in), out);
  }
}

TEST(ShellQuote, ShellSeesOneUnchangedWord) {
  const std::vector<std::string> values = {
      "",
      "simple",
      "/data/it's here/a.zip",
      "with  two  blanks ",
      " leading",
      "$HOME $(id) ${PATH}",
      "a;b && c || d | e > f < g & h",
      "multi\nline\nname\n",
      "back`tick`s",
      "quote'in'side''",
      "\\'\\\\'",
      "star * and ? and [a-z] ~ and ~user",
      "tab\there",
      "#comment-looking",
      "!bang !! !$",
      "\x01\x7f\xc3\xa9 bytes",
  };
  for (const std::string& v : values) {
    SCOPED_TRACE(v);
    // "set --" shows how many words the shell made and printf shows the first one exactly.
    auto r = runShell("set -- " + shellQuote(v) + "; printf '%d:%s' \"$#\" \"$1\"");
    EXPECT_EQ(r.status, 0) << r.output;
    // The count catches a value that was split or dropped. runShell collects standard error too,
    // so a complaint from the shell also breaks the comparison.
    EXPECT_EQ(r.output, "1:" + v);
  }
}

TEST(ShellQuote, QuotedPathReachesTheFileSystem) {
  char tmpl[] = "/tmp/kelvor-quote-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  std::string name = dir + "/it's a $file; `x`\n.txt";
  auto r = runShell("printf hello > " + shellQuote(name) + " && cat " + shellQuote(name));
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "hello");
  // Looks the file up by its unquoted name without a shell. The two commands above could agree on
  // a wrong name, and this would show it.
  EXPECT_EQ(access(name.c_str(), F_OK), 0);
  EXPECT_EQ(runShell("rm -rf " + shellQuote(dir)).status, 0);
}

// The cases fix the order: trailing slashes go first, then the last part with one slash before it.
// So "/data/sub///" gives "/data", while "/data//a.zip" keeps a slash and gives "/data/". A name
// of slashes alone gives ".", but "/a.zip" gives "/".
TEST(RemoteDirOf, Table) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/data/a.zip", "/data"},
      {"/a.zip", "/"},
      {"a.zip", "."},
      {"", "."},
      {"dir/a.zip", "dir"},
      {"/data/sub/", "/data"},
      {"/data/sub///", "/data"},
      {"/data//a.zip", "/data/"},
      {"/top/", "/"},
      {"/", "."},
      {"///", "."},
      {"it's dir/a b.tgz", "it's dir"},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(remoteDirOf(in), out);
  }
}

}  // namespace
}  // namespace kelvor::ssh
