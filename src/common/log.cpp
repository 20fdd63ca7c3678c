#include "common/log.h"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace kelvor {

namespace {

// Length of the UTF-8 sequence that starts with byte b; 0 for a byte that cannot start one.
std::size_t sequenceLength(unsigned char b) {
  if (b < 0x80) return 1;
  if (b >= 0xc2 && b <= 0xdf) return 2;
  if (b >= 0xe0 && b <= 0xef) return 3;
  if (b >= 0xf0 && b <= 0xf4) return 4;
  return 0;
}

void appendHex(std::string& out, unsigned char c) {
  static const char* hex = "0123456789abcdef";
  out += "\\x";
  out += hex[c >> 4];
  out += hex[c & 15];
}

// Copies s with control characters (C0, DEL, C1) and bytes that are not UTF-8
// escaped, stopping after maxChars characters; true when all of s fitted.
bool appendEscaped(std::string& out, std::string_view s, std::size_t maxChars) {
  std::size_t chars = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    if (chars == maxChars) return false;
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = sequenceLength(b);
    bool whole = n > 0 && i + n <= s.size();
    for (std::size_t k = 1; whole && k < n; k++) whole = (static_cast<unsigned char>(s[i + k]) & 0xc0) == 0x80;
    if (!whole) {
      appendHex(out, b);
      i++;
    } else if (n == 1 && (b < 0x20 || b == 0x7f)) {
      appendHex(out, b);
      i++;
    } else if (n == 2 && b == 0xc2 && static_cast<unsigned char>(s[i + 1]) < 0xa0) {
      // U+0080..U+009F: C1 controls, which some terminals obey.
      appendHex(out, b);
      appendHex(out, static_cast<unsigned char>(s[i + 1]));
      i += 2;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
    chars++;
  }
  return true;
}

}  // namespace

std::string logValue(std::string_view value) {
  std::string out;
  if (!appendEscaped(out, value, kLogValueMaxChars)) out += "…(" + std::to_string(value.size()) + " bytes)";
  return out;
}

void logLine(std::string_view tag, std::string_view message) {
  static std::mutex mu;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &tm);
  std::string line = std::string(stamp) + " [";
  appendEscaped(line, tag, kLogValueMaxChars);
  line += "] ";
  if (!appendEscaped(line, message, kLogMessageMaxChars)) line += "…(" + std::to_string(message.size()) + " bytes)";
  line += "\n";
  std::lock_guard<std::mutex> lock(mu);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace kelvor
