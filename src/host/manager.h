// Saved hosts and their port-forward definitions. The only code that touches
// the hosts and port_forwards tables; secrets are encrypted on every write and
// decrypted on every read.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"
#include "crypto/encrypter.h"
#include "host/types.h"
#include "store/store.h"

namespace kelvor::host {

class Manager {
 public:
  Manager(store::Store& store, const crypto::Encrypter& enc) : store_(store), enc_(enc) {}

  // Insert or whole-record replace; a new UUID when id is empty; port 0 → 22.
  Result<std::string> save(const HostConfig& cfg);
  // Favourites first, then sort order, then name (byte order).
  Result<std::vector<Host>> list();
  // "host not found: <id>" when there is no such host.
  Result<Host> get(const std::string& id);
  // Removes the host and, through the foreign key, its forwards. Missing id is fine.
  Status remove(const std::string& id);

  Result<std::string> saveForward(const ForwardConfig& cfg);
  // Ascending local port.
  Result<std::vector<ForwardConfig>> listForwards(const std::string& hostId);
  Status deleteForward(const std::string& id);

 private:
  store::Store& store_;
  const crypto::Encrypter& enc_;
};

}  // namespace kelvor::host
