/*
 * Makes random UUIDs with libuuid and random bytes with OpenSSL, and spells bytes as hexadecimal
 * text.
 */
#include "common/ids.h"

#include <openssl/err.h>
#include <openssl/rand.h>
#include <uuid/uuid.h>

namespace kelvor {

std::string newUUID() {
  uuid_t id;
  uuid_generate_random(id);
  // 36 characters and the terminating zero.
  char text[37];
  uuid_unparse_lower(id, text);
  return std::string(text, 36);
}

Result<std::string> randomBytes(std::size_t n) {
  std::string out(n, '\0');
  if (n > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1) {
    char buf[256];
    ERR_error_string_n(ERR_get_error(), buf, sizeof buf);
    return Error{buf};
  }
  return out;
}

std::string toHex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Unsigned, so that a byte such as 0xAF indexes digits 10 and 15 ("af") and never a negative
  // place.
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

}  // namespace kelvor
