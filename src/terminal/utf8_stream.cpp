#include "terminal/utf8_stream.h"

#include <cstdint>
#include <cstring>

namespace kelvor::terminal {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid sequence starting at s[i], 0 when invalid, or -1 when
// the bytes end before a so-far valid sequence is complete.
int sequenceLength(std::string_view s, size_t i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) return 1;
  int len;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no UTF-16 surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  for (int k = 1; k < len; k++) {
    if (i + static_cast<size_t>(k) >= s.size()) return -1;
    unsigned char cc = b(i + static_cast<size_t>(k));
    unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (cc < l || cc > h) return 0;
  }
  return len;
}

// Whether the 8 bytes at p are all ASCII.
bool ascii8(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return (w & 0x8080808080808080ULL) == 0;
}

// Appends the valid text of s to out; returns where an incomplete tail starts
// (s.size() when there is none). Valid stretches are copied whole: terminal
// output is mostly ASCII, checked eight bytes at a time.
size_t decode(std::string_view s, std::string& out) {
  const char* p = s.data();
  size_t i = 0, from = 0;
  while (i < s.size()) {
    while (i + 8 <= s.size() && ascii8(p + i)) i += 8;
    if (i >= s.size()) break;
    int n = sequenceLength(s, i);
    if (n > 0) {
      i += static_cast<size_t>(n);
      continue;
    }
    out.append(p + from, i - from);
    if (n < 0) return i;
    out += kReplacement;
    from = ++i;
  }
  out.append(p + from, s.size() - from);
  return s.size();
}

}  // namespace

std::string Utf8Stream::feed(std::string_view chunk) {
  std::string in;
  std::string_view s = chunk;
  if (!pending_.empty()) {
    in = pending_ + std::string(chunk);
    s = in;
  }
  std::string out;
  out.reserve(s.size());
  size_t tail = decode(s, out);
  pending_.assign(s.substr(tail));
  return out;
}

std::string Utf8Stream::flush() {
  std::string out;
  for (size_t i = 0; i < pending_.size(); i++) out += kReplacement;
  pending_.clear();
  return out;
}

std::string toValidUtf8(std::string_view bytes) {
  std::string out;
  size_t tail = decode(bytes, out);
  for (size_t i = tail; i < bytes.size(); i++) out += kReplacement;
  return out;
}

}  // namespace kelvor::terminal
