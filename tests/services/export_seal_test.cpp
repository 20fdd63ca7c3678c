// Export files whose secrets are sealed under a passphrase.
#include "services/export_seal.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "services/host_export.h"

namespace kelvor::services {
namespace {

// The secrets decide the rest: a non-empty password selects password login, otherwise key login,
// and a key file is set only with a passphrase. With both empty, the host uses key login with no
// key file.
host::Host makeHost(const std::string& id, const std::string& name, const std::string& password,
                    const std::string& passphrase) {
  host::Host h;
  h.id = id;
  h.name = name;
  h.host = name + ".example.com";
  h.port = 2222;
  h.username = "deploy";
  h.authType = password.empty() ? host::kAuthKey : host::kAuthPassword;
  h.password = password;
  h.keyFile = passphrase.empty() ? "" : "/home/u/.ssh/id_ed25519";
  h.keyPassphrase = passphrase;
  return h;
}

// One host with a password, one with a key passphrase and one with neither, so each kind of secret
// and its absence get sealed. Tests rely on the password host being at index 0.
std::string plainWithSecrets() {
  std::vector<host::Host> hosts = {makeHost("a", "web", "hunter2", ""), makeHost("b", "db", "", "open sesame"),
                                   makeHost("c", "bare", "", "")};
  auto text = buildExportFile(hosts, {}, true, Timestamp{});
  // ASSERT_TRUE can't be used here, as it returns without a value; after a failure value() is
  // still called.
  EXPECT_TRUE(text.ok());
  return text.value();
}

TEST(ExportSealTest, SealedFileHoldsNoSecretAndNamesItsFields) {
  std::string plain = plainWithSecrets();
  auto sealed = sealExportFile(plain, "correct horse");
  ASSERT_TRUE(sealed.ok()) << sealed.error();
  // Searching the raw text catches a secret left anywhere in the file, not just in its usual
  // field.
  EXPECT_EQ(sealed.value().find("hunter2"), std::string::npos);
  EXPECT_EQ(sealed.value().find("open sesame"), std::string::npos);
  EXPECT_TRUE(isSealedExport(sealed.value()));
  EXPECT_FALSE(isSealedExport(plain));
  EXPECT_FALSE(isSealedExport("not json"));

  auto doc = nlohmann::json::parse(sealed.value());
  EXPECT_EQ(doc["version"], 1);
  for (const auto& h : doc["hosts"]) {
    EXPECT_FALSE(h.contains("password"));
    EXPECT_FALSE(h.contains("key_passphrase"));
  }
  const auto& s = doc["sealed"];
  EXPECT_EQ(s["cipher"], "aes-256-gcm");
  EXPECT_EQ(s["kdf"], "scrypt");
  // scrypt needs about 128 * N * r bytes, here 128 * 32768 * 8 = 32 MiB for each derivation.
  EXPECT_EQ(s["kdf_n"], 32768);
  EXPECT_EQ(s["kdf_r"], 8);
  EXPECT_EQ(s["kdf_p"], 1);
  for (const char* k : {"salt", "nonce", "ciphertext", "tag"}) EXPECT_TRUE(s[k].is_string()) << k;
  // The plain importer still reads it, without secrets.
  auto entries = parseExportFile(sealed.value());
  ASSERT_TRUE(entries.ok()) << entries.error();
  ASSERT_EQ(entries.value().size(), 3u);
  EXPECT_EQ(entries.value()[0].password, "");
}

TEST(ExportSealTest, RightPassphraseGivesThePlainFileBack) {
  std::string plain = plainWithSecrets();
  auto sealed = sealExportFile(plain, "correct horse");
  ASSERT_TRUE(sealed.ok()) << sealed.error();
  // The results are compared as parsed nlohmann::json, which sorts object keys, so the restored
  // secrets may sit in another position than in the plain text.
  auto opened = unsealExportFile(sealed.value(), "correct horse");
  ASSERT_TRUE(opened.ok()) << opened.error();
  // The same document (the secrets come back at the end of each host's keys).
  EXPECT_EQ(nlohmann::json::parse(opened.value()), nlohmann::json::parse(plain));
  // Two seals of one file differ (fresh salt and nonce).
  auto again = sealExportFile(plain, "correct horse");
  ASSERT_TRUE(again.ok());
  EXPECT_NE(again.value(), sealed.value());
}

// A wrong passphrase and an edited host give the same error, so the message doesn't tell which one
// happened.
TEST(ExportSealTest, WrongPassphraseAndChangedHostsAreRefused) {
  auto sealed = sealExportFile(plainWithSecrets(), "correct horse");
  ASSERT_TRUE(sealed.ok()) << sealed.error();
  for (const char* wrong : {"", "correct hors", "Correct horse"}) {
    auto r = unsealExportFile(sealed.value(), wrong);
    ASSERT_FALSE(r.ok()) << wrong;
    EXPECT_EQ(r.error(), "wrong passphrase");
  }
  // Pointing a host at another address after sealing keeps its password shut.
  auto doc = nlohmann::ordered_json::parse(sealed.value());
  // Host 0 is the one with a password. ordered_json keeps the file's key order, so the address is
  // the only content that changes.
  doc["hosts"][0]["host"] = "attacker.example.net";
  auto r = unsealExportFile(doc.dump(2), "correct horse");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "wrong passphrase");
}

TEST(ExportSealTest, DamagedBlocksAreInvalid) {
  auto sealed = sealExportFile(plainWithSecrets(), "pw");
  ASSERT_TRUE(sealed.ok());
  auto base = nlohmann::ordered_json::parse(sealed.value());
  struct Case {
    const char* key;
    nlohmann::ordered_json value;
  };
  // Each row breaks one field. For kdf_n, 1u << 24 is 512 times the written 32768 and would need
  // 16 GiB at r = 8, while 1000 is not a power of two, which scrypt requires.
  const Case cases[] = {
      {"cipher", "aes-128-cbc"}, {"kdf", "pbkdf2"},  {"kdf_n", 1u << 24}, {"kdf_n", 1000},
      {"kdf_r", 0},              {"kdf_p", 64},      {"nonce", "AAAA"},   {"tag", "not base64!"},
      {"salt", ""},
  };
  for (const auto& c : cases) {
    // A fresh copy each time, so damage from one case can't cause the failure of the next.
    auto doc = base;
    doc["sealed"][c.key] = c.value;
    auto r = unsealExportFile(doc.dump(2), "pw");
    ASSERT_FALSE(r.ok()) << c.key;
    // rfind with position 0 matches only at the start, so this is a prefix check; it also tells a
    // damaged block from a wrong passphrase.
    EXPECT_EQ(r.error().rfind("invalid export file: sealed: ", 0), 0u) << c.key << ": " << r.error();
  }
  EXPECT_FALSE(sealExportFile(plainWithSecrets(), "").ok());
}

}  // namespace
}  // namespace kelvor::services
