// Turning texts into single words for the POSIX shell on a server.
#pragma once

#include <string>
#include <string_view>

namespace kelvor::ssh {

// One shell word: the text in single quotes, each inner "'" written as "'\''"; "" becomes "''".
std::string shellQuote(std::string_view text);

// The folder part of a remote path: "." without a "/", "/" for a top-level entry.
std::string remoteDirOf(std::string_view path);

}  // namespace kelvor::ssh
