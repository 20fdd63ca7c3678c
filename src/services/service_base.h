// Where the maker's web service is reached. The build settles both addresses
// (production, and the test service for development builds); the environment
// variable KELVORSSH_SERVICE_BASE replaces both at run time, so tests and
// staging installs can point the program at a service of their own.
#pragma once

#include <string>

namespace kelvor::services {

inline constexpr const char* kServiceBaseVariable = "KELVORSSH_SERVICE_BASE";

// The override's value without trailing slashes, or configured when the
// variable is unset or empty. Read on every call: nothing is cached.
std::string effectiveServiceBase(const std::string& configured);

}  // namespace kelvor::services
