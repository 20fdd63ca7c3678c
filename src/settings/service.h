// Key/value settings with a fixed table of defaults.
#pragma once

#include <map>
#include <string>

#include "common/result.h"
#include "store/store.h"

namespace kelvor::settings {

// The defaults every key reads as until it is written.
const std::map<std::string, std::string>& defaults();

class Service {
 public:
  explicit Service(store::Store& store) : store_(store) {}

  // The stored value (even when empty), else the default, else empty text.
  std::string get(const std::string& key);
  // Stores the pair; the database's error text unchanged.
  Status set(const std::string& key, const std::string& value);
  // Every default overlaid with every stored pair; defaults alone when the read fails.
  std::map<std::string, std::string> getAll();

 private:
  store::Store& store_;
};

}  // namespace kelvor::settings
