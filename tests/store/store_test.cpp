/*
 * Opens the settings and hosts store on real SQLite files and checks what is on disk as well as
 * what the calls return. Each test first makes a UserEnv, which points the configuration folder at
 * a temporary one, and only then calls Store::open, which has to find the changed environment.
 * Schema and journal mode are read through the store's own connection. The other tests prepare a
 * folder, an old database or a damaged file beforehand, or close the store and look at what
 * remains.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "common/paths.h"
#include "store/store.h"
#include "support/temp_dir.h"

namespace kelvor::store {
namespace {

// Returns the column names in table order: table_info gives one row per column, with the name at
// index 1. The table name is pasted into the statement, so pass fixed names only.
std::vector<std::string> columns(Store& s, const std::string& table) {
  std::vector<std::string> out;
  auto r = s.db().with([&](const Conn& c) -> Status {
    auto st = c.prepare("PRAGMA table_info(" + table + ")");
    if (!st) return std::move(st).takeError();
    while (st.value().step().value()) out.push_back(st.value().text(1));
    return {};
  });
  EXPECT_TRUE(r.ok());
  return out;
}

TEST(Store, FirstOpenCreatesFolderAndSchema) {
  // Declared before the store, so it is destroyed after it and the folder is removed only when the
  // store has gone.
  testing::UserEnv env;
  auto s = Store::open();
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_EQ(s.value()->dir(), env.dataDir());
  struct stat st {};
  ASSERT_EQ(stat(env.dataDir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  auto hostCols = columns(*s.value(), "hosts");
  // Stops the test before the fixed indexes below could run past the end. It asks for at least 18,
  // so columns added at the end do not break it.
  ASSERT_GE(hostCols.size(), 18u);
  EXPECT_EQ(hostCols[15], "locked");
  EXPECT_EQ(hostCols[17], "updated_at");
  EXPECT_EQ(columns(*s.value(), "port_forwards").size(), 10u);
  EXPECT_EQ(columns(*s.value(), "settings").size(), 2u);
  EXPECT_EQ(columns(*s.value(), "snippets").size(), 5u);
  std::string mode = s.value()->db().with([](const Conn& c) -> Result<std::string> {
    auto st = c.prepare("PRAGMA journal_mode");
    (void)st.value().step();
    return st.value().text(0);
  }).value();
  EXPECT_EQ(mode, "wal");
}

// A folder made earlier with group and other access (by hand, by a restore)
// is made this user's only, and so are the database files in it.
TEST(Store, ExistingOpenFolderAndFilesBecomeOwnerOnly) {
  testing::UserEnv env;
  ASSERT_TRUE(makeDirs(env.dataDir(), 0700).ok());
  // Widens the folder after makeDirs, so that the first open already meets one that others can
  // read.
  ASSERT_EQ(chmod(env.dataDir().c_str(), 0755), 0);
  const std::string db = env.dataDir() + "/kelvssh.db";
  {
    auto first = Store::open();
    ASSERT_TRUE(first.ok()) << first.error();
    ASSERT_TRUE(first.value()->setSetting("k", "v").ok());
    ASSERT_TRUE(first.value()->close().ok());
  }
  // Access is widened again, now with the database file in place, so that the second open has both
  // to repair.
  ASSERT_EQ(chmod(env.dataDir().c_str(), 0755), 0);
  ASSERT_EQ(chmod(db.c_str(), 0644), 0);
  auto s = Store::open();
  ASSERT_TRUE(s.ok()) << s.error();
  ASSERT_TRUE(s.value()->setSetting("k", "w").ok());  // writes the -wal and -shm files
  struct stat st {};
  ASSERT_EQ(stat(env.dataDir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  for (const char* suffix : {"", "-wal", "-shm"}) {
    ASSERT_EQ(stat((db + suffix).c_str(), &st), 0) << suffix;
    // Tests only the group and other bits: 0644 would leave 044 and fail, while 0600 leaves 0.
    EXPECT_EQ(st.st_mode & 077, 0u) << suffix << " " << std::oct << (st.st_mode & 0777);
  }
}

TEST(Store, OldDatabaseGainsLockedAndTmuxColumns) {
  testing::UserEnv env;
  ASSERT_TRUE(makeDirs(env.dataDir(), 0700).ok());
  {
    // Writes the old table through Database directly, so none of the store's own setup runs. The
    // scope ends the connection before Store::open reads the file.
    Database db;
    ASSERT_TRUE(db.open(env.dataDir() + "/kelvssh.db").ok());
    ASSERT_TRUE(db.with([](const Conn& c) {
                    return c.exec(
                        "CREATE TABLE hosts (id TEXT PRIMARY KEY, name TEXT NOT NULL, host TEXT NOT NULL, port "
                        "INTEGER NOT NULL DEFAULT 22, username TEXT NOT NULL, auth_type TEXT NOT NULL DEFAULT "
                        "'password', password TEXT, key_file TEXT, key_passphrase TEXT, cert_file TEXT, jump_host_id "
                        "TEXT, color TEXT, group_name TEXT, favorite INTEGER NOT NULL DEFAULT 0, sort_order INTEGER "
                        "NOT NULL DEFAULT 0, created_at DATETIME DEFAULT CURRENT_TIMESTAMP, updated_at DATETIME "
                        "DEFAULT CURRENT_TIMESTAMP);"
                        "INSERT INTO hosts (id, name, host, username) VALUES ('h1', 'old', 'example.org', 'bob');");
                  }).ok());
  }
  auto s = Store::open();
  ASSERT_TRUE(s.ok()) << s.error();
  auto cols = columns(*s.value(), "hosts");
  // Looked up by name, as the position differs from a new database: in this old table index 15 is
  // created_at, not locked.
  EXPECT_NE(std::find(cols.begin(), cols.end(), "locked"), cols.end());
  EXPECT_NE(std::find(cols.begin(), cols.end(), "tmux_auto_attach"), cols.end());
  EXPECT_NE(std::find(cols.begin(), cols.end(), "tmux_session_name"), cols.end());
  auto row = s.value()->db().with([](const Conn& c) -> Result<std::string> {
    // In SQL, joining with NULL gives NULL, so the expected "old|0|0" also shows that the existing
    // row got real zeros in the new columns.
    auto st = c.prepare("SELECT name || '|' || locked || '|' || tmux_auto_attach FROM hosts WHERE id = 'h1'");
    (void)st.value().step();
    return st.value().text(0);
  });
  EXPECT_EQ(row.value(), "old|0|0");
}

TEST(Store, NotADatabaseFailsAndLeavesFileUntouched) {
  testing::UserEnv env;
  ASSERT_TRUE(makeDirs(env.dataDir(), 0700).ok());
  const std::string path = env.dataDir() + "/kelvssh.db";
  const std::string garbage(8192, 'x');
  { std::ofstream(path, std::ios::binary) << garbage; }
  auto s = Store::open();
  ASSERT_FALSE(s.ok());
  // The prefix tells which step failed: the folder was usable, and the error came from the content
  // of the file.
  EXPECT_EQ(s.error().rfind("migrate: ", 0), 0u) << s.error();
  std::ifstream in(path, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, garbage);
}

TEST(Store, UncreatableFolderFailsWithMkdir) {
  testing::UserEnv env;
  // A file where the configuration folder should be.
  { std::ofstream(env.configDir() + "/KelvorSSH") << "file"; }
  auto s = Store::open();
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error().rfind("mkdir: ", 0), 0u) << s.error();
}

TEST(Store, SettingsRoundTripAndFallback) {
  testing::UserEnv env;
  auto s = std::move(Store::open()).value();
  EXPECT_EQ(s->getSetting("k", "fb"), "fb");
  ASSERT_TRUE(s->setSetting("k", "").ok());
  // An empty value that was stored is not a missing one, so the fallback must not replace it.
  EXPECT_EQ(s->getSetting("k", "fb"), "");
  ASSERT_TRUE(s->setSetting("k", "v1").ok());
  ASSERT_TRUE(s->setSetting("k", "v2").ok());
  EXPECT_EQ(s->getSetting("k", "fb"), "v2");
  auto all = s->getAllSettings();
  ASSERT_TRUE(all.has_value());
  // One entry after three writes shows that setting a key again replaces its row, and that the
  // fallback given to getSetting was not stored.
  EXPECT_EQ(all->size(), 1u);
  EXPECT_EQ(all->at("k"), "v2");
}

TEST(Store, ReopenKeepsData) {
  testing::UserEnv env;
  {
    auto s = std::move(Store::open()).value();
    ASSERT_TRUE(s->setSetting("a", "1").ok());
    ASSERT_TRUE(s->close().ok());
  }
  auto s = std::move(Store::open()).value();
  // The fallback differs from the stored value, so a lost row cannot pass as a kept one.
  EXPECT_EQ(s->getSetting("a", ""), "1");
}

// After close the object can still be called: reads give the fallback or no map, and a write
// reports an error.
TEST(Store, ClosedStoreFallsBack) {
  testing::UserEnv env;
  auto s = std::move(Store::open()).value();
  ASSERT_TRUE(s->close().ok());
  EXPECT_EQ(s->getSetting("a", "fb"), "fb");
  EXPECT_FALSE(s->getAllSettings().has_value());
  EXPECT_FALSE(s->setSetting("a", "1").ok());
}

}  // namespace
}  // namespace kelvor::store
