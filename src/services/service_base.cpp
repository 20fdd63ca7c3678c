/*
 * Picks the service address from the environment when one is set there, else the configured one.
 */
#include "services/service_base.h"

#include <cstdlib>

namespace kelvor::services {

std::string effectiveServiceBase(const std::string& configured) {
  const char* env = std::getenv(kServiceBaseVariable);
  if (!env || !*env) return configured;
  std::string base(env);
  while (!base.empty() && base.back() == '/') base.pop_back();
  // A value of slashes only, such as "//", strips to nothing and counts as unset.
  return base.empty() ? configured : base;
}

}  // namespace kelvor::services
