#include "services/machine_id.h"

#include <openssl/sha.h>

#include "common/base64.h"
#include "common/paths.h"

namespace kelvor::services {

std::string machineId(const std::string& hostName) {
  std::string input = "kelvor-ssh:" + hostName;
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest);
  // 128 bits are plenty to tell machines apart and reveal nothing more.
  return base64UrlEncodeUnpadded(std::string_view(reinterpret_cast<const char*>(digest), 16));
}

std::string machineId() { return machineId(hostName()); }

}  // namespace kelvor::services
