/*
 * Checks how a settings service layers stored values over built-in defaults: a stored value wins,
 * even an empty one, and a key with neither reads as an empty string. Each test gets a fresh
 * fixture, and writes go through the service into the store it refers to.
 */
#include <gtest/gtest.h>

#include "settings/service.h"
#include "support/temp_dir.h"

namespace kelvor::settings {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse, so svc never outlives the store it
  // refers to.
  kelvor::testing::UserEnv env;
  std::unique_ptr<store::Store> store = std::move(store::Store::open()).value();
  Service svc{*store};
};

TEST_F(SettingsTest, NewInstallationHasExactlyTheDefaults) {
  auto all = svc.getAll();
  EXPECT_EQ(all.size(), 11u);
  EXPECT_EQ(all["theme"], "dark");
  EXPECT_EQ(all["font_family"], "JetBrains Mono, monospace");
  EXPECT_EQ(all["file_size_limit"], "1048576");
  EXPECT_EQ(all["secure_password"], "");
  EXPECT_EQ(all["kelvor_db_integration"], "false");
}

TEST_F(SettingsTest, StoredValueWinsEvenWhenEmpty) {
  EXPECT_EQ(svc.get("font_size"), "14");
  ASSERT_TRUE(svc.set("font_size", "16").ok());
  EXPECT_EQ(svc.get("font_size"), "16");
  ASSERT_TRUE(svc.set("secure_mode", "").ok());
  EXPECT_EQ(svc.get("secure_mode"), "");
  EXPECT_EQ(svc.get("no_such_key"), "");
}

TEST_F(SettingsTest, GetAllAddsKeysWithoutDefault) {
  ASSERT_TRUE(svc.set("termFontSize", "13").ok());
  ASSERT_TRUE(svc.set("theme", "light").ok());
  auto all = svc.getAll();
  // Eleven defaults plus termFontSize; theme replaces its default.
  EXPECT_EQ(all.size(), 12u);
  EXPECT_EQ(all["termFontSize"], "13");
  EXPECT_EQ(all["theme"], "light");
}

TEST_F(SettingsTest, UnreadableStoreReadsAsDefaults) {
  ASSERT_TRUE(store->close().ok());
  EXPECT_EQ(svc.get("theme"), "dark");
  EXPECT_EQ(svc.getAll().size(), 11u);
}

}  // namespace
}  // namespace kelvor::settings
