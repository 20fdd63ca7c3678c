// Reading a link of the program's own scheme ("kelvor-ssh://import?host=...").
#pragma once

#include <optional>
#include <string>

#include "host/types.h"

namespace kelvor::app {

// The password host an import link describes; nullopt for a link that cannot
// be parsed, or whose scheme is not "kelvor-ssh" or whose action is not "import".
std::optional<host::HostConfig> importLinkHost(const std::string& link);

}  // namespace kelvor::app
