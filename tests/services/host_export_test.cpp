/*
 * Checks that hosts turn into a JSON export text and back into host configs. The build tests call
 * buildExportFile with hosts, a list of wanted ids, a flag for secrets and a fixed time, and
 * inspect the text. The parse tests give parseExportFile such a text or a literal one and check
 * the fresh ids, the jump host links and the errors. No state is shared; the helpers make new
 * values on each call.
 */
#include "services/host_export.h"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <unordered_set>

namespace kelvor::services {
namespace {

// The address is built from the name, so "web" gets "web.example.com". Optional fields stay at
// their defaults, which MinimalHostLeavesOptionalKeysOut relies on.
host::Host makeHost(const std::string& id, const std::string& name, const std::string& authType) {
  host::Host h;
  h.id = id;
  h.name = name;
  h.host = name + ".example.com";
  h.port = 22;
  h.username = "root";
  h.authType = authType;
  return h;
}

// 2024-03-05 14:07:09.5 at +01:00.
Timestamp fixedNow() {
  Timestamp t;
  // This is 13:07:09 UTC; the one-hour offset below makes it 14:07:09 local time.
  t.unixSeconds = 1709644029;
  t.nanos = 500000000;
  t.offsetSeconds = 3600;
  return t;
}

std::vector<std::string> exportedIds(const std::string& file) {
  std::vector<std::string> ids;
  nlohmann::json doc = nlohmann::json::parse(file);
  for (const auto& h : doc["hosts"]) ids.push_back(h["exported_id"]);
  return ids;
}

// The order matters: expected exports follow it and one test picks a host by index. Only web
// carries secrets, and shell is the one local host.
std::vector<host::Host> sampleHosts() {
  host::Host web = makeHost("id-web", "web", host::kAuthKey);
  web.password = "pw";
  web.keyFile = "/k";
  web.keyPassphrase = "phrase";
  return {web, makeHost("id-shell", "shell", host::kAuthLocal), makeHost("id-db", "db", host::kAuthPassword),
          makeHost("id-bastion", "bastion", host::kAuthAgent)};
}

// An empty id list means every exportable host, not none; shell drops out because of its local
// auth type.
TEST(BuildExportFileTest, EmptyIdListExportsAllButLocalInListOrder) {
  auto file = buildExportFile(sampleHosts(), {}, false, fixedNow());
  ASSERT_TRUE(file.ok()) << file.error();
  EXPECT_EQ(exportedIds(file.value()), (std::vector<std::string>{"id-web", "id-db", "id-bastion"}));
}

TEST(BuildExportFileTest, SelectionKeepsListOrder) {
  // The ids name bastion before web, but the output runs web, bastion: the selection filters the
  // list and does not sort it. The unknown id and the local host are skipped without an error
  // because other hosts remain.
  auto file = buildExportFile(sampleHosts(), {"id-bastion", "id-web", "no-such-id", "id-shell"}, false, fixedNow());
  ASSERT_TRUE(file.ok()) << file.error();
  EXPECT_EQ(exportedIds(file.value()), (std::vector<std::string>{"id-web", "id-bastion"}));
}

TEST(BuildExportFileTest, NothingSelectedIsAnError) {
  // The first selection matches only the local host, the second matches nothing. Both end in an
  // error rather than in a file with an empty hosts array.
  const std::vector<std::vector<std::string>> selections = {{"id-shell"}, {"no-such-id"}};
  for (const auto& ids : selections) {
    auto file = buildExportFile(sampleHosts(), ids, true, fixedNow());
    ASSERT_FALSE(file.ok());
    EXPECT_EQ(file.error(), "no hosts selected for export");
  }
  auto none = buildExportFile({}, {}, true, fixedNow());
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "no hosts selected for export");
}

TEST(BuildExportFileTest, SecretsOnlyWhenAskedAndSet) {
  auto without = buildExportFile(sampleHosts(), {"id-web"}, false, fixedNow());
  ASSERT_TRUE(without.ok());
  // auto copies the entry, which is needed because the parsed document is a temporary that is gone
  // after this statement.
  auto h = nlohmann::json::parse(without.value())["hosts"][0];
  EXPECT_FALSE(h.contains("password"));
  EXPECT_FALSE(h.contains("key_passphrase"));
  // The path of the key does not count as a secret, so it is written without the flag.
  EXPECT_EQ(h["key_file"], "/k");

  auto with = buildExportFile(sampleHosts(), {"id-web", "id-db"}, true, fixedNow());
  ASSERT_TRUE(with.ok());
  auto hosts = nlohmann::json::parse(with.value())["hosts"];
  EXPECT_EQ(hosts[0]["password"], "pw");
  EXPECT_EQ(hosts[0]["key_passphrase"], "phrase");
  // Empty secrets stay out even then.
  EXPECT_FALSE(hosts[1].contains("password"));
  EXPECT_FALSE(hosts[1].contains("key_passphrase"));
}

// Compares the whole text, so it fixes key order, indentation, quote escaping and the missing
// final newline. locked, tmuxAutoAttach and tmuxSessionName are set on the host but are not in the
// expected text, because they are not exported.
TEST(BuildExportFileTest, ExactLayoutForOneFullHost) {
  host::Host h = makeHost("id-1", "prod \"eu\"", host::kAuthCert);
  h.port = 2222;
  h.username = "deploy";
  h.password = "pw";
  h.keyFile = "/home/u/.ssh/id";
  h.keyPassphrase = "phrase";
  h.certFile = "/home/u/.ssh/id-cert.pub";
  h.jumpHostId = "id-0";
  h.color = "#ff0000";
  h.group = "Prod";
  h.favorite = true;
  h.sortOrder = 3;
  h.locked = true;
  h.tmuxAutoAttach = true;
  h.tmuxSessionName = "main";
  auto file = buildExportFile({h}, {}, true, fixedNow());
  ASSERT_TRUE(file.ok());
  EXPECT_EQ(file.value(), R"({
  "version": 1,
  "exported_at": "2024-03-05T14:07:09.5+01:00",
  "hosts": [
    {
      "exported_id": "id-1",
      "name": "prod \"eu\"",
      "host": "prod \"eu\".example.com",
      "port": 2222,
      "username": "deploy",
      "auth_type": "cert",
      "password": "pw",
      "key_file": "/home/u/.ssh/id",
      "key_passphrase": "phrase",
      "cert_file": "/home/u/.ssh/id-cert.pub",
      "jump_host_exported_id": "id-0",
      "color": "#ff0000",
      "group": "Prod",
      "favorite": true,
      "sort_order": 3
    }
  ]
})");
}

// Empty optional strings lose their key, secrets included, even though the flag is true. favorite
// and sort_order are written although this test never sets them.
TEST(BuildExportFileTest, MinimalHostLeavesOptionalKeysOut) {
  host::Host h = makeHost("id-2", "db", host::kAuthAgent);
  auto file = buildExportFile({h}, {}, true, fixedNow());
  ASSERT_TRUE(file.ok());
  // ordered_json keeps the keys in file order; plain json would sort them and hide a change of
  // order.
  auto j = nlohmann::ordered_json::parse(file.value())["hosts"][0];
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"exported_id", "name", "host", "port", "username", "auth_type", "favorite",
                                            "sort_order"}));
}

TEST(BuildExportFileTest, JumpHostOutsideSelectionIsStillNamed) {
  auto hosts = sampleHosts();
  // Index 2 is db. The export keeps its link to bastion although that entry is not in the file;
  // the parser later reads such a link as no jump host.
  hosts[2].jumpHostId = "id-bastion";
  auto file = buildExportFile(hosts, {"id-db"}, false, fixedNow());
  ASSERT_TRUE(file.ok());
  auto j = nlohmann::json::parse(file.value());
  ASSERT_EQ(j["hosts"].size(), 1u);
  EXPECT_EQ(j["hosts"][0]["jump_host_exported_id"], "id-bastion");
}

TEST(ParseExportFileTest, RoundTripKeepsFieldsWithNewIds) {
  host::Host h = makeHost("id-1", "web", host::kAuthKey);
  h.port = 2200;
  h.password = "pw";
  h.keyFile = "/k";
  h.keyPassphrase = "kp";
  h.certFile = "/c";
  h.color = "blue";
  h.group = "G";
  h.favorite = true;
  h.sortOrder = -4;
  h.locked = true;
  h.tmuxAutoAttach = true;
  h.tmuxSessionName = "s";
  auto file = buildExportFile({h}, {}, true, fixedNow());
  ASSERT_TRUE(file.ok());
  auto parsed = parseExportFile(file.value());
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  ASSERT_EQ(parsed.value().size(), 1u);
  const host::HostConfig& c = parsed.value()[0];
  // The file carries id-1, but each parsed host gets a new 36-character id, so an import does not
  // reuse the old one.
  EXPECT_NE(c.id, "id-1");
  EXPECT_EQ(c.id.size(), 36u);
  EXPECT_EQ(c.name, "web");
  EXPECT_EQ(c.host, "web.example.com");
  EXPECT_EQ(c.port, 2200);
  EXPECT_EQ(c.username, "root");
  EXPECT_EQ(c.authType, "key");
  EXPECT_EQ(c.password, "pw");
  EXPECT_EQ(c.keyFile, "/k");
  EXPECT_EQ(c.keyPassphrase, "kp");
  EXPECT_EQ(c.certFile, "/c");
  EXPECT_EQ(c.jumpHostId, "");
  EXPECT_EQ(c.color, "blue");
  EXPECT_EQ(c.group, "G");
  EXPECT_TRUE(c.favorite);
  EXPECT_EQ(c.sortOrder, -4);
  // These three were set on the source host but never reach the file, so they come back as
  // defaults.
  EXPECT_FALSE(c.locked);
  EXPECT_FALSE(c.tmuxAutoAttach);
  EXPECT_EQ(c.tmuxSessionName, "");
}

// inner names b, which stands further down, so its link cannot be resolved from the entries above
// it. Links in the result use the new ids, and an unknown or empty target ends as no jump host,
// not as an error.
TEST(ParseExportFileTest, LinksJumpHostsWhateverTheOrder) {
  auto parsed = parseExportFile(R"({"version":1,"hosts":[
    {"exported_id":"a","name":"inner","jump_host_exported_id":"b"},
    {"exported_id":"b","name":"bastion"},
    {"exported_id":"c","name":"after","jump_host_exported_id":"a"},
    {"exported_id":"d","name":"orphan","jump_host_exported_id":"not-in-file"},
    {"exported_id":"e","name":"empty jump","jump_host_exported_id":""}]})");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  const auto& hs = parsed.value();
  ASSERT_EQ(hs.size(), 5u);
  EXPECT_EQ(hs[0].name, "inner");
  EXPECT_EQ(hs[0].jumpHostId, hs[1].id);
  EXPECT_EQ(hs[2].jumpHostId, hs[0].id);
  EXPECT_EQ(hs[3].jumpHostId, "");
  EXPECT_EQ(hs[4].jumpHostId, "");
  EXPECT_EQ(hs[1].jumpHostId, "");
  std::unordered_set<std::string> ids;
  for (const auto& h : hs) ids.insert(h.id);
  EXPECT_EQ(ids.size(), 5u);
}

// Entries that share an exported id, or have none, each stay a host of their
// own; a repeated exported id names the later entry as jump host.
TEST(ParseExportFileTest, SharedOrMissingExportedIdsKeepEveryEntry) {
  auto parsed = parseExportFile(R"({"version":1,"hosts":[
    {"exported_id":"x","name":"first"},{"exported_id":"x","name":"second"},
    {"exported_id":"y","name":"user","jump_host_exported_id":"x"},
    {"name":"no id 1"},{"name":"no id 2"}]})");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  const auto& hs = parsed.value();
  ASSERT_EQ(hs.size(), 5u);
  EXPECT_EQ(hs[0].name, "first");
  EXPECT_EQ(hs[2].jumpHostId, hs[1].id);
  std::unordered_set<std::string> ids;
  for (const auto& h : hs) ids.insert(h.id);
  // Five distinct ids show that entries were not merged under x, nor for lacking an exported id.
  EXPECT_EQ(ids.size(), 5u);
}

// Unknown keys are skipped at both levels, and an empty object is a valid host. A port of 0, given
// or missing, is not replaced by 22: the parser fills in no default here.
TEST(ParseExportFileTest, MissingKeysAreEmptyAndPortStaysZero) {
  auto parsed = parseExportFile(R"({"version":1,"unknown":true,"hosts":[{"name":"n","port":0,"x":1},{}]})");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  ASSERT_EQ(parsed.value().size(), 2u);
  for (const auto& h : parsed.value()) {
    EXPECT_EQ(h.port, 0);
    EXPECT_EQ(h.host, "");
    EXPECT_EQ(h.authType, "");
    EXPECT_FALSE(h.favorite);
    EXPECT_EQ(h.sortOrder, 0);
    EXPECT_EQ(h.id.size(), 36u);
  }
  // Without a hosts key the file is valid and holds nothing, whereas a hosts value of the wrong
  // type is an error.
  auto noHosts = parseExportFile(R"({"version":1})");
  ASSERT_TRUE(noHosts.ok()) << noHosts.error();
  EXPECT_TRUE(noHosts.value().empty());
}

// A missing version reads as 0, hence the message of the second case.
TEST(ParseExportFileTest, UnsupportedVersions) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {R"({"version":2,"hosts":[]})", "unsupported export version 2"},
      {R"({"hosts":[{"name":"a"}]})", "unsupported export version 0"},
      {R"({"version":-1})", "unsupported export version -1"},
  };
  for (const auto& c : cases) {
    auto parsed = parseExportFile(c.text);
    ASSERT_FALSE(parsed.ok()) << c.text;
    EXPECT_EQ(parsed.error(), c.error);
  }
}

// Covers text that is not JSON, a top level that is not an object, and values of the wrong type.
// Version 1.5 and the text "1" are refused, not converted. The port 18446744073709551615 is 2^64 -
// 1, too large for a signed 64-bit integer, and must fail instead of wrapping round to -1.
TEST(ParseExportFileTest, MalformedFilesAreInvalid) {
  for (const char* text : {"", "not json", "{\"version\":1,", "[]", "\"text\"", R"({"version":"1"})",
                           R"({"version":1.5})", R"({"version":1,"hosts":{}})", R"({"version":1,"hosts":[5]})",
                           R"({"version":1,"hosts":[{"port":"22"}]})", R"({"version":1,"hosts":[{"name":7}]})",
                           R"({"version":1,"hosts":[{"favorite":"yes"}]})",
                           R"({"version":1,"hosts":[{"port":18446744073709551615}]})",
                           // A number beyond a double's range fails the reader outside its syntax errors.
                           "1e4800", R"({"version":1,"hosts":[{"port":-1e400}]})"}) {
    auto parsed = parseExportFile(text);
    ASSERT_FALSE(parsed.ok()) << text;
    // rfind from position 0 can match only at the start, so this tests the prefix and leaves the
    // detail after it open.
    EXPECT_EQ(parsed.error().rfind("invalid export file: ", 0), 0u) << text << " → " << parsed.error();
  }
}

// Each host jumps through the one before it, so there are 9999 links to resolve; searching the
// whole list for each would show in the time.
TEST(ParseExportFileTest, TenThousandHostsQuickly) {
  nlohmann::ordered_json file = {{"version", 1}, {"hosts", nlohmann::ordered_json::array()}};
  for (int i = 0; i < 10000; i++) {
    file["hosts"].push_back({{"exported_id", "h" + std::to_string(i)},
                             {"name", "host " + std::to_string(i)},
                             {"port", 22},
                             {"jump_host_exported_id", i > 0 ? "h" + std::to_string(i - 1) : ""}});
  }
  std::string text = file.dump();
  // Only the parse is timed, since the text is already built. steady_clock does not jump when the
  // system time is changed.
  auto start = std::chrono::steady_clock::now();
  auto parsed = parseExportFile(text);
  auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  const auto& hs = parsed.value();
  ASSERT_EQ(hs.size(), 10000u);
  std::unordered_set<std::string> ids;
  for (const auto& h : hs) ids.insert(h.id);
  EXPECT_EQ(ids.size(), 10000u);
  EXPECT_EQ(hs[9999].jumpHostId, hs[9998].id);
  EXPECT_EQ(hs[9999].name, "host 9999");
  // Linear work; seconds here would mean a quadratic step crept in.
  EXPECT_LT(elapsed, std::chrono::seconds(5));
}

}  // namespace
}  // namespace kelvor::services
