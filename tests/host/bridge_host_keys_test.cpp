// The page's HostConfig and Host types name the same JSON keys as the host
// field table, in the same order, and mark optional exactly the keys the back
// end may leave out.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/fields.h"

namespace kelvor::host {
namespace {

struct TsKey {
  std::string name;
  bool optional;
};

// The members of `export interface <head> {` ... `}` in a TypeScript source,
// one per line as the bridge types are written; comment lines are skipped.
std::vector<TsKey> interfaceKeys(const std::string& source, const std::string& head) {
  const std::string open = "export interface " + head + " {\n";
  const auto start = source.find(open);
  if (start == std::string::npos) return {};
  const auto end = source.find("\n}", start);
  std::istringstream body(source.substr(start + open.size(), end - start - open.size()));
  static const std::regex member(R"(^\s*([A-Za-z_][A-Za-z0-9_]*)(\??):)");
  std::vector<TsKey> keys;
  for (std::string line; std::getline(body, line);) {
    std::smatch m;
    if (std::regex_search(line, m, member)) keys.push_back({m[1], m[2] == "?"});
  }
  return keys;
}

TEST(BridgeHostKeys, ReaderFindsMembersAndSkipsComments) {
  const std::string ts =
      "export interface Other {\n  nope: string;\n}\n"
      "export interface HostConfig {\n  /** Said: not a key. */\n  id?: string;\n  /**\n   * also: no\n   */\n"
      "  port: number;\n}\n";
  auto keys = interfaceKeys(ts, "HostConfig");
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].name, "id");
  EXPECT_TRUE(keys[0].optional);
  EXPECT_EQ(keys[1].name, "port");
  EXPECT_FALSE(keys[1].optional);
  EXPECT_TRUE(interfaceKeys(ts, "Host").empty());
}

class PageTypes : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream in(std::string(KELVOR_SOURCE_DIR) + "/frontend/src/lib/bridge/types.ts");
    ASSERT_TRUE(in) << "cannot read bridge/types.ts";
    std::stringstream ss;
    ss << in.rdbuf();
    config = interfaceKeys(ss.str(), "HostConfig");
    stored = interfaceKeys(ss.str(), "Host extends HostConfig");
    ASSERT_FALSE(config.empty());
    ASSERT_FALSE(stored.empty());
  }
  // Whether the key is optional in Host: a Host member overrides HostConfig's.
  bool optionalInHost(const std::string& key) const {
    for (const auto& k : stored) {
      if (k.name == key) return k.optional;
    }
    for (const auto& k : config) {
      if (k.name == key) return k.optional;
    }
    ADD_FAILURE() << key << " is not in Host";
    return true;
  }
  std::vector<TsKey> config, stored;
};

TEST_F(PageTypes, HostConfigListsTheTableKeysInOrder) {
  std::vector<std::string> page, table;
  for (const auto& k : config) page.push_back(k.name);
  for (const auto& f : kHostFields) table.push_back(f.key);
  EXPECT_EQ(page, table);
}

TEST_F(PageTypes, HostAddsOnlyTheTimestamps) {
  std::set<std::string> known = {"created_at", "updated_at"};
  for (const auto& f : kHostFields) known.insert(f.key);
  std::set<std::string> seen;
  for (const auto& k : stored) {
    EXPECT_TRUE(known.count(k.name)) << k.name << " is not a key of the stored host";
    seen.insert(k.name);
  }
  EXPECT_TRUE(seen.count("created_at"));
  EXPECT_TRUE(seen.count("updated_at"));
}

TEST_F(PageTypes, OptionalExactlyWhereTheBackEndMayLeaveAKeyOut) {
  for (const auto& f : kHostFields) {
    bool optionalInConfig = true;
    for (const auto& k : config) {
      if (k.name == f.key) optionalInConfig = k.optional;
    }
    if (f.omit == Omit::AtDefault) {
      // The page may send the record without it and reads it as maybe absent.
      EXPECT_TRUE(optionalInConfig) << f.key;
      // A stored host always has its id.
      if (std::string(f.key) != "id") {
        EXPECT_TRUE(optionalInHost(f.key)) << f.key;
      }
    } else {
      // Always written by the back end, so always there in a stored host.
      EXPECT_FALSE(optionalInHost(f.key)) << f.key;
    }
  }
}

}  // namespace
}  // namespace kelvor::host
