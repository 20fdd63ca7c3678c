// Pins the host record's outside forms to the byte: the bridge JSON written
// and read, the row stored in the hosts table and read back, and the export
// file. A host with every field set and one with every field at its default.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/paths.h"
#include "host/manager.h"
#include "services/host_export.h"
#include "support/temp_dir.h"

namespace kelvor::host {
namespace {

// Compares host and forward records with fixed text at each place they leave memory: JSON for the
// page, SQLite rows and the export file. The builders below make one filled record and one default
// record, and the JSON constants hold the text each must give. The readers are checked by writing
// their result back through toJson, so a reading test also relies on the writer. Store tests save
// through Manager, look at the row with plain SQL, then read it back through get and list. Key
// order, omitted keys and error wording all count, since whole strings are compared.
Timestamp at(int64_t unixSeconds, int32_t nanos, int32_t offsetSeconds) {
  Timestamp t;
  t.unixSeconds = unixSeconds;
  t.nanos = nanos;
  t.offsetSeconds = offsetSeconds;
  return t;
}

// Each field differs from its default, so a key dropped by a writer or reader shows up in the
// comparison. The name carries double quotes and the two-byte UTF-8 form of ü, which tests
// escaping, and the sort order is negative to show that the sign survives.
HostConfig fullConfig() {
  HostConfig h;
  h.id = "id-full";
  h.name = "web \"prod\" \xc3\xbc";
  h.host = "web.example.org";
  h.port = 2222;
  h.username = "alice";
  h.authType = kAuthCert;
  h.password = "pw";
  h.keyFile = "/k/id";
  h.keyPassphrase = "phrase";
  h.certFile = "/k/id-cert.pub";
  h.jumpHostId = "id-jump";
  h.color = "#ff0000";
  h.group = "prod";
  h.favorite = true;
  h.sortOrder = -7;
  h.locked = true;
  h.tmuxAutoAttach = true;
  h.tmuxSessionName = "work";
  h.autoReconnect = true;
  return h;
}

Host fullHost() {
  Host h;
  // Assigns the config part of the Host alone; the two timestamps belong to Host and are set
  // separately below.
  static_cast<HostConfig&>(h) = fullConfig();
  // 1709644029 is 13:07:09 UTC, so an offset of 3600 seconds prints as 14:07:09 with +01:00, and
  // 500000000 nanoseconds print as .5 without trailing zeros.
  h.createdAt = at(1709644029, 500000000, 3600);
  h.updatedAt = at(1709644030, 0, 0);
  return h;
}

Host defaultHost() {
  Host h;
  h.createdAt = at(0, 0, 0);
  // One nanosecond forces all nine fraction digits. The offset of -5400 seconds is -01:30, which
  // moves the epoch back to 22:30 on the day before and so tests a negative offset that is not a
  // whole hour.
  h.updatedAt = at(0, 1, -5400);
  return h;
}

constexpr const char* kFullConfigJson =
    R"({"id":"id-full","name":"web \"prod\" ü","host":"web.example.org","port":2222,"username":"alice",)"
    R"("auth_type":"cert","password":"pw","key_file":"/k/id","key_passphrase":"phrase",)"
    R"("cert_file":"/k/id-cert.pub","jump_host_id":"id-jump","color":"#ff0000","group":"prod",)"
    R"("favorite":true,"sort_order":-7,"locked":true,"tmux_auto_attach":true,"tmux_session_name":"work",)"
    R"("auto_reconnect":true})";

// Shows which keys survive at their default. The id, the secrets, the file paths, jump host,
// color, group, session name and auto_reconnect vanish when empty or false, while name, host,
// port, username, auth_type, favorite, sort_order, locked and tmux_auto_attach are written
// regardless.
constexpr const char* kDefaultConfigJson =
    R"({"name":"","host":"","port":0,"username":"","auth_type":"","favorite":false,"sort_order":0,)"
    R"("locked":false,"tmux_auto_attach":false})";

TEST(HostRecordGolden, BridgeJsonWritten) {
  EXPECT_EQ(toJson(fullConfig()).dump(), kFullConfigJson);
  EXPECT_EQ(toJson(HostConfig{}).dump(), kDefaultConfigJson);
  const std::string full = kFullConfigJson;
  // A Host is written as its config followed by the two timestamps, so the expected text is the
  // config JSON with its closing brace cut off and the extra keys appended.
  EXPECT_EQ(toJson(fullHost()).dump(), full.substr(0, full.size() - 1) +
                                           R"(,"created_at":"2024-03-05T14:07:09.5+01:00",)"
                                           R"("updated_at":"2024-03-05T13:07:10Z"})");
  const std::string def = kDefaultConfigJson;
  EXPECT_EQ(toJson(defaultHost()).dump(), def.substr(0, def.size() - 1) +
                                              R"(,"created_at":"1970-01-01T00:00:00Z",)"
                                              R"("updated_at":"1969-12-31T22:30:00.000000001-01:30"})");
}

// The record read is compared through its JSON, which covers all fields at once. A field left out
// by both reader and writer would still be caught, because the text is a fixed constant.
TEST(HostRecordGolden, BridgeJsonRead) {
  auto full = hostConfigFromJson(nlohmann::json::parse(kFullConfigJson));
  ASSERT_TRUE(full.ok()) << full.error();
  EXPECT_EQ(toJson(full.value()).dump(), kFullConfigJson);
  // Timestamps and unknown keys are not part of the record read from the page.
  auto withExtras = nlohmann::json::parse(kFullConfigJson);
  withExtras["created_at"] = "2024-03-05T14:07:09Z";
  withExtras["exported_id"] = "x";
  auto extras = hostConfigFromJson(withExtras);
  ASSERT_TRUE(extras.ok()) << extras.error();
  EXPECT_EQ(toJson(extras.value()).dump(), kFullConfigJson);

  // An empty object and an object that spells out the defaults must give the same record, so a
  // missing key is not an error and counts as the zero value.
  for (const char* empty : {"{}", kDefaultConfigJson}) {
    auto def = hostConfigFromJson(nlohmann::json::parse(empty));
    ASSERT_TRUE(def.ok()) << def.error();
    EXPECT_EQ(toJson(def.value()).dump(), kDefaultConfigJson) << empty;
  }
  // Null reads as missing.
  auto nulls = nlohmann::json::parse(kFullConfigJson);
  // The binding refers to the element inside the object, so the assignment changes nulls in place
  // and keeps its keys.
  for (auto& [key, value] : nulls.items()) value = nullptr;
  auto fromNulls = hostConfigFromJson(nulls);
  ASSERT_TRUE(fromNulls.ok()) << fromNulls.error();
  EXPECT_EQ(toJson(fromNulls.value()).dump(), kDefaultConfigJson);
}

// One JSON text and the error its reading gives; no error: it reads.
struct ReadCase {
  // Has to be well-formed JSON, because the parse call throws on a syntax error before the reader
  // runs; only types and keys may be wrong.
  const char* json;
  const char* error;
};

// A template because the host and forward readers return different result types; it needs only
// ok() and error() from them.
template <class Reader>
void expectReadResults(Reader read, const std::vector<ReadCase>& cases) {
  for (const auto& c : cases) {
    auto r = read(nlohmann::json::parse(c.json));
    if (c.error == nullptr) {
      EXPECT_TRUE(r.ok()) << c.json << ": " << r.error();
      continue;
    }
    // A failed ASSERT leaves this helper but not the test that called it, so the remaining cases
    // are skipped while the caller goes on.
    ASSERT_FALSE(r.ok()) << c.json;
    EXPECT_EQ(r.error(), c.error) << c.json;
  }
}

// No value is converted to fit: 22.5 is not cut to 22, "22" is not parsed, and 1 or 0 does not
// stand for a boolean. 9223372036854775808 is one more than the largest int64_t, so it must be
// refused instead of wrapping to a negative port. Keys outside the record are ignored even when
// their type would be wrong, as the last case shows.
TEST(HostRecordGolden, BridgeJsonTypeErrors) {
  expectReadResults(hostConfigFromJson, {
      {R"({"id":1})", "field id: expected string"},
      {R"({"name":false})", "field name: expected string"},
      {R"({"host":[]})", "field host: expected string"},
      {R"({"port":"22"})", "field port: expected integer"},
      {R"({"port":22.5})", "field port: expected integer"},
      {R"({"port":9223372036854775808})", "field port: expected integer"},
      {R"({"username":{}})", "field username: expected string"},
      {R"({"auth_type":1})", "field auth_type: expected string"},
      {R"({"password":1})", "field password: expected string"},
      {R"({"key_file":1})", "field key_file: expected string"},
      {R"({"key_passphrase":1})", "field key_passphrase: expected string"},
      {R"({"cert_file":1})", "field cert_file: expected string"},
      {R"({"jump_host_id":1})", "field jump_host_id: expected string"},
      {R"({"color":1})", "field color: expected string"},
      {R"({"group":1})", "field group: expected string"},
      {R"({"favorite":1})", "field favorite: expected boolean"},
      {R"({"sort_order":true})", "field sort_order: expected integer"},
      {R"({"locked":"yes"})", "field locked: expected boolean"},
      {R"({"tmux_auto_attach":0})", "field tmux_auto_attach: expected boolean"},
      {R"({"tmux_session_name":1})", "field tmux_session_name: expected string"},
      {R"({"auto_reconnect":"true"})", "field auto_reconnect: expected boolean"},
      // The first wrong field in record order is the one named.
      {R"({"auto_reconnect":1,"port":"x","name":1})", "field name: expected string"},
      {R"({"created_at":1,"group_name":1,"exported_id":1})", nullptr},
  });
  // The top-level check has its own message, without a field name.
  auto notObject = hostConfigFromJson(nlohmann::json::parse("[1]"));
  ASSERT_FALSE(notObject.ok());
  EXPECT_EQ(notObject.error(), "expected object");
}

// Gives each test a fresh user environment with a store, an encrypter and a manager. Members are
// constructed in the order declared and destroyed in reverse, and each one uses those above it, so
// the order must stay.
class HostRecordStoreGolden : public ::testing::Test {
 protected:
  // Must come first: Store::open() takes no path and finds its directory through this environment.
  kelvor::testing::UserEnv env;
  // The result is moved from so that value() can hand over the unique_ptr, which cannot be copied.
  std::unique_ptr<store::Store> store = std::move(store::Store::open()).value();
  std::unique_ptr<crypto::Encrypter> enc = std::move(crypto::Encrypter::open(store->dir())).value();
  Manager mgr{*store, *enc};

  // Every column of the row but the secrets and timestamps, each as SQLite's
  // quote() shows it (so an integer, a text and a NULL all read differently).
  std::string plainColumns(const std::string& id) {
    // Joins the columns into one string, so a single comparison covers the row. In SQL, || with a
    // NULL operand gives NULL, but quote() turns NULL into the word NULL, so one empty column
    // cannot blank out the rest. The last two parts give the storage type of created_at and 1 or 0
    // for whether both timestamps are equal, since their actual values depend on the clock.
    return store->db()
        .with([&](const store::Conn& c) -> Result<std::string> {
          auto st = c.prepare(
              "SELECT quote(id) || '|' || quote(name) || '|' || quote(host) || '|' || quote(port) || '|' || "
              "quote(username) || '|' || quote(auth_type) || '|' || quote(key_file) || '|' || quote(cert_file) "
              "|| '|' || quote(jump_host_id) || '|' || quote(color) || '|' || quote(group_name) || '|' || "
              "quote(favorite) || '|' || quote(sort_order) || '|' || quote(locked) || '|' || "
              "quote(tmux_auto_attach) || '|' || quote(tmux_session_name) || '|' || quote(auto_reconnect) || '|' "
              "|| typeof(created_at) || '|' || (created_at = updated_at) FROM hosts WHERE id = ?");
          if (!st) return std::move(st).takeError();
          // Parameters are numbered from 1, while the result column read below is numbered from 0.
          st.value().bind(1, id);
          auto row = st.value().step();
          if (!row) return std::move(row).takeError();
          // A missing row is reported as an error, so a wrong id is not mistaken for a row of
          // empty columns.
          if (!row.value()) return Error{"no row"};
          return st.value().text(0);
        })
        .value();
  }
  std::string rawColumn(const std::string& id, const std::string& column) {
    return store->db()
        .with([&](const store::Conn& c) -> Result<std::string> {
          // A column name cannot be a bound parameter, so it is pasted into the SQL. Callers pass
          // fixed column names only; the id, which is a value, is bound.
          auto st = c.prepare("SELECT quote(" + column + ") FROM hosts WHERE id = ?");
          if (!st) return std::move(st).takeError();
          st.value().bind(1, id);
          (void)st.value().step();
          return st.value().text(0);
        })
        .value();
  }
  // Runs SQL directly on the store's database, past Manager, so that tests can plant rows and
  // values that a save would not produce.
  Status exec(const std::string& sql) {
    return store->db().with([&](const store::Conn& c) { return c.exec(sql); });
  }
  // The bridge JSON of a stored host without its timestamps.
  static std::string configJson(const Host& h) { return toJson(static_cast<const HostConfig&>(h)).dump(); }
};

// Booleans land as the integers 1 or 0, port and sort order as unquoted integers, and the
// timestamps as text. The closing 1 says that a first save writes the same time to created_at and
// updated_at.
TEST_F(HostRecordStoreGolden, FullHostRow) {
  auto id = mgr.save(fullConfig());
  ASSERT_TRUE(id.ok()) << id.error();
  EXPECT_EQ(id.value(), "id-full");
  EXPECT_EQ(plainColumns("id-full"),
            "'id-full'|'web \"prod\" \xc3\xbc'|'web.example.org'|2222|'alice'|'cert'|'/k/id'|'/k/id-cert.pub'|"
            "'id-jump'|'#ff0000'|'prod'|1|-7|1|1|'work'|1|text|1");
  // Secrets are stored as ciphertext text that decrypts to the value.
  for (auto [column, plain] : {std::pair{"password", "pw"}, std::pair{"key_passphrase", "phrase"}}) {
    // Still carries the quotes added by quote(), which are stripped below to get the stored text.
    const std::string quoted = rawColumn("id-full", column);
    ASSERT_GE(quoted.size(), 2u);
    // Rules out the other forms quote() can give: NULL, a bare number, or a blob written as
    // X'...'.
    ASSERT_EQ(quoted.front(), '\'');
    const std::string stored = quoted.substr(1, quoted.size() - 2);
    EXPECT_NE(stored, plain);
    // The ciphertext itself is not pinned; what counts is that the same encrypter turns it back
    // into the value.
    EXPECT_EQ(enc->decrypt(stored), plain) << column;
  }
  auto got = mgr.get("id-full");
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(configJson(got.value()), kFullConfigJson);
  // The save takes the time from the clock, so the test can only require that both are equal, not
  // what they are.
  EXPECT_EQ(formatRfc3339(got.value().createdAt), formatRfc3339(got.value().updatedAt));
  // Reading one host and listing all of them are separate calls, so the list is checked for
  // decrypted secrets and complete fields as well.
  auto listed = mgr.list();
  ASSERT_TRUE(listed.ok()) << listed.error();
  ASSERT_EQ(listed.value().size(), 1u);
  EXPECT_EQ(configJson(listed.value()[0]), kFullConfigJson);
}

// Saving a default record fills in two things: an id is generated and port 0 becomes 22. The other
// fields are stored as given, so auth_type stays an empty text and does not fall back to the
// column's own default of 'password'. Unset texts are stored as '' and not as NULL.
TEST_F(HostRecordStoreGolden, DefaultHostRow) {
  auto id = mgr.save(HostConfig{});
  ASSERT_TRUE(id.ok()) << id.error();
  ASSERT_EQ(id.value().size(), 36u);
  EXPECT_EQ(plainColumns(id.value()),
            "'" + id.value() + "'|''|''|22|''|''|''|''|''|''|''|0|0|0|0|''|0|text|1");
  // An empty secret is stored as an empty text, not as the ciphertext of one, so the column still
  // shows that nothing was set.
  EXPECT_EQ(rawColumn(id.value(), "password"), "''");
  EXPECT_EQ(rawColumn(id.value(), "key_passphrase"), "''");
  auto got = mgr.get(id.value());
  ASSERT_TRUE(got.ok()) << got.error();
  // The generated id is spliced in, and the port reads 22: the caller gets the stored record back,
  // not the one it passed in.
  EXPECT_EQ(configJson(got.value()),
            R"({"id":")" + id.value() +
                R"(","name":"","host":"","port":22,"username":"","auth_type":"","favorite":false,"sort_order":0,)"
                R"("locked":false,"tmux_auto_attach":false})");
}

// A save with an id that already exists replaces the row. The planted row has old values and a
// fixed date, so it shows which of them a save keeps.
TEST_F(HostRecordStoreGolden, UpdateOverwritesEveryColumnButCreatedAt) {
  ASSERT_TRUE(exec("INSERT INTO hosts (id, name, host, username, created_at, updated_at) VALUES "
                   "('id-full', 'old', 'old.example.org', 'bob', '2020-01-02 03:04:05+00:00', "
                   "'2020-01-02 03:04:05+00:00')")
                  .ok());
  ASSERT_TRUE(mgr.save(fullConfig()).ok());
  auto got = mgr.get("id-full");
  ASSERT_TRUE(got.ok()) << got.error();
  EXPECT_EQ(configJson(got.value()), kFullConfigJson);
  // The date was planted with a space and +00:00, and comes back with a T and Z; the instant is
  // the same.
  EXPECT_EQ(formatRfc3339(got.value().createdAt), "2020-01-02T03:04:05Z");
  EXPECT_NE(formatRfc3339(got.value().updatedAt), "2020-01-02T03:04:05Z");
  // And back to every default: whole-record replacement clears the texts.
  HostConfig cleared;
  cleared.id = "id-full";
  ASSERT_TRUE(mgr.save(cleared).ok());
  // The port is 22 again because the cleared record has port 0. The final 0 means that updated_at
  // has moved on from the preserved created_at.
  EXPECT_EQ(plainColumns("id-full"), "'id-full'|''|''|22|''|''|''|''|''|''|''|0|0|0|0|''|0|text|0");
}

// Rows written by older versions carry NULL in the optional columns; they read
// as empty texts and zeros.
TEST_F(HostRecordStoreGolden, NullColumnsReadAsDefaults) {
  ASSERT_TRUE(exec("INSERT INTO hosts (id, name, host, username, password, key_file, key_passphrase, cert_file, "
                   "jump_host_id, color, group_name, tmux_session_name, created_at, updated_at) VALUES "
                   "('id-null', 'n', 'h', 'u', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
                   "'2021-06-07 08:09:10.25+02:00', '2021-06-07 08:09:11+02:00')")
                  .ok());
  auto got = mgr.get("id-null");
  ASSERT_TRUE(got.ok()) << got.error();
  // The INSERT above names neither port nor auth_type, so 22 and password come from the column
  // defaults. The NULL texts read as empty and their keys are therefore left out. The fraction and
  // the +02:00 offset of the planted dates are kept rather than converted to UTC.
  EXPECT_EQ(toJson(got.value()).dump(),
            R"({"id":"id-null","name":"n","host":"h","port":22,"username":"u","auth_type":"password",)"
            R"("favorite":false,"sort_order":0,"locked":false,"tmux_auto_attach":false,)"
            R"("created_at":"2021-06-07T08:09:10.25+02:00","updated_at":"2021-06-07T08:09:11+02:00"})");
}

// The message gives the position of the column in the query, 16 for created_at and 17 for
// updated_at, and quotes the bad text. Adding or moving a selected column ahead of them changes
// these strings.
TEST_F(HostRecordStoreGolden, UnreadableTimestampNamesItsColumn) {
  struct Case {
    const char* column;
    const char* error;
  };
  const Case cases[] = {
      {"created_at", "sql: Scan error on column index 16: unsupported time value \"not a time\""},
      {"updated_at", "sql: Scan error on column index 17: unsupported time value \"not a time\""},
  };
  for (const auto& c : cases) {
    // On the first pass there is no such host, so removing a missing id must succeed. On the
    // second pass the removal is needed: a save over the existing row would keep its broken
    // created_at, and the error would name the wrong column.
    ASSERT_TRUE(mgr.remove("id-full").ok());
    ASSERT_TRUE(mgr.save(fullConfig()).ok());
    // Needs no WHERE clause, since the table holds just the one host saved above.
    ASSERT_TRUE(exec(std::string("UPDATE hosts SET ") + c.column + " = 'not a time'").ok());
    auto got = mgr.get("id-full");
    ASSERT_FALSE(got.ok()) << c.column;
    EXPECT_EQ(got.error(), c.error);
    // One unreadable row fails the whole list with the same message; the row is not dropped
    // silently.
    auto listed = mgr.list();
    ASSERT_FALSE(listed.ok()) << c.column;
    EXPECT_EQ(listed.error(), c.error);
  }
}

// A database made before the locked, tmux and reconnect columns existed is
// read and written through the current columns once the store has opened it.
TEST(HostRecordOldDatabase, OpensReadsAndSaves) {
  // Stands outside the fixture, which would open the store before the old file could be put in
  // place. The environment still comes first, since it decides the data directory.
  kelvor::testing::UserEnv env;
  ASSERT_TRUE(makeDirs(env.dataDir(), 0700).ok());
  {
    // The inner scope ends this direct use of the file before the store opens it.
    store::Database db;
    ASSERT_TRUE(db.open(env.dataDir() + "/kelvssh.db").ok());
    ASSERT_TRUE(db.with([](const store::Conn& c) {
                    return c.exec(
                        "CREATE TABLE hosts (id TEXT PRIMARY KEY, name TEXT NOT NULL, host TEXT NOT NULL, port "
                        "INTEGER NOT NULL DEFAULT 22, username TEXT NOT NULL, auth_type TEXT NOT NULL DEFAULT "
                        "'password', password TEXT, key_file TEXT, key_passphrase TEXT, cert_file TEXT, jump_host_id "
                        "TEXT, color TEXT, group_name TEXT, favorite INTEGER NOT NULL DEFAULT 0, sort_order INTEGER "
                        "NOT NULL DEFAULT 0, created_at DATETIME DEFAULT CURRENT_TIMESTAMP, updated_at DATETIME "
                        "DEFAULT CURRENT_TIMESTAMP);"
                        "INSERT INTO hosts (id, name, host, username, key_file, group_name, favorite, sort_order, "
                        "created_at, updated_at) VALUES ('h1', 'old', 'example.org', 'bob', '/k', 'g', 1, 3, "
                        "'2019-05-06 07:08:09+00:00', '2019-05-06 07:08:09+00:00');");
                  }).ok());
  }
  auto s = store::Store::open();
  ASSERT_TRUE(s.ok()) << s.error();
  auto enc = crypto::Encrypter::open(s.value()->dir());
  ASSERT_TRUE(enc.ok()) << enc.error();
  Manager mgr(*s.value(), *enc.value());
  auto got = mgr.get("h1");
  ASSERT_TRUE(got.ok()) << got.error();
  // The old table has no locked, tmux or reconnect columns, so the values seen here for locked and
  // tmux_auto_attach are what the row gets after the store has opened the file. The old values,
  // including the dates, are unchanged.
  EXPECT_EQ(toJson(got.value()).dump(),
            R"({"id":"h1","name":"old","host":"example.org","port":22,"username":"bob","auth_type":"password",)"
            R"("key_file":"/k","group":"g","favorite":true,"sort_order":3,"locked":false,"tmux_auto_attach":false,)"
            R"("created_at":"2019-05-06T07:08:09Z","updated_at":"2019-05-06T07:08:09Z"})");
  // The second half writes each field, so the columns that the old table lacked must accept and
  // return real values, not just read as defaults.
  HostConfig cfg = fullConfig();
  cfg.id = "h1";
  ASSERT_TRUE(mgr.save(cfg).ok());
  auto saved = mgr.get("h1");
  ASSERT_TRUE(saved.ok()) << saved.error();
  std::string expected = kFullConfigJson;
  // The 7 is the length of "id-full". The text occurs once in the JSON, as the value of id, so the
  // jump host's id is untouched.
  expected.replace(expected.find("id-full"), 7, "h1");
  EXPECT_EQ(toJson(static_cast<const HostConfig&>(saved.value())).dump(), expected);
  EXPECT_EQ(formatRfc3339(saved.value().createdAt), "2019-05-06T07:08:09Z");
}

// The forward record follows the same pattern as the host record: fixed key order, a round trip,
// defaults from an empty object, and type errors that name the first wrong field in record order.
TEST(ForwardRecordGolden, BridgeJson) {
  ForwardConfig f;
  f.id = "fwd-1";
  f.hostId = "id-full";
  f.label = "db";
  f.direction = "remote";
  f.localHost = "0.0.0.0";
  f.localPort = 5432;
  f.remoteHost = "db.internal";
  // A negative port passes through both directions, so conversion to and from JSON checks the type
  // and not the range.
  f.remotePort = -1;
  f.autoStart = true;
  constexpr const char* kFull =
      R"({"id":"fwd-1","host_id":"id-full","label":"db","direction":"remote","local_host":"0.0.0.0",)"
      R"("local_port":5432,"remote_host":"db.internal","remote_port":-1,"auto_start":true})";
  // Only id, label and local_host are left out when empty; host_id, direction and remote_host are
  // written even as empty texts.
  constexpr const char* kDefault =
      R"({"host_id":"","direction":"","local_port":0,"remote_host":"","remote_port":0,"auto_start":false})";
  EXPECT_EQ(toJson(f).dump(), kFull);
  EXPECT_EQ(toJson(ForwardConfig{}).dump(), kDefault);
  auto back = forwardConfigFromJson(nlohmann::json::parse(kFull));
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(toJson(back.value()).dump(), kFull);
  auto empty = forwardConfigFromJson(nlohmann::json::parse("{}"));
  ASSERT_TRUE(empty.ok()) << empty.error();
  EXPECT_EQ(toJson(empty.value()).dump(), kDefault);
  expectReadResults(forwardConfigFromJson, {
      {R"({"id":1})", "field id: expected string"},
      {R"({"host_id":1})", "field host_id: expected string"},
      {R"({"label":1})", "field label: expected string"},
      {R"({"direction":1})", "field direction: expected string"},
      {R"({"local_host":1})", "field local_host: expected string"},
      {R"({"local_port":"1"})", "field local_port: expected integer"},
      {R"({"remote_host":1})", "field remote_host: expected string"},
      {R"({"remote_port":1.5})", "field remote_port: expected integer"},
      {R"({"auto_start":1})", "field auto_start: expected boolean"},
      {R"({"auto_start":1,"label":2})", "field label: expected string"},
      {R"({"created_at":1,"fwd_id":1})", nullptr},
  });
  auto notObject = forwardConfigFromJson(nlohmann::json::parse("\"x\""));
  ASSERT_FALSE(notObject.ok());
  EXPECT_EQ(notObject.error(), "expected object");
}

// Follows two forwards of one host, one filled and one with nothing but its host id, from the save
// to the raw row and on to the list.
TEST_F(HostRecordStoreGolden, ForwardRows) {
  ASSERT_TRUE(mgr.save(fullConfig()).ok());
  ForwardConfig f;
  f.hostId = "id-full";
  f.label = "db";
  f.direction = "remote";
  f.localHost = "0.0.0.0";
  f.localPort = 5432;
  f.remoteHost = "db.internal";
  f.remotePort = 15432;
  f.autoStart = true;
  auto id = mgr.saveForward(f);
  ASSERT_TRUE(id.ok()) << id.error();
  auto bare = mgr.saveForward(ForwardConfig{.hostId = "id-full"});
  ASSERT_TRUE(bare.ok()) << bare.error();
  // Like plainColumns, but for port_forwards and without the generated id, so the expected text
  // can be written out in full.
  auto row = [&](const std::string& fid) {
    return store->db()
        .with([&](const store::Conn& c) -> Result<std::string> {
          auto st = c.prepare(
              "SELECT quote(host_id) || '|' || quote(label) || '|' || quote(direction) || '|' || "
              "quote(local_host) || '|' || quote(local_port) || '|' || quote(remote_host) || '|' || "
              "quote(remote_port) || '|' || quote(auto_start) || '|' || typeof(created_at) FROM port_forwards "
              "WHERE id = ?");
          if (!st) return std::move(st).takeError();
          st.value().bind(1, fid);
          (void)st.value().step();
          return st.value().text(0);
        })
        .value();
  };
  EXPECT_EQ(row(id.value()), "'id-full'|'db'|'remote'|'0.0.0.0'|5432|'db.internal'|15432|1|text");
  EXPECT_EQ(row(bare.value()), "'id-full'|''|''|'127.0.0.1'|0|''|0|0|text");
  auto list = mgr.listForwards("id-full");
  ASSERT_TRUE(list.ok()) << list.error();
  ASSERT_EQ(list.value().size(), 2u);
  // The bare forward was saved second but is listed first, so the list does not follow the order
  // of saving and the indexes here matter.
  EXPECT_EQ(toJson(list.value()[0]).dump(),
            R"({"id":")" + bare.value() +
                R"(","host_id":"id-full","direction":"","local_host":"127.0.0.1","local_port":0,)"
                R"("remote_host":"","remote_port":0,"auto_start":false})");
  EXPECT_EQ(toJson(list.value()[1]).dump(),
            R"({"id":")" + id.value() +
                R"(","host_id":"id-full","label":"db","direction":"remote","local_host":"0.0.0.0",)"
                R"("local_port":5432,"remote_host":"db.internal","remote_port":15432,"auto_start":true})");
  // NULL label and local host read as empty.
  ASSERT_TRUE(exec("UPDATE port_forwards SET label = NULL, local_host = NULL WHERE id = '" + id.value() + "'").ok());
  auto nulls = mgr.listForwards("id-full");
  ASSERT_TRUE(nulls.ok()) << nulls.error();
  EXPECT_EQ(toJson(nulls.value()[1]).dump(),
            R"({"id":")" + id.value() +
                R"(","host_id":"id-full","direction":"remote","local_port":5432,"remote_host":"db.internal",)"
                R"("remote_port":15432,"auto_start":true})");
}

// 2024-03-05 14:07:09.5 at +01:00.
Timestamp exportTime() { return at(1709644029, 500000000, 3600); }

// The second host gets the id that the first one names as its jump host, so the link inside the
// export file has a target.
std::vector<Host> exportHosts() {
  Host jump = defaultHost();
  jump.id = "id-jump";
  return {fullHost(), jump};
}

// The file differs from the bridge JSON in several ways: it is indented by two spaces, ids appear
// as exported_id and jump_host_exported_id, and locked, the tmux fields, auto_reconnect and each
// host's timestamps are absent. Port 0 is written as 0, since the 22 is filled in only by a save
// to the store.
constexpr const char* kExportWithSecrets = R"({
  "version": 1,
  "exported_at": "2024-03-05T14:07:09.5+01:00",
  "hosts": [
    {
      "exported_id": "id-full",
      "name": "web \"prod\" ü",
      "host": "web.example.org",
      "port": 2222,
      "username": "alice",
      "auth_type": "cert",
      "password": "pw",
      "key_file": "/k/id",
      "key_passphrase": "phrase",
      "cert_file": "/k/id-cert.pub",
      "jump_host_exported_id": "id-jump",
      "color": "#ff0000",
      "group": "prod",
      "favorite": true,
      "sort_order": -7
    },
    {
      "exported_id": "id-jump",
      "name": "",
      "host": "",
      "port": 0,
      "username": "",
      "auth_type": "",
      "favorite": false,
      "sort_order": 0
    }
  ]
})";

// Works on its own copy and matches whole lines, with the six-space indent, comma and line break,
// so what remains has no gaps and is still valid JSON. A line that is not found is left out of
// account, so the caller has to check that something was removed.
std::string withoutSecretLines(std::string text) {
  for (const char* line : {"      \"password\": \"pw\",\n", "      \"key_passphrase\": \"phrase\",\n"}) {
    const auto at = text.find(line);
    if (at != std::string::npos) text.erase(at, std::string(line).size());
  }
  return text;
}

// The third argument decides whether secrets are written. Without them the keys disappear entirely
// instead of carrying empty texts.
TEST(HostRecordExportGolden, FileWritten) {
  auto with = services::buildExportFile(exportHosts(), {}, true, exportTime());
  ASSERT_TRUE(with.ok()) << with.error();
  EXPECT_EQ(with.value(), kExportWithSecrets);
  auto without = services::buildExportFile(exportHosts(), {}, false, exportTime());
  ASSERT_TRUE(without.ok()) << without.error();
  const std::string expected = withoutSecretLines(kExportWithSecrets);
  // Guards the comparison below: if the indentation or the sample secrets changed and no line were
  // removed, the expected text would still contain the secrets.
  ASSERT_NE(expected, kExportWithSecrets);
  EXPECT_EQ(without.value(), expected);
  // An empty id is still written as exported_id.
  Host anonymous = defaultHost();
  auto noId = services::buildExportFile({anonymous}, {}, true, exportTime());
  ASSERT_TRUE(noId.ok()) << noId.error();
  EXPECT_NE(noId.value().find("\"exported_id\": \"\","), std::string::npos) << noId.value();
}

// Parsing gives each host a fresh id and carries the jump link over to it. The random ids are
// checked for their properties first and then overwritten, so the rest can be compared as fixed
// text.
TEST(HostRecordExportGolden, FileRead) {
  auto parsed = services::parseExportFile(kExportWithSecrets);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  ASSERT_EQ(parsed.value().size(), 2u);
  HostConfig full = parsed.value()[0];
  HostConfig jump = parsed.value()[1];
  EXPECT_EQ(full.id.size(), 36u);
  EXPECT_EQ(jump.id.size(), 36u);
  EXPECT_NE(full.id, jump.id);
  // The file links "id-full" to "id-jump" by exported ids; after reading, the link must hold the
  // new id of the second host.
  EXPECT_EQ(full.jumpHostId, jump.id);
  EXPECT_EQ(jump.jumpHostId, "");
  // Puts the known ids back in place of the generated ones, so that only the other fields can make
  // the comparison below fail.
  full.id = "id-full";
  full.jumpHostId = "id-jump";
  // Not in the file, so not carried: locked, the tmux choice and reconnect.
  HostConfig expected = fullConfig();
  expected.locked = false;
  expected.tmuxAutoAttach = false;
  expected.tmuxSessionName.clear();
  expected.autoReconnect = false;
  EXPECT_EQ(toJson(full).dump(), toJson(expected).dump());
  // An empty id is omitted from the JSON, which makes the default text apply to the second host.
  jump.id.clear();
  EXPECT_EQ(toJson(jump).dump(), kDefaultConfigJson);

  // Keys of the bridge record that the file does not define are ignored.
  auto doc = nlohmann::json::parse(kExportWithSecrets);
  // The second host is the one changed because it is otherwise at its defaults, so any key that
  // was wrongly taken over would appear in its JSON.
  doc["hosts"][1]["locked"] = true;
  doc["hosts"][1]["tmux_auto_attach"] = true;
  doc["hosts"][1]["tmux_session_name"] = "s";
  doc["hosts"][1]["auto_reconnect"] = true;
  doc["hosts"][1]["id"] = "given";
  doc["hosts"][1]["jump_host_id"] = "id-full";
  doc["hosts"][1]["group_name"] = "g";
  auto extra = services::parseExportFile(doc.dump());
  ASSERT_TRUE(extra.ok()) << extra.error();
  HostConfig ignored = extra.value()[1];
  // A given "id" must not replace the generated one.
  EXPECT_NE(ignored.id, "given");
  ignored.id.clear();
  EXPECT_EQ(toJson(ignored).dump(), kDefaultConfigJson);
}

// Each case spoils a single key of the second host. The message counts hosts from 0, hence "host
// 1". Keys that the file format does not define may hold any type, so the last four cases must
// still parse.
TEST(HostRecordExportGolden, FileTypeErrors) {
  struct Case {
    const char* key;
    // Held as JSON so that one table can mix integers, fractions and texts.
    nlohmann::json value;
    const char* error;
  };
  const Case cases[] = {
      {"exported_id", 1, "invalid export file: host 1: field exported_id: expected string"},
      {"name", 1, "invalid export file: host 1: field name: expected string"},
      {"host", 1, "invalid export file: host 1: field host: expected string"},
      {"port", "22", "invalid export file: host 1: field port: expected integer"},
      {"username", 1, "invalid export file: host 1: field username: expected string"},
      {"auth_type", 1, "invalid export file: host 1: field auth_type: expected string"},
      {"password", 1, "invalid export file: host 1: field password: expected string"},
      {"key_file", 1, "invalid export file: host 1: field key_file: expected string"},
      {"key_passphrase", 1, "invalid export file: host 1: field key_passphrase: expected string"},
      {"cert_file", 1, "invalid export file: host 1: field cert_file: expected string"},
      {"jump_host_exported_id", 1, "invalid export file: host 1: field jump_host_exported_id: expected string"},
      {"color", 1, "invalid export file: host 1: field color: expected string"},
      {"group", 1, "invalid export file: host 1: field group: expected string"},
      {"favorite", "yes", "invalid export file: host 1: field favorite: expected boolean"},
      {"sort_order", 1.5, "invalid export file: host 1: field sort_order: expected integer"},
      {"locked", "x", nullptr},
      {"tmux_auto_attach", "x", nullptr},
      {"auto_reconnect", "x", nullptr},
      {"jump_host_id", 1, nullptr},
  };
  for (const auto& c : cases) {
    auto doc = nlohmann::json::parse(kExportWithSecrets);
    // Replaces the key if the host has it and adds it otherwise; password, for instance, is absent
    // from the second host.
    doc["hosts"][1][c.key] = c.value;
    auto r = services::parseExportFile(doc.dump());
    if (c.error == nullptr) {
      EXPECT_TRUE(r.ok()) << c.key << ": " << r.error();
      continue;
    }
    ASSERT_FALSE(r.ok()) << c.key;
    EXPECT_EQ(r.error(), c.error);
  }
  // The first wrong field in file order is the one named.
  auto doc = nlohmann::json::parse(kExportWithSecrets);
  // Both fields of the first host are wrong here. The name comes earlier in the file's field
  // order, so it is reported although sort_order was spoiled first.
  doc["hosts"][0]["sort_order"] = "x";
  doc["hosts"][0]["name"] = 1;
  auto r = services::parseExportFile(doc.dump());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "invalid export file: host 0: field name: expected string");
}

}  // namespace
}  // namespace kelvor::host
