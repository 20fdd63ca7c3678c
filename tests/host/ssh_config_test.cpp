// The ~/.ssh/config reader and the import plan made from it.
#include "host/ssh_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace kelvor::host {
namespace {

using Files = std::map<std::string, std::string>;

// Include patterns are looked up in a table: exact paths, or a "*" suffix.
IncludeReader tableReader(const Files& files) {
  // Captures the table by copy, so the reader stays valid after the caller's map is gone, as with
  // the default argument of parse. Files come back in path order because the map is sorted, and no
  // match gives an empty list.
  return [files](const std::string& pattern) {
    std::vector<IncludedFile> out;
    for (const auto& [path, text] : files)
      if (sshPatternMatch(pattern, path)) out.push_back({path, text});
    return out;
  };
}

// Fixes the home directory at /home/u, so "~/k" reads as /home/u/k and a relative Include is
// looked up under /home/u/.ssh.
SSHConfig parse(const std::string& text, const Files& files = {}) {
  return parseSSHConfig(text, "/home/u/.ssh/config", "/home/u", tableReader(files));
}

// The pointer leads into the entries of the given config, so the config must outlive it. Tests
// that expect the alias check for null first or rely on it being there.
const SSHConfigEntry* find(const SSHConfig& c, const std::string& alias) {
  for (const auto& e : c.entries)
    if (e.alias == alias) return &e;
  return nullptr;
}

// The subject must match exactly but the reason only in part, so a note can be reworded around its
// key phrase.
bool hasNote(const SSHConfig& c, const std::string& what, const std::string& reasonPart) {
  for (const auto& n : c.notes)
    if (n.what == what && n.reason.find(reasonPart) != std::string::npos) return true;
  return false;
}

// An empty text means that the config gives no such value; hostName, for example, stays empty and
// is not filled with the alias.
struct EntryCase {
  const char* name;
  const char* config;
  const char* alias;
  const char* hostName;
  int64_t port;  // 0: none given
  const char* user;
  const char* identityFile;
  const char* proxyJump;
};

// GoogleTest finds this by name and uses it to print the case; without it, a failure would show
// the struct as raw bytes.
void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class EntryTable : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryTable, ReadsTheValuesThatApply) {
  const auto& c = GetParam();
  auto cfg = parse(c.config);
  const auto* e = find(cfg, c.alias);
  ASSERT_NE(e, nullptr) << c.name;
  EXPECT_EQ(e->hostName, c.hostName) << c.name;
  EXPECT_EQ(e->port.value_or(0), c.port) << c.name;
  EXPECT_EQ(e->user, c.user) << c.name;
  EXPECT_EQ(e->identityFile, c.identityFile) << c.name;
  EXPECT_EQ(e->proxyJump, c.proxyJump) << c.name;
}

// The order of the lines decides several cases. A value set earlier wins, so "User glob" above the
// first Host beats the "User mine" inside it, and "Host *" at the end only fills what is still
// unset. In "Host * !a" the negated pattern outweighs the star for a.
INSTANTIATE_TEST_SUITE_P(
    Cases, EntryTable,
    ::testing::Values(
        EntryCase{"plain", "Host web\n  HostName 10.0.0.5\n  Port 2222\n  User deploy\n", "web", "10.0.0.5", 2222,
                  "deploy", "", ""},
        EntryCase{"keywords in any case, '=' and tabs", "host db\n\tHOSTNAME=db.example\n  port = 22\n", "db",
                  "db.example", 22, "", "", ""},
        EntryCase{"quoted value with blanks", "Host q\n  IdentityFile \"~/keys/my key\"\n", "q", "", 0, "",
                  "/home/u/keys/my key", ""},
        EntryCase{"comments and blank lines", "# top\n\nHost c # trailing\n  # inside\n  User x # note\n", "c", "",
                  0, "x", "", ""},
        EntryCase{"first value wins", "Host a\n  User one\n  User two\nHost *\n  User three\n", "a", "", 0, "one",
                  "", ""},
        EntryCase{"Host * gives defaults", "Host a\n  HostName a.ex\nHost *\n  User def\n  Port 2200\n", "a", "a.ex",
                  2200, "def", "", ""},
        EntryCase{"global lines apply to all", "User glob\nHost a\n  User mine\n", "a", "", 0, "glob", "", ""},
        EntryCase{"negated pattern excludes", "Host a\nHost * !a\n  User other\n", "a", "", 0, "", "", ""},
        EntryCase{"%h in HostName", "Host box\n  HostName %h.lan\n", "box", "box.lan", 0, "", "", ""},
        EntryCase{"first IdentityFile kept", "Host k\n  IdentityFile ~/.ssh/id_a\n  IdentityFile ~/.ssh/id_b\n", "k",
                  "", 0, "", "/home/u/.ssh/id_a", ""},
        EntryCase{"ProxyJump none dropped", "Host p\n  ProxyJump none\n", "p", "", 0, "", "", ""},
        EntryCase{"ProxyJump kept as written", "Host p\n  ProxyJump admin@bastion:2022\n", "p", "", 0, "", "",
                  "admin@bastion:2022"},
        EntryCase{"two aliases share a block", "Host one two\n  User both\n", "two", "", 0, "both", "", ""}),
    [](const auto& info) {
      std::string n;
      // Test names may hold only letters, digits and underscores, so "Host * gives defaults"
      // becomes "Host___gives_defaults". Names that differ only in punctuation would collide. The
      // cast is needed because isalnum is undefined for negative char values.
      for (char ch : std::string(info.param.name)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

// Each wildcard pattern gets its own note, and a Match block is noted under the word Match.
// Neither kind makes an entry.
TEST(SSHConfigTest, WildcardHostsAndMatchBlocksAreSkippedWithANote) {
  auto cfg = parse("Host *.corp web?\n  User x\nMatch host foo\n  User y\nHost real\n");
  ASSERT_EQ(cfg.entries.size(), 1u);
  EXPECT_EQ(cfg.entries[0].alias, "real");
  EXPECT_EQ(cfg.entries[0].user, "");  // neither the wildcard nor the Match block applies
  EXPECT_TRUE(hasNote(cfg, "*.corp", "wildcard"));
  EXPECT_TRUE(hasNote(cfg, "web?", "wildcard"));
  EXPECT_TRUE(hasNote(cfg, "Match", "not imported"));
}

// Even "Match all", which would apply to every host in ssh, is dropped with its settings until the
// next Host line.
TEST(SSHConfigTest, MatchBlockSettingsDoNotLeakIntoTheNextHost) {
  auto cfg = parse("Match all\n  User leaked\nHost h\n");
  ASSERT_NE(find(cfg, "h"), nullptr);
  EXPECT_EQ(find(cfg, "h")->user, "");
}

TEST(SSHConfigTest, IncludeReadsRelativeToDotSshAndGlobs) {
  Files files{{"/home/u/.ssh/conf.d/a.conf", "Host fromA\n  Port 1001\n"},
              {"/home/u/.ssh/conf.d/b.conf", "Host fromB\n  Port 1002\n"}};
  auto cfg = parse("Include conf.d/*\nHost main\n", files);
  ASSERT_NE(find(cfg, "fromA"), nullptr);
  ASSERT_NE(find(cfg, "fromB"), nullptr);
  ASSERT_NE(find(cfg, "main"), nullptr);
  EXPECT_EQ(find(cfg, "fromA")->port.value_or(0), 1001);
  // An entry remembers the file it was read from, not the one that included it.
  EXPECT_EQ(find(cfg, "fromA")->file, "/home/u/.ssh/conf.d/a.conf");
}

// The included file has no Host line, so its User belongs to the block around the Include. The
// block goes on after the Include, which is why Port 7 still counts for inner.
TEST(SSHConfigTest, IncludeInsideAHostBlockAddsToThatBlock) {
  Files files{{"/home/u/.ssh/common", "User shared\n"}};
  auto cfg = parse("Host inner\n  Include ~/.ssh/common\n  Port 7\nHost after\n", files);
  EXPECT_EQ(find(cfg, "inner")->user, "shared");
  EXPECT_EQ(find(cfg, "inner")->port.value_or(0), 7);
  EXPECT_EQ(find(cfg, "after")->user, "");
}

// The file includes itself before its Host line, so reading goes down until the depth limit stops
// it. On the way back each level meets "Host looped" again.
TEST(SSHConfigTest, AnIncludeLoopStopsWithANote) {
  Files files{{"/home/u/.ssh/loop", "Include ~/.ssh/loop\nHost looped\n"}};
  auto cfg = parse("Include ~/.ssh/loop\n", files);
  EXPECT_TRUE(hasNote(cfg, "Include", "too deeply"));
  EXPECT_EQ(cfg.entries.size(), 1u);  // the alias is listed once, however often its file was read
}

// Two Includes per level double the work with each step down: 2, 4, 8 files and so on. A depth
// limit alone would allow that growth, so the total is limited as well, and the main file is still
// read to its end.
TEST(SSHConfigTest, AFileThatIncludesItselfTwiceIsReadABoundedNumberOfTimes) {
  Files files{{"/home/u/.ssh/twice", "Include ~/.ssh/twice ~/.ssh/twice\n"}};
  auto cfg = parse("Include ~/.ssh/twice\nHost after\n", files);
  EXPECT_TRUE(hasNote(cfg, "~/.ssh/twice", "too many included files"));
  EXPECT_NE(find(cfg, "after"), nullptr);
}

// 99999 is above the highest port, 65535, so the port stays unset and the host is kept. The
// unclosed quote ends with its line and does not swallow "Host next".
TEST(SSHConfigTest, MissingIncludeAndBadLinesAreNotedNotFatal) {
  auto cfg = parse("Include nothing-here\nHost ok\n  Port 99999\n  User \"open\nHost next\n");
  EXPECT_TRUE(hasNote(cfg, "nothing-here", "no readable file"));
  EXPECT_TRUE(hasNote(cfg, "99999", "not a port"));
  EXPECT_NE(find(cfg, "ok"), nullptr);
  EXPECT_NE(find(cfg, "next"), nullptr);
  EXPECT_FALSE(find(cfg, "ok")->port.has_value());
}

// A pattern must cover the whole text and ignores case. In "a*b*c" against "aXXbYc" the stars take
// "XX" and "Y"; "aXXbY" fails because no c is left. A question mark stands for exactly one
// character, so "web?" rejects "web12".
TEST(SSHConfigTest, PatternMatching) {
  struct {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {{"*", "anything", true}, {"web?", "web1", true}, {"web?", "web12", false},
               {"*.corp", "a.corp", true}, {"*.corp", "corp", false}, {"a*b*c", "aXXbYc", true},
               {"a*b*c", "aXXbY", false}, {"WEB", "web", true}, {"", "", true}, {"x", "", false}};
  for (const auto& c : cases) EXPECT_EQ(sshPatternMatch(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

Host existingHost(const std::string& id, const std::string& name, const std::string& addr, int64_t port,
                  const std::string& user) {
  Host h;
  h.id = id;
  h.name = name;
  h.host = addr;
  h.port = port;
  h.username = user;
  h.authType = kAuthPassword;
  return h;
}

// The second host shows what fills the gaps: the alias serves as address, the third argument as
// user name, and agent login is chosen when there is no IdentityFile. The missing port becomes 22.
TEST(SSHConfigImportTest, MapsEntriesOntoHosts) {
  auto cfg = parse("Host web\n  HostName 10.0.0.5\n  User deploy\n  IdentityFile ~/.ssh/id_web\nHost bare\n");
  auto plan = planSSHConfigImport(cfg, {}, "me");
  ASSERT_EQ(plan.hosts.size(), 2u);
  const auto& web = plan.hosts[0].host;
  EXPECT_EQ(web.name, "web");
  EXPECT_EQ(web.host, "10.0.0.5");
  EXPECT_EQ(web.port, 22);
  EXPECT_EQ(web.username, "deploy");
  EXPECT_EQ(web.authType, kAuthKey);
  EXPECT_EQ(web.keyFile, "/home/u/.ssh/id_web");
  const auto& bare = plan.hosts[1].host;
  EXPECT_EQ(bare.host, "bare");
  EXPECT_EQ(bare.username, "me");
  EXPECT_EQ(bare.authType, kAuthAgent);
}

// The stored host uses a password while the entry would be planned with the agent, yet it counts
// as the same host, so the login method plays no part in the match.
TEST(SSHConfigImportTest, ASecondImportCreatesNoDuplicates) {
  auto cfg = parse("Host web\n  HostName 10.0.0.5\n  User deploy\nHost db\n  User deploy\n");
  std::vector<Host> existing{existingHost("id-web", "web", "10.0.0.5", 22, "deploy")};
  auto plan = planSSHConfigImport(cfg, existing, "me");
  ASSERT_EQ(plan.hosts.size(), 1u);
  EXPECT_EQ(plan.hosts[0].host.name, "db");
  ASSERT_EQ(plan.skipped.size(), 1u);
  EXPECT_EQ(plan.skipped[0].what, "web");
  EXPECT_EQ(plan.skipped[0].reason, "already exists");
}

TEST(SSHConfigImportTest, ProxyJumpLinksToAnImportedOrExistingHost) {
  auto cfg = parse(
      "Host bastion\n  HostName b.example\nHost inner\n  ProxyJump bastion\n"
      "Host viaOld\n  ProxyJump ops@old.example:2022\nHost viaName\n  ProxyJump oldbox\n"
      "Host lost\n  ProxyJump nowhere\nHost chain\n  ProxyJump far,bastion\n");
  std::vector<Host> existing{existingHost("id-old", "oldbox", "old.example", 2022, "ops")};
  auto plan = planSSHConfigImport(cfg, existing, "me");
  auto item = [&](const std::string& name) -> const SSHConfigImportPlan::Item& {
    for (const auto& i : plan.hosts)
      if (i.host.name == name) return i;
    ADD_FAILURE() << name;
    // A reference has to be returned even when the name is missing; the failure is already
    // recorded, and the first host merely stands in.
    return plan.hosts[0];
  };
  ASSERT_TRUE(item("inner").jumpItem.has_value());
  EXPECT_EQ(plan.hosts[*item("inner").jumpItem].host.name, "bastion");
  EXPECT_EQ(item("viaOld").jumpHostId, "id-old");
  EXPECT_EQ(item("viaName").jumpHostId, "id-old");
  EXPECT_FALSE(item("lost").jumpItem.has_value());
  EXPECT_EQ(item("lost").jumpHostId, "");
  ASSERT_TRUE(item("chain").jumpItem.has_value());
  EXPECT_EQ(plan.hosts[*item("chain").jumpItem].host.name, "bastion");
  bool notedLost = false, notedChain = false;
  for (const auto& s : plan.skipped) {
    // The flags collect over all notes, so the position of a note in the list does not matter.
    notedLost |= s.what == "nowhere" && s.reason.find("not found") != std::string::npos;
    notedChain |= s.what == "far,bastion" && s.reason.find("last hop") != std::string::npos;
  }
  EXPECT_TRUE(notedLost);
  EXPECT_TRUE(notedChain);
}

TEST(SSHConfigImportTest, ReadsRealIncludedFilesWithGlob) {
  // The process id keeps test runs at the same time out of each other's directory.
  auto dir = std::filesystem::temp_directory_path() / ("sshcfg-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // glob is read.
  std::ofstream(dir / "one.conf") << "Host g1\n";
  std::ofstream(dir / "two.conf") << "Host g2\n";
  auto files = readIncludedFiles((dir / "*.conf").string());
  // Cleans up before the checks, since a failed ASSERT would leave the test and the directory
  // behind. The contents are already in memory by then.
  std::filesystem::remove_all(dir);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].text, "Host g1\n");
  EXPECT_NE(files[1].path.find("two.conf"), std::string::npos);
}

}  // namespace
}  // namespace kelvor::host
