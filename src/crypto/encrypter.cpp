/*
 * Encrypts short strings with AES-256-GCM under one key that the object holds for its lifetime,
 * and turns the results into base64 text. The key is loaded or created once, its length is
 * checked, and encrypt and decrypt then only read it, each call with its own cipher context. Both
 * directions rely on the same layout: 12 bytes of nonce, the ciphertext, then a 16-byte tag.
 */
#include "crypto/encrypter.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <cerrno>

#include "common/base64.h"
#include "common/handle.h"
#include "common/ids.h"
#include "common/paths.h"

namespace kelvor::crypto {
namespace {

constexpr size_t kKeyLen = 32;
constexpr size_t kNonceLen = 12;
constexpr size_t kTagLen = 16;

std::string opensslError() {
  // Takes the oldest entry off this thread's OpenSSL error queue, so a second call would report a
  // different error or none.
  unsigned long e = ERR_get_error();
  if (e == 0) return "unknown error";
  char buf[256];
  ERR_error_string_n(e, buf, sizeof buf);
  return buf;
}

using CipherCtx = Handle<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;

const unsigned char* u8(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* u8(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

}  // namespace

Result<std::unique_ptr<Encrypter>> Encrypter::open(const std::string& dir) {
  const std::string path = dir + "/.key";
  struct stat st {};
  std::string key;
  // Only a file known to be absent leads to a new key. Any other stat failure goes to the read
  // below, since replacing an existing key would make everything encrypted under it unreadable.
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
    auto fresh = randomBytes(kKeyLen);
    if (!fresh) return wrapError("generate encryption key", fresh.error());
    if (auto w = writeFileWithMode(path, fresh.value(), 0600); !w) return wrapError("persist encryption key", w.error());
    key = std::move(fresh).value();
  } else {
    auto r = readWholeFile(path);
    if (!r) return wrapError("read encryption key", r.error());
    key = std::move(r).value();
  }
  if (key.size() != kKeyLen) {
    return Error{"encryption key has unexpected length " + std::to_string(key.size()) + " (want 32)"};
  }
  return fromKey(std::move(key));
}

Result<std::unique_ptr<Encrypter>> Encrypter::fromKey(std::string key) {
  // OpenSSL takes the key as a bare pointer and reads 32 bytes from it, so a shorter string would
  // be read past its end.
  if (key.size() != kKeyLen) {
    return Error{"encryption key has unexpected length " + std::to_string(key.size()) + " (want 32)"};
  }
  return std::unique_ptr<Encrypter>(new Encrypter(std::move(key)));
}

Result<std::string> Encrypter::encrypt(const std::string& plain) const {
  if (plain.empty()) return std::string();
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx.get() || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1) {
    return wrapError("aes cipher", opensslError());
  }
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLen, nullptr) != 1) {
    return wrapError("gcm", opensslError());
  }
  // A new nonce for every call: GCM loses its protection if one repeats under the same key.
  auto nonce = randomBytes(kNonceLen);
  if (!nonce) return wrapError("generate nonce", nonce.error());
  if (EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, u8(key_), u8(nonce.value())) != 1) {
    return wrapError("gcm", opensslError());
  }
  std::string out = nonce.value();
  // GCM ciphertext is as long as its plaintext, so 5 bytes of input give 12 + 5 + 16 = 33 bytes
  // before base64.
  out.resize(kNonceLen + plain.size() + kTagLen);
  int len = 0;
  if (EVP_EncryptUpdate(ctx.get(), u8(out) + kNonceLen, &len, u8(plain), static_cast<int>(plain.size())) != 1) {
    return wrapError("gcm", opensslError());
  }
  int fin = 0;
  if (EVP_EncryptFinal_ex(ctx.get(), u8(out) + kNonceLen + len, &fin) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagLen, u8(out) + kNonceLen + plain.size()) != 1) {
    return wrapError("gcm", opensslError());
  }
  return base64Encode(out);
}

std::string Encrypter::decrypt(const std::string& text) const {
  if (text.empty()) return text;
  auto raw = base64Decode(text);
  // Anything under 28 bytes cannot hold a nonce and a tag, and the subtraction below would wrap
  // around.
  if (!raw || raw->size() < kNonceLen + kTagLen) return text;
  const std::string& data = *raw;
  const size_t n = data.size() - kNonceLen - kTagLen;
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx.get() || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceLen, nullptr) != 1 ||
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, u8(key_), u8(data)) != 1) {
    return text;
  }
  std::string plain(n, '\0');
  int len = 0;
  if (n > 0 && EVP_DecryptUpdate(ctx.get(), u8(plain), &len, u8(data) + kNonceLen, static_cast<int>(n)) != 1) return text;
  std::string tag = data.substr(kNonceLen + n);
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagLen, u8(tag)) != 1) return text;
  int fin = 0;
  // The tag is compared here; until this succeeds the bytes in plain are unverified and must not
  // be returned.
  if (EVP_DecryptFinal_ex(ctx.get(), u8(plain) + len, &fin) != 1) return text;
  return plain;
}

}  // namespace kelvor::crypto
