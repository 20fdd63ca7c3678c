/*
 * Checks the key file's life and the text form of encrypted values. Opening a directory creates
 * the key or loads the one there, and a key of the wrong length is an error. Decryption has no
 * error result: text it cannot decrypt comes back unchanged, so the tests compare the returned
 * string.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "common/paths.h"
#include "crypto/encrypter.h"
#include "support/temp_dir.h"

namespace kelvor::crypto {
namespace {

TEST(Encrypter, CreatesKeyOnceAndReusesIt) {
  testing::TempDir dir;
  auto a = Encrypter::open(dir.path());
  ASSERT_TRUE(a.ok()) << a.error();
  struct stat st {};
  ASSERT_EQ(stat(dir.sub(".key").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 32);
  // The mask drops the file type bits, leaving owner read and write only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto secret = a.value()->encrypt("hunter2");
  ASSERT_TRUE(secret.ok());
  auto b = Encrypter::open(dir.path());
  ASSERT_TRUE(b.ok());
  // A second key would not raise an error here; the ciphertext itself would come back.
  EXPECT_EQ(b.value()->decrypt(secret.value()), "hunter2");
}

TEST(Encrypter, WrongKeyLengthFailsAndLeavesFile) {
  // Length 0 shows that an empty key file counts as a bad key, not as a missing one to be created.
  for (size_t len : {31u, 33u, 0u}) {
    testing::TempDir dir;
    std::string key(len, 'k');
    ASSERT_TRUE(writeFileWithMode(dir.sub(".key"), key, 0600).ok());
    auto e = Encrypter::open(dir.path());
    ASSERT_FALSE(e.ok());
    EXPECT_EQ(e.error(), "encryption key has unexpected length " + std::to_string(len) + " (want 32)");
    EXPECT_EQ(readWholeFile(dir.sub(".key")).value(), key);
  }
}

TEST(Encrypter, CiphertextForm) {
  auto e = std::move(Encrypter::fromKey(std::string(32, 'a'))).value();
  EXPECT_EQ(e->encrypt("").value(), "");
  EXPECT_EQ(e->decrypt(""), "");
  // Both sizes fit padded base64 over the plaintext plus 28 bytes: 1 + 28 = 29 gives 40
  // characters, 20 + 28 = 48 gives 64.
  EXPECT_EQ(e->encrypt("x").value().size(), 40u);
  EXPECT_EQ(e->encrypt(std::string(20, 'y')).value().size(), 64u);
  auto one = e->encrypt("same").value();
  auto two = e->encrypt("same").value();
  EXPECT_NE(one, two);
  EXPECT_EQ(e->decrypt(one), "same");
  EXPECT_EQ(e->decrypt(two), "same");
  EXPECT_EQ(e->decrypt(e->encrypt("pässwörd ✓").value()), "pässwörd ✓");
}

TEST(Encrypter, UndecryptableTextComesBackAsStored) {
  auto e = std::move(Encrypter::fromKey(std::string(32, 'a'))).value();
  auto other = std::move(Encrypter::fromKey(std::string(32, 'b'))).value();
  std::string foreign = other->encrypt("secret").value();
  std::string tampered = e->encrypt("secret").value();
  // Picks a letter that differs from the one there, so the text is sure to change while its length
  // stays the same.
  tampered[20] = tampered[20] == 'A' ? 'B' : 'A';
  for (const std::string& text : {std::string("plain password"), std::string("QUJD"), std::string("@@@@"), foreign,
                                  tampered, std::string("AAAAAAAAAAAAAAAA")}) {
    EXPECT_EQ(e->decrypt(text), text);
  }
}

}  // namespace
}  // namespace kelvor::crypto
