// The bearer token KelvorDB presents to the integration endpoint: both tools
// derive it from the same build constant and the user's configuration folder.
#pragma once

#include <string>
#include <string_view>

namespace kelvor::ipc {

// HMAC-SHA256 keyed with key over the bytes of folder, as 64 lower-case hex digits.
std::string sharedToken(std::string_view key, std::string_view folder);

// Never fails: the token for this user (build secret, userConfigDir(); an
// unreadable folder counts as empty text).
std::string sharedToken();

}  // namespace kelvor::ipc
