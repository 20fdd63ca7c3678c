// AES-256-GCM for stored passwords and passphrases, under a random key kept in
// ".key" in the data folder.
#pragma once

#include <memory>
#include <string>

#include "common/result.h"

namespace kelvor::crypto {

class Encrypter {
 public:
  // Loads the key file in dir, creating it (0600, 32 random bytes) when absent.
  // A key file of the wrong length is an error and is left untouched.
  static Result<std::unique_ptr<Encrypter>> open(const std::string& dir);
  // From raw key bytes (tests).
  static Result<std::unique_ptr<Encrypter>> fromKey(std::string key);

  // Base64(nonce | ciphertext | tag); empty text for empty input.
  Result<std::string> encrypt(const std::string& plain) const;
  // Never fails: text that is not a valid ciphertext comes back unchanged.
  std::string decrypt(const std::string& text) const;

 private:
  explicit Encrypter(std::string key) : key_(std::move(key)) {}
  std::string key_;
};

}  // namespace kelvor::crypto
