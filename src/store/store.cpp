/*
 * Opens the per-user SQLite database, brings its tables up to the current shape and reads and
 * writes the settings table. Opening prepares the folder first, then the file, then the schema,
 * and hands out a Store only when all three succeeded. Queries run as callbacks of db_.with, which
 * holds a non-recursive mutex throughout, so a callback that calls another Store method using the
 * database would deadlock.
 */
#include "store/store.h"

#include "common/paths.h"

namespace kelvor::store {
namespace {

// IF NOT EXISTS leaves an existing table as it is, so a column added only here never reaches older
// databases; it needs an ALTER below as well. auto_reconnect exists only as an ALTER, which new
// databases run too.
constexpr const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS hosts (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  host TEXT NOT NULL,
  port INTEGER NOT NULL DEFAULT 22,
  username TEXT NOT NULL,
  auth_type TEXT NOT NULL DEFAULT 'password',
  password TEXT,
  key_file TEXT,
  key_passphrase TEXT,
  cert_file TEXT,
  jump_host_id TEXT,
  color TEXT,
  group_name TEXT,
  favorite INTEGER NOT NULL DEFAULT 0,
  sort_order INTEGER NOT NULL DEFAULT 0,
  locked INTEGER NOT NULL DEFAULT 0,
  created_at DATETIME DEFAULT CURRENT_TIMESTAMP,
  updated_at DATETIME DEFAULT CURRENT_TIMESTAMP,
  tmux_auto_attach INTEGER NOT NULL DEFAULT 0,
  tmux_session_name TEXT
);
CREATE TABLE IF NOT EXISTS port_forwards (
  id TEXT PRIMARY KEY,
  host_id TEXT NOT NULL REFERENCES hosts(id) ON DELETE CASCADE,
  label TEXT,
  direction TEXT NOT NULL DEFAULT 'local',
  local_host TEXT DEFAULT '127.0.0.1',
  local_port INTEGER NOT NULL,
  remote_host TEXT NOT NULL,
  remote_port INTEGER NOT NULL,
  auto_start INTEGER NOT NULL DEFAULT 0,
  created_at DATETIME DEFAULT CURRENT_TIMESTAMP
);
CREATE TABLE IF NOT EXISTS settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS snippets (
  id TEXT PRIMARY KEY,
  trigger TEXT NOT NULL UNIQUE,
  command TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT '',
  created_at DATETIME DEFAULT CURRENT_TIMESTAMP
);
)SQL";

// Columns added after the first release; each ALTER fails harmlessly when the
// table is missing (new database) or the column exists (current database).
constexpr const char* kAddedColumns[] = {
    "ALTER TABLE hosts ADD COLUMN locked INTEGER NOT NULL DEFAULT 0",
};
// The tmux choice of the host editor lives with the host; added after the
// tables exist so that older databases gain it too.
constexpr const char* kTmuxColumns[] = {
    "ALTER TABLE hosts ADD COLUMN tmux_auto_attach INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE hosts ADD COLUMN tmux_session_name TEXT",
    // Whether a connection that drops by itself is dialled again on its own.
    "ALTER TABLE hosts ADD COLUMN auto_reconnect INTEGER NOT NULL DEFAULT 0",
};

}  // namespace

Result<std::unique_ptr<Store>> Store::open() {
  auto cfg = userConfigDir();
  if (!cfg) return wrapError("config dir", cfg.error());
  return openIn(cfg.value() + "/" + kDataFolderName);
}

Result<std::unique_ptr<Store>> Store::openIn(const std::string& dataDir) {
  if (auto st = makeDirs(dataDir, 0700); !st) return wrapError("mkdir", st.error());
  // The folder holds the host list and the key to its secrets: this user's only.
  keepToOwner(dataDir);
  auto s = std::unique_ptr<Store>(new Store());
  s->dir_ = dataDir;
  const std::string dbPath = dataDir + "/" + kDatabaseFileName;
  if (auto st = s->db_.open(dbPath); !st) return wrapError("open db", st.error());
  // SQLite gives its -wal and -shm files the database file's mode.
  for (const char* suffix : {"", "-wal", "-shm"}) keepToOwner(dbPath + suffix);
  // Comes after the modes are set, because the switch to WAL can create the side files, which copy
  // the database file's mode.
  if (auto st = s->migrate(); !st) {
    (void)s->db_.close();
    return wrapError("migrate", st.error());
  }
  return s;
}

Status Store::migrate() {
  return db_.with([](const Conn& c) -> Status {
    if (auto st = c.exec("PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON;"); !st) return st;
    for (const char* sql : kAddedColumns) (void)c.exec(sql);
    if (auto st = c.exec(kSchema); !st) return st;
    // Must follow kSchema: on a new database hosts exists only from there on. The two tmux columns
    // then fail as duplicates and auto_reconnect is added.
    for (const char* sql : kTmuxColumns) (void)c.exec(sql);
    return {};
  });
}

Status Store::close() { return db_.close(); }

std::string Store::getSetting(const std::string& key, const std::string& fallback) {
  auto r = db_.with([&](const Conn& c) -> Result<std::string> {
    auto st = c.prepare("SELECT value FROM settings WHERE key = ?");
    if (!st) return std::move(st).takeError();
    st.value().bind(1, key);
    auto row = st.value().step();
    if (!row) return std::move(row).takeError();
    // A missing row becomes an error so that it takes the same path to the fallback as a failed
    // read. A stored empty text is a row and is returned as it is.
    if (!row.value()) return Error{"no rows"};
    return st.value().text(0);
  });
  return r ? r.value() : fallback;
}

Status Store::setSetting(const std::string& key, const std::string& value) {
  return db_.with([&](const Conn& c) -> Status {
    auto st = c.prepare("INSERT OR REPLACE INTO settings (key, value) VALUES (?, ?)");
    if (!st) return std::move(st).takeError();
    // key is the primary key, so REPLACE removes the old row and a key never has two values.
    return st.value().bind(1, key).bind(2, value).run();
  });
}

std::optional<std::unordered_map<std::string, std::string>> Store::getAllSettings() {
  using Map = std::unordered_map<std::string, std::string>;
  auto r = db_.with([&](const Conn& c) -> Result<Map> {
    auto st = c.prepare("SELECT key, value FROM settings");
    if (!st) return std::move(st).takeError();
    Map m;
    for (;;) {
      auto row = st.value().step();
      // A failure midway discards the rows gathered so far: callers get nullopt, not a partial
      // map. An empty table gives an empty map.
      if (!row) return std::move(row).takeError();
      if (!row.value()) break;
      // SQLite allows NULL in a TEXT primary key, and text() would turn it into "", filing the row
      // under an empty key.
      if (st.value().isNull(0) || st.value().isNull(1)) continue;
      m[st.value().text(0)] = st.value().text(1);
    }
    return m;
  });
  if (!r) return std::nullopt;
  return std::move(r).value();
}

}  // namespace kelvor::store
