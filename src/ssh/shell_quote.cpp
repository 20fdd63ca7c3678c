/*
 * Plain string work for building shell commands and splitting remote paths.
 */
#include "ssh/shell_quote.h"

namespace kelvor::ssh {

std::string shellQuote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '\'';
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";  // close the quote, an escaped quote, reopen
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

std::string remoteDirOf(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::size_t slash = path.rfind('/');
  // "/srv/app/" has lost its trailing slash here, so the last "/" is at 4 and the result is
  // "/srv"; "/" is trimmed to nothing and gives ".".
  if (slash == std::string_view::npos) return ".";
  if (slash == 0) return "/";
  return std::string(path.substr(0, slash));
}

}  // namespace kelvor::ssh
