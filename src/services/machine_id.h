// A stable, anonymous name for this computer, sent with update checks.
#pragma once

#include <string>

namespace kelvor::services {

// First 16 bytes of SHA-256("kelvor-ssh:" + hostName), unpadded URL-safe Base64 (22 characters).
std::string machineId(const std::string& hostName);

// Never fails: machineId of this computer's host name (empty when unreadable).
std::string machineId();

}  // namespace kelvor::services
