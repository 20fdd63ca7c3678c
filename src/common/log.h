// Diagnostic lines on stderr: "YYYY/MM/DD HH:MM:SS [tag] message".
// Never pass a password, passphrase, key or token here.
#pragma once

#include <string_view>

namespace kelvor {

// Thread-safe; one line per call.
void logLine(std::string_view tag, std::string_view message);

}  // namespace kelvor
