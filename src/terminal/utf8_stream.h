// Turns a byte stream cut into chunks into valid UTF-8 text chunk by chunk. A
// character split between two chunks is held back and completed by the next
// one; only bytes that are really invalid become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace kelvor::terminal {

class Utf8Stream {
 public:
  // The valid text of pending bytes + chunk; an incomplete trailing sequence
  // (at most 3 bytes) is kept for the next call. Not thread-safe: one stream,
  // one reader.
  std::string feed(std::string_view chunk);
  // Whatever is held back, as U+FFFD (end of stream).
  std::string flush();

 private:
  std::string pending_;
};

// Each byte that does not begin a valid UTF-8 sequence becomes U+FFFD.
std::string toValidUtf8(std::string_view bytes);

}  // namespace kelvor::terminal
