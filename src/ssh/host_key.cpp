#include "ssh/host_key.h"

#include <openssl/evp.h>

#include "common/base64.h"
#include "ssh/engine.h"

namespace kelvor::ssh {

std::string fingerprintSHA256(const HostKey& key) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(key.blob.data(), key.blob.size(), digest, &len, EVP_sha256(), nullptr);
  return "SHA256:" + base64Encode(std::string_view(reinterpret_cast<const char*>(digest), len));
}

namespace detail {

Result<HostKey> hostKeyOf(ssh_key key) {
  // 0.10 has no public blob export: decode the base64 form of the blob.
  char* b64 = nullptr;
  if (ssh_pki_export_pubkey_base64(key, &b64) != SSH_OK || b64 == nullptr)
    return Error{"ssh: cannot export the server's host key"};
  std::string text(b64);
  ssh_string_free_char(b64);
  auto blob = base64Decode(text);
  if (!blob || blob->size() < 4) return Error{"ssh: malformed host key"};
  // The blob starts with the key type as an SSH string.
  const auto* p = reinterpret_cast<const unsigned char*>(blob->data());
  std::size_t n = (std::size_t(p[0]) << 24) | (std::size_t(p[1]) << 16) | (std::size_t(p[2]) << 8) | p[3];
  if (n == 0 || n > blob->size() - 4) return Error{"ssh: malformed host key"};
  return HostKey{blob->substr(4, n), *blob};
}

}  // namespace detail
}  // namespace kelvor::ssh
