/*
 * Checks that snippets can be saved, listed, edited and removed, on a store opened anew for each
 * test. The fixture opens the store and builds the manager on its database handle; the tests then
 * go through the manager alone and compare what it returns. An empty first field in save() creates
 * a snippet and yields its id, and that id in the same place edits it.
 */
#include <gtest/gtest.h>

#include "snippets/manager.h"
#include "store/store.h"
#include "support/temp_dir.h"

namespace kelvor::snippets {
namespace {

class SnippetsTest : public ::testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse, so the environment is in place
  // before the store opens and the manager goes before its database.
  kelvor::testing::UserEnv env;
  std::unique_ptr<store::Store> store = std::move(store::Store::open()).value();
  Manager mgr{store->db()};
};

TEST_F(SnippetsTest, SaveListOrderAndEdit) {
  auto a = mgr.save({"", "ls", "ls -la", "", {}});
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a.value().size(), 36u);
  ASSERT_TRUE(mgr.save({"", "Deploy", "make deploy", "ship it", {}}).ok());
  ASSERT_TRUE(mgr.save({"", "cd", "cd ~", "", {}}).ok());
  auto list = mgr.list().value();
  ASSERT_EQ(list.size(), 3u);
  // The order is by byte value, not by save order: 'D' (68) sorts before 'c' (99). Ignoring case
  // would put "cd" first.
  EXPECT_EQ(list[0].trigger, "Deploy");
  EXPECT_EQ(list[1].trigger, "cd");
  EXPECT_EQ(list[2].trigger, "ls");
  auto created = formatRfc3339(list[2].createdAt);
  // Editing to its own trigger works and keeps created_at.
  ASSERT_TRUE(mgr.save({a.value(), "ls", "ls -lah", "long", {}}).ok());
  auto after = mgr.list().value();
  EXPECT_EQ(after[2].command, "ls -lah");
  EXPECT_EQ(formatRfc3339(after[2].createdAt), created);
  auto j = toJson(after[2]);
  EXPECT_EQ(j["created_at"].get<std::string>().back(), 'Z');
}

TEST_F(SnippetsTest, DuplicateTriggerFails) {
  ASSERT_TRUE(mgr.save({"", "t", "one", "", {}}).ok());
  auto other = mgr.save({"", "u", "two", "", {}}).value();
  auto dup = mgr.save({"", "t", "three", "", {}});
  ASSERT_FALSE(dup.ok());
  EXPECT_EQ(dup.error(), "save snippet: UNIQUE constraint failed: snippets.trigger");
  // An edit can collide as well as an insert. The count of two below shows that neither failure
  // left an extra row.
  auto edit = mgr.save({other, "t", "two", "", {}});
  ASSERT_FALSE(edit.ok());
  EXPECT_EQ(mgr.list().value().size(), 2u);
}

TEST_F(SnippetsTest, DeleteMissingIsFine) {
  EXPECT_TRUE(mgr.remove("nope").ok());
}

}  // namespace
}  // namespace kelvor::snippets
