#include "services/lock_password.h"

#include <crypt.h>
#include <openssl/crypto.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "common/ids.h"

namespace kelvor::services {
namespace {

constexpr const char* kSettingKey = "secure_password";
constexpr const char* kPrefix = "$2a$";
constexpr unsigned long kCost = 10;
constexpr std::size_t kSaltBytes = 16;  // bcrypt's salt is 128 bits

std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// crypt_rn of pw with a bcrypt setting or hash; nullopt when it is not one
// libxcrypt accepts. Other crypt methods are refused: only bcrypt is ever stored.
std::optional<std::string> bcryptHash(const std::string& pw, const std::string& setting) {
  if (setting.rfind("$2", 0) != 0) return std::nullopt;
  auto data = std::make_unique<crypt_data>();
  const char* out = crypt_rn(pw.c_str(), setting.c_str(), data.get(), sizeof(crypt_data));
  std::optional<std::string> hash;
  if (out != nullptr && out[0] != '*') hash = out;
  OPENSSL_cleanse(data.get(), sizeof(crypt_data));
  return hash;
}

}  // namespace

Status setSecurePassword(settings::Service& settings, const std::string& pw) {
  if (pw.empty()) return settings.set(kSettingKey, "");
  if (pw.size() > kMaxLockPasswordBytes) return Error{"bcrypt: password length exceeds 72 bytes"};
  // crypt() reads the password as a C string: a NUL inside would cut it short.
  if (pw.find('\0') != std::string::npos) return Error{"bcrypt: password contains a NUL character"};
  auto salt = randomBytes(kSaltBytes);
  if (!salt.ok()) return wrapError("bcrypt", salt.error());
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  if (crypt_gensalt_rn(kPrefix, kCost, salt.value().data(), static_cast<int>(salt.value().size()), setting,
                       sizeof setting) == nullptr) {
    return Error{errnoText("bcrypt: make salt")};
  }
  auto hash = bcryptHash(pw, setting);
  if (!hash) return Error{"bcrypt: hashing failed"};
  return settings.set(kSettingKey, *hash);
}

bool verifySecurePassword(settings::Service& settings, const std::string& pw) {
  std::string stored = settings.get(kSettingKey);
  if (stored.empty()) return true;
  if (pw.find('\0') != std::string::npos) return false;  // never accepted by the set above
  auto hash = bcryptHash(pw, stored);
  if (!hash || hash->size() != stored.size()) return false;
  return CRYPTO_memcmp(hash->data(), stored.data(), stored.size()) == 0;
}

}  // namespace kelvor::services
