// A server's public host key as the SSH layer and the known-hosts store see it.
#pragma once

#include <string>

namespace kelvor::ssh {

struct HostKey {
  std::string type;  // key type name as on a known_hosts line, e.g. "ssh-ed25519"
  std::string blob;  // the key's SSH wire encoding (raw bytes)

  bool operator==(const HostKey&) const = default;
};

// "SHA256:" + padded standard Base64 of SHA-256(blob): 51 characters in all.
std::string fingerprintSHA256(const HostKey& key);

}  // namespace kelvor::ssh
