#include "ipc/token.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "build_config.h"
#include "common/ids.h"
#include "common/paths.h"

namespace kelvor::ipc {

std::string sharedToken(std::string_view key, std::string_view folder) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // HMAC over an in-memory buffer with SHA-256 cannot fail short of memory
  // exhaustion; an empty token then simply never matches a client's header.
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(folder.data()), folder.size(), mac, &len) == nullptr) {
    return "";
  }
  return toHex(std::string_view(reinterpret_cast<const char*>(mac), len));
}

std::string sharedToken() {
  auto dir = userConfigDir();
  return sharedToken(build::kSharedSecret, dir.ok() ? dir.value() : std::string());
}

}  // namespace kelvor::ipc
