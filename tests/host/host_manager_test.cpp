/*
 * Exercises saving, reading, listing and deleting of hosts and their port forwards through the
 * manager, on a store opened for each test. The fixture keeps the store and the encrypter at hand
 * beside the manager, so a test can write through the manager and then look at, or change, the raw
 * database row underneath. The JSON conversion is tested both on hosts that went through the store
 * and, in the last test, on plain values without a fixture.
 */
#include <gtest/gtest.h>

#include <thread>

#include "host/manager.h"
#include "support/temp_dir.h"

namespace kelvor::host {
namespace {

class HostManagerTest : public ::testing::Test {
 protected:
  // Declaration order matters here: members are built from top to bottom. The encrypter needs the
  // store's directory, and the manager is given the objects that both pointers own, so it comes
  // last and is destroyed before them.
  kelvor::testing::UserEnv env;
  std::unique_ptr<store::Store> store = std::move(store::Store::open()).value();
  std::unique_ptr<crypto::Encrypter> enc = std::move(crypto::Encrypter::open(store->dir())).value();
  Manager mgr{*store, *enc};

  // Leaves id and port unset, so a save has to supply both.
  HostConfig sample(const std::string& name) {
    HostConfig h;
    h.name = name;
    h.host = "example.org";
    h.username = "alice";
    h.authType = kAuthPassword;
    return h;
  }
  // Reads a column past the manager, so an encrypted value comes back still encrypted. NULL and an
  // empty string both give "".
  std::string rawColumn(const std::string& id, const std::string& col) {
    return store->db()
        .with([&](const store::Conn& c) -> Result<std::string> {
          // A column name cannot be a bound parameter, so col is pasted into the statement; pass
          // only fixed names. The id is bound.
          auto st = c.prepare("SELECT COALESCE(" + col + ", '') FROM hosts WHERE id = ?");
          st.value().bind(1, id);
          (void)st.value().step();
          return st.value().text(0);
        })
        .value();
  }
};

// The same name is saved twice on purpose: names need not be unique, and each record gets its own
// 36-character id.
TEST_F(HostManagerTest, SaveAssignsIdsAndPort22) {
  auto a = mgr.save(sample("a"));
  auto b = mgr.save(sample("a"));
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a.value().size(), 36u);
  EXPECT_NE(a.value(), b.value());
  auto h = mgr.get(a.value());
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(h.value().port, 22);
}

TEST_F(HostManagerTest, AutoReconnectIsStoredAndReadBackAsJson) {
  auto cfg = sample("r");
  cfg.autoReconnect = true;
  auto id = mgr.save(cfg).value();
  auto h = mgr.get(id).value();
  EXPECT_TRUE(h.autoReconnect);
  EXPECT_EQ(toJson(h)["auto_reconnect"], true);
  auto back = hostConfigFromJson(nlohmann::json::parse(toJson(h).dump()));
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_TRUE(back.value().autoReconnect);
  // h carries the id it was read with, so this save changes the stored record instead of adding
  // one.
  h.autoReconnect = false;
  ASSERT_TRUE(mgr.save(h).ok());
  EXPECT_FALSE(mgr.get(id).value().autoReconnect);
  // A false value is left out of the JSON altogether, not written as false.
  EXPECT_FALSE(toJson(mgr.get(id).value()).contains("auto_reconnect"));
}

TEST_F(HostManagerTest, SecretsEncryptedAtRestAndDecryptedOnRead) {
  auto cfg = sample("s");
  cfg.password = "pw-secret";
  cfg.keyPassphrase = "phrase";
  auto id = mgr.save(cfg).value();
  EXPECT_NE(rawColumn(id, "password"), "pw-secret");
  // 9 plaintext bytes + 28 bytes of nonce and tag, in Base64.
  EXPECT_EQ(rawColumn(id, "password").size(), 4u * ((9 + 28 + 2) / 3));
  EXPECT_EQ(enc->decrypt(rawColumn(id, "password")), "pw-secret");
  auto h = mgr.get(id).value();
  EXPECT_EQ(h.password, "pw-secret");
  EXPECT_EQ(h.keyPassphrase, "phrase");
}

TEST_F(HostManagerTest, UpdateReplacesWholeRecordAndKeepsCreatedAt) {
  auto cfg = sample("u");
  cfg.password = "pw";
  // With the id set, the next save of cfg is an update.
  cfg.id = mgr.save(cfg).value();
  auto first = mgr.get(cfg.id).value();
  // An empty password erases the stored one rather than meaning "unchanged", so a caller has to
  // send the whole record.
  cfg.password.clear();
  cfg.name = "renamed";
  ASSERT_TRUE(mgr.save(cfg).ok());
  auto second = mgr.get(cfg.id).value();
  EXPECT_EQ(second.name, "renamed");
  EXPECT_EQ(second.password, "");
  EXPECT_EQ(rawColumn(cfg.id, "password"), "");
  EXPECT_EQ(formatRfc3339(second.createdAt), formatRfc3339(first.createdAt));
  // Nanoseconds decide when both saves fall within the same second; equal times fail.
  EXPECT_TRUE(second.updatedAt.unixSeconds > first.updatedAt.unixSeconds ||
              (second.updatedAt.unixSeconds == first.updatedAt.unixSeconds &&
               second.updatedAt.nanos > first.updatedAt.nanos));
}

TEST_F(HostManagerTest, TmuxChoiceSurvives) {
  auto cfg = sample("t");
  cfg.tmuxAutoAttach = true;
  cfg.tmuxSessionName = "work";
  auto h = mgr.get(mgr.save(cfg).value()).value();
  EXPECT_TRUE(h.tmuxAutoAttach);
  EXPECT_EQ(h.tmuxSessionName, "work");
}

// Favorites come first, then lower sort_order, then the name. "fav" leads despite its order of 5,
// and "Z" precedes "a" because names compare by byte value (0x5A before 0x61). The rows are saved
// in a different order, so insertion order cannot pass.
TEST_F(HostManagerTest, ListOrder) {
  struct Row {
    const char* name;
    bool fav;
    int64_t order;
  };
  for (Row r : {Row{"b", false, 1}, Row{"a", false, 1}, Row{"Z", false, 1}, Row{"fav", true, 5}, Row{"first", false, 0}}) {
    auto c = sample(r.name);
    c.favorite = r.fav;
    c.sortOrder = r.order;
    ASSERT_TRUE(mgr.save(c).ok());
  }
  auto list = mgr.list().value();
  std::vector<std::string> names;
  for (auto& h : list) names.push_back(h.name);
  EXPECT_EQ(names, (std::vector<std::string>{"fav", "first", "Z", "a", "b"}));
}

TEST_F(HostManagerTest, GetMissingAndPlainStoredPassword) {
  auto r = mgr.get("nope");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "host not found: nope");
  auto id = mgr.save(sample("p")).value();
  ASSERT_TRUE(store->db()
                  .with([&](const store::Conn& c) -> Status {
                    // Writes past the manager, so the column holds text that was not encrypted;
                    // get must hand it back as it is.
                    auto st = c.prepare("UPDATE hosts SET password = 'written in the clear' WHERE id = ?");
                    return st.value().bind(1, id).run();
                  })
                  .ok());
  EXPECT_EQ(mgr.get(id).value().password, "written in the clear");
}

TEST_F(HostManagerTest, ForwardsDefaultsOrderAndOwnership) {
  auto h1 = mgr.save(sample("h1")).value();
  auto h2 = mgr.save(sample("h2")).value();
  ForwardConfig f;
  f.hostId = h1;
  f.direction = "local";
  f.localPort = 9000;
  f.remoteHost = "db";
  f.remotePort = 5432;
  auto id = mgr.saveForward(f).value();
  // f still has no id, so this adds a second forward. Its lower port puts it first in the list
  // although it was saved later.
  f.localPort = 8000;
  auto id2 = mgr.saveForward(f).value();
  (void)id2;
  auto list = mgr.listForwards(h1).value();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].localPort, 8000);
  // f.localHost was not set, so this is the default.
  EXPECT_EQ(list[0].localHost, "127.0.0.1");
  // Saving an existing forward under another host leaves it where it was.
  f.id = id;
  f.hostId = h2;
  f.localPort = 9001;
  ASSERT_TRUE(mgr.saveForward(f).ok());
  EXPECT_TRUE(mgr.listForwards(h2).value().empty());
  // The new port was stored even though the new host was ignored; 9001 sorts after 8000, hence
  // index 1.
  EXPECT_EQ(mgr.listForwards(h1).value()[1].localPort, 9001);
  // A forward for no host fails on the foreign key.
  ForwardConfig orphan = f;
  // The copy brought the id of the existing forward along; without clearing it, this would be an
  // update and not an insert.
  orphan.id.clear();
  orphan.hostId = "missing";
  auto bad = mgr.saveForward(orphan);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().rfind("failed to save forward: ", 0), 0u);
  // Deleting the host removes its forwards.
  ASSERT_TRUE(mgr.remove(h1).ok());
  EXPECT_TRUE(mgr.listForwards(h1).value().empty());
  // Removing an unknown host counts as success.
  EXPECT_TRUE(mgr.remove("never-existed").ok());
}

TEST_F(HostManagerTest, ConcurrentSavesFromManyThreads) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; t++) {
    // t is captured by value because the loop changes it while threads run. The other captures are
    // references, which stay valid since the threads are joined before the test ends.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; i++) {
        auto c = sample("t" + std::to_string(t) + "-" + std::to_string(i));
        c.password = "pw";
        EXPECT_TRUE(mgr.save(c).ok());
        EXPECT_TRUE(mgr.list().ok());
      }
    });
  }
  for (auto& th : threads) th.join();
  // 8 threads with 25 saves each make 200 hosts, so no save was lost.
  EXPECT_EQ(mgr.list().value().size(), 200u);
}

TEST(HostJson, KeysAndTypeErrors) {
  HostConfig h;
  h.name = "n";
  h.port = 22;
  auto j = toJson(h);
  EXPECT_FALSE(j.contains("id"));
  EXPECT_FALSE(j.contains("password"));
  EXPECT_TRUE(j.contains("locked"));
  // Comparing the text also fixes the order of the keys, and shows that name and host are written
  // even when empty.
  EXPECT_EQ(j.dump(),
            R"({"name":"n","host":"","port":22,"username":"","auth_type":"","favorite":false,"sort_order":0,"locked":false,"tmux_auto_attach":false})");
  // A number given as a string is refused, not converted, and the error names the field.
  auto bad = hostConfigFromJson(nlohmann::json::parse(R"({"port":"22"})"));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "field port: expected integer");
  // A null group and absent keys are accepted.
  auto ok = hostConfigFromJson(nlohmann::json::parse(R"({"name":"x","port":2222,"favorite":true,"group":null})"));
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok.value().port, 2222);
  EXPECT_TRUE(ok.value().favorite);
}

}  // namespace
}  // namespace kelvor::host
