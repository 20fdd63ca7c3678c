#include "services/export_seal.h"

#include <openssl/evp.h>

#include <nlohmann/json.hpp>

#include "common/base64.h"
#include "common/handle.h"
#include "common/ids.h"

// The sealed export file is an ordinary version-1 export file (the hosts keep
// every other key) whose hosts carry no "password" or "key_passphrase", plus
// one more top-level key:
//
//   "sealed": {
//     "cipher": "aes-256-gcm",
//     "kdf": "scrypt",
//     "kdf_n": 32768, "kdf_r": 8, "kdf_p": 1,   scrypt cost parameters
//     "salt": "<Base64 of 16 random bytes>",     scrypt salt
//     "nonce": "<Base64 of 12 random bytes>",    GCM nonce
//     "ciphertext": "<Base64>",                  the sealed secrets
//     "tag": "<Base64 of 16 bytes>"              GCM authentication tag
//   }
//
// The key is 32 bytes of scrypt(passphrase, salt, N, r, p). The plain text is
// a JSON array with one object per entry of "hosts", in file order, holding
// that host's "password" and "key_passphrase" when not empty. The additional
// authenticated data is the text "kelvorssh-sealed-export-v1", a line end, and
// the "hosts" array (without secrets) written compactly, so the secrets open
// only with the very host entries they were sealed with: a file whose hosts
// were changed afterwards fails like a wrong passphrase. A
// program that knows only the plain format imports such a file without the
// secrets, as "sealed" is a key it ignores.

namespace kelvor::services {
namespace {

using ojson = nlohmann::ordered_json;

constexpr size_t kKeyLen = 32;
constexpr size_t kSaltLen = 16;
constexpr size_t kNonceLen = 12;
constexpr size_t kTagLen = 16;
constexpr uint64_t kScryptN = 32768;
constexpr uint64_t kScryptR = 8;
constexpr uint64_t kScryptP = 1;
// Bounds for parameters read from a file, so a crafted file cannot make the
// import spend gigabytes or minutes.
constexpr uint64_t kMaxScryptN = 1u << 20;
constexpr uint64_t kMaxScryptR = 16;
constexpr uint64_t kMaxScryptP = 4;
constexpr uint64_t kScryptMaxMem = 1100ull * 1024 * 1024;
constexpr const char* kAad = "kelvorssh-sealed-export-v1";

using CipherCtx = Handle<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;

const unsigned char* u8(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* u8(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

Result<std::string> deriveKey(const std::string& passphrase, const std::string& salt, uint64_t n, uint64_t r,
                              uint64_t p) {
  std::string key(kKeyLen, '\0');
  if (EVP_PBE_scrypt(passphrase.data(), passphrase.size(), u8(salt), salt.size(), n, r, p, kScryptMaxMem, u8(key),
                     key.size()) != 1) {
    return Error{"scrypt failed"};
  }
  return key;
}

Error damaged(const std::string& why) { return Error{"invalid export file: sealed: " + why}; }

std::string additionalData(const ojson& hosts) {
  return std::string(kAad) + "\n" + hosts.dump(-1, ' ', false, ojson::error_handler_t::replace);
}

}  // namespace

Result<std::string> sealExportFile(const std::string& plainFile, const std::string& passphrase) {
  if (passphrase.empty()) return Error{"passphrase is empty"};
  ojson file = ojson::parse(plainFile, nullptr, false);
  if (file.is_discarded() || !file.is_object()) return Error{"seal export: not an export file"};
  ojson secrets = ojson::array();
  for (auto& h : file["hosts"]) {
    ojson s = ojson::object();
    for (const char* key : {"password", "key_passphrase"}) {
      if (h.contains(key)) {
        s[key] = h[key];
        h.erase(key);
      }
    }
    secrets.push_back(std::move(s));
  }
  std::string plain = secrets.dump(-1, ' ', false, ojson::error_handler_t::replace);

  auto salt = randomBytes(kSaltLen);
  if (!salt) return wrapError("seal export: salt", salt.error());
  auto nonce = randomBytes(kNonceLen);
  if (!nonce) return wrapError("seal export: nonce", nonce.error());
  auto key = deriveKey(passphrase, salt.value(), kScryptN, kScryptR, kScryptP);
  if (!key) return wrapError("seal export", key.error());

  CipherCtx ctx(EVP_CIPHER_CTX_new());
  std::string cipher(plain.size(), '\0');
  std::string tag(kTagLen, '\0');
  int len = 0;
  int aadLen = 0;
  const std::string aad = additionalData(file["hosts"]);
  bool ok = ctx.get() && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLen, nullptr) == 1 &&
            EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, u8(key.value()), u8(nonce.value())) == 1 &&
            EVP_EncryptUpdate(ctx.get(), nullptr, &aadLen, u8(aad), static_cast<int>(aad.size())) == 1 &&
            EVP_EncryptUpdate(ctx.get(), u8(cipher), &len, u8(plain), static_cast<int>(plain.size())) == 1 &&
            EVP_EncryptFinal_ex(ctx.get(), u8(cipher) + len, &len) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagLen, u8(tag)) == 1;
  OPENSSL_cleanse(key.value().data(), key.value().size());
  OPENSSL_cleanse(plain.data(), plain.size());
  if (!ok) return Error{"seal export: aes-256-gcm failed"};

  ojson sealed = ojson::object();
  sealed["cipher"] = "aes-256-gcm";
  sealed["kdf"] = "scrypt";
  sealed["kdf_n"] = kScryptN;
  sealed["kdf_r"] = kScryptR;
  sealed["kdf_p"] = kScryptP;
  sealed["salt"] = base64Encode(salt.value());
  sealed["nonce"] = base64Encode(nonce.value());
  sealed["ciphertext"] = base64Encode(cipher);
  sealed["tag"] = base64Encode(tag);
  file["sealed"] = std::move(sealed);
  return file.dump(2, ' ', false, ojson::error_handler_t::replace);
}

bool isSealedExport(const std::string& text) {
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  return !doc.is_discarded() && doc.is_object() && doc.contains("sealed");
}

Result<std::string> unsealExportFile(const std::string& sealedFile, const std::string& passphrase) {
  ojson file = ojson::parse(sealedFile, nullptr, false);
  if (file.is_discarded() || !file.is_object()) return Error{"invalid export file: not JSON"};
  auto it = file.find("sealed");
  if (it == file.end() || !it->is_object()) return damaged("missing");
  const ojson& s = *it;
  auto text = [&](const char* k) { return s.contains(k) && s[k].is_string() ? s[k].get<std::string>() : ""; };
  auto number = [&](const char* k) -> uint64_t {
    return s.contains(k) && s[k].is_number_unsigned() ? s[k].get<uint64_t>() : 0;
  };
  if (text("cipher") != "aes-256-gcm" || text("kdf") != "scrypt") return damaged("unknown cipher or kdf");
  uint64_t n = number("kdf_n");
  uint64_t r = number("kdf_r");
  uint64_t p = number("kdf_p");
  if (n < 2 || n > kMaxScryptN || (n & (n - 1)) != 0 || r < 1 || r > kMaxScryptR || p < 1 || p > kMaxScryptP) {
    return damaged("scrypt parameters out of range");
  }
  auto salt = base64Decode(text("salt"));
  auto nonce = base64Decode(text("nonce"));
  auto cipher = base64Decode(text("ciphertext"));
  auto tag = base64Decode(text("tag"));
  if (!salt || salt->empty() || !nonce || nonce->size() != kNonceLen || !cipher || !tag || tag->size() != kTagLen) {
    return damaged("malformed fields");
  }
  auto key = deriveKey(passphrase, *salt, n, r, p);
  if (!key) return wrapError("open export", key.error());

  auto hosts = file.find("hosts");
  if (hosts == file.end() || !hosts->is_array()) return damaged("no host list");
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  std::string plain(cipher->size(), '\0');
  int len = 0;
  int aadLen = 0;
  const std::string aad = additionalData(*hosts);
  bool ready = ctx.get() && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
               EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLen, nullptr) == 1 &&
               EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, u8(key.value()), u8(*nonce)) == 1 &&
               EVP_DecryptUpdate(ctx.get(), nullptr, &aadLen, u8(aad), static_cast<int>(aad.size())) == 1 &&
               EVP_DecryptUpdate(ctx.get(), u8(plain), &len, u8(*cipher), static_cast<int>(cipher->size())) == 1 &&
               EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagLen, tag->data()) == 1;
  OPENSSL_cleanse(key.value().data(), key.value().size());
  if (!ready) return damaged("cannot be opened");
  // The tag is checked here: a wrong passphrase gives another key and fails.
  if (EVP_DecryptFinal_ex(ctx.get(), u8(plain) + len, &len) != 1) return Error{"wrong passphrase"};

  ojson secrets = ojson::parse(plain, nullptr, false);
  OPENSSL_cleanse(plain.data(), plain.size());
  if (secrets.is_discarded() || !secrets.is_array()) return damaged("content is not a list");
  if (hosts->size() != secrets.size()) {
    return damaged("secrets do not match the hosts");
  }
  for (size_t i = 0; i < secrets.size(); i++) {
    if (!secrets[i].is_object()) return damaged("content is not a list of objects");
    for (const char* k : {"password", "key_passphrase"}) {
      if (secrets[i].contains(k)) (*hosts)[i][k] = secrets[i][k];
    }
  }
  file.erase("sealed");
  return file.dump(2, ' ', false, ojson::error_handler_t::replace);
}

}  // namespace kelvor::services
