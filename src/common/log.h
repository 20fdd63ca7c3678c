// Diagnostic lines on stderr: "YYYY/MM/DD HH:MM:SS [tag] message".
// Never pass a password, passphrase, key or token here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvor {

// The most characters of one outside value that logValue keeps.
inline constexpr std::size_t kLogValueMaxChars = 200;
// The most characters of one message that logLine writes.
inline constexpr std::size_t kLogMessageMaxChars = 1000;

// Thread-safe; one line per call. Control characters in the message are written
// escaped ("\n" as "\x0a"), so no text can start a line of its own, and a message
// longer than kLogMessageMaxChars is cut there.
void logLine(std::string_view tag, std::string_view message);

// A value that came from outside (the page, a file, a server), fit for a log
// line: control characters escaped, cut after kLogValueMaxChars characters with
// a note of its full size ("…(1048576 bytes)").
std::string logValue(std::string_view value);

}  // namespace kelvor
