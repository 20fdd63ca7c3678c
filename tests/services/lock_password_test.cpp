/*
 * Checks the lock password, kept as a bcrypt hash under the settings key secure_password.
 * setSecurePassword writes or clears that key and verifySecurePassword reads it, so the settings
 * are the link between them. Some tests also read or write the key directly. With no hash stored,
 * any text is let in.
 */
#include "services/lock_password.h"

#include <gtest/gtest.h>

#include "settings_fixture.h"

namespace kelvor::services {
namespace {

class LockPasswordTest : public kelvor::testing::SettingsTest {};

TEST_F(LockPasswordTest, NoPasswordLetsAnyTextIn) {
  for (const char* pw : {"", "x", "anything at all"}) EXPECT_TRUE(verifySecurePassword(settings(), pw)) << pw;
}

TEST_F(LockPasswordTest, StoresBcryptHashAndVerifiesOnlyTheSameText) {
  ASSERT_TRUE(setSecurePassword(settings(), "Correct horse").ok());
  std::string stored = settings().get("secure_password");
  // Seven characters of prefix, 22 of salt and 31 of hash make 60; the 10 in the prefix is the
  // cost.
  EXPECT_EQ(stored.size(), 60u);
  EXPECT_EQ(stored.rfind("$2a$10$", 0), 0u) << stored;
  EXPECT_EQ(stored.find("Correct horse"), std::string::npos);

  EXPECT_TRUE(verifySecurePassword(settings(), "Correct horse"));
  for (const char* wrong : {"correct horse", "Correct hors", "Correct horse ", "Correct horsE", "Correct hoRse", ""}) {
    EXPECT_FALSE(verifySecurePassword(settings(), wrong)) << "'" << wrong << "'";
  }
}

TEST_F(LockPasswordTest, EachSetUsesAFreshSalt) {
  ASSERT_TRUE(setSecurePassword(settings(), "same").ok());
  std::string first = settings().get("secure_password");
  ASSERT_TRUE(setSecurePassword(settings(), "same").ok());
  std::string second = settings().get("secure_password");
  EXPECT_NE(first, second);
  EXPECT_TRUE(verifySecurePassword(settings(), "same"));
  // The salt is part of the stored text, so the older hash verifies again once it is put back.
  ASSERT_TRUE(settings().set("secure_password", first).ok());
  EXPECT_TRUE(verifySecurePassword(settings(), "same"));
}

TEST_F(LockPasswordTest, LongestAllowedIs72Bytes) {
  std::string max(72, 'p');
  ASSERT_TRUE(setSecurePassword(settings(), max).ok());
  EXPECT_TRUE(verifySecurePassword(settings(), max));
  EXPECT_FALSE(verifySecurePassword(settings(), std::string(71, 'p')));
}

TEST_F(LockPasswordTest, TooLongIsRefusedAndOldPasswordStays) {
  ASSERT_TRUE(setSecurePassword(settings(), "old").ok());
  std::string before = settings().get("secure_password");
  // bcrypt uses at most 72 bytes, so a longer password would match on its first 72 alone; it is
  // refused rather than cut.
  Status s = setSecurePassword(settings(), std::string(73, 'p'));
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), "bcrypt: password length exceeds 72 bytes");
  EXPECT_EQ(settings().get("secure_password"), before);
  EXPECT_TRUE(verifySecurePassword(settings(), "old"));
}

// A NUL would cut the password short for crypt(): "a\0b" would be stored as "a".
TEST_F(LockPasswordTest, PasswordWithNulIsRefusedAndNeverMatches) {
  // The length is given because the constructor without it would stop at the NUL.
  const std::string withNul("a\0b", 3);
  Status s = setSecurePassword(settings(), withNul);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.error(), "bcrypt: password contains a NUL character");
  EXPECT_EQ(settings().get("secure_password"), "");

  ASSERT_TRUE(setSecurePassword(settings(), "a").ok());
  EXPECT_TRUE(verifySecurePassword(settings(), "a"));
  // The stored password is "a", so a check that stopped at the NUL would accept both of these.
  EXPECT_FALSE(verifySecurePassword(settings(), withNul));
  EXPECT_FALSE(verifySecurePassword(settings(), std::string("a\0", 2)));
}

TEST_F(LockPasswordTest, EmptyPasswordClears) {
  ASSERT_TRUE(setSecurePassword(settings(), "old").ok());
  // Shows that the lock was closed, so the success below comes from clearing.
  ASSERT_FALSE(verifySecurePassword(settings(), "other"));
  ASSERT_TRUE(setSecurePassword(settings(), "").ok());
  EXPECT_EQ(settings().get("secure_password"), "");
  EXPECT_TRUE(verifySecurePassword(settings(), "other"));
  EXPECT_TRUE(verifySecurePassword(settings(), ""));
}

// An empty value opens the lock, but a broken one refuses each text tried, even "plain" against a
// stored "plain".
TEST_F(LockPasswordTest, InvalidStoredHashNeverVerifies) {
  for (const char* stored : {"plain", "$2a$10$short", "$2a$99$abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ012",
                             "$1$salt$hash", "ab01234567890"}) {
    ASSERT_TRUE(settings().set("secure_password", stored).ok());
    for (const char* pw : {"", "plain", "ab"}) EXPECT_FALSE(verifySecurePassword(settings(), pw)) << stored;
  }
}

}  // namespace
}  // namespace kelvor::services
