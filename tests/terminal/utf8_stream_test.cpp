#include "terminal/utf8_stream.h"

#include <gtest/gtest.h>

namespace kelvor::terminal {
namespace {

const std::string kFFFD = "\xEF\xBF\xBD";

TEST(Utf8Stream, SplitCharactersAreJoined) {
  const std::string text = "héllo €uro 𝄞 ✓";
  // Every split point of the text into two chunks gives the text back.
  for (size_t cut = 0; cut <= text.size(); cut++) {
    Utf8Stream s;
    std::string out = s.feed(text.substr(0, cut));
    out += s.feed(text.substr(cut));
    EXPECT_EQ(out, text) << cut;
    EXPECT_EQ(s.flush(), "");
  }
  // One byte at a time.
  Utf8Stream s;
  std::string out;
  for (char c : text) out += s.feed(std::string(1, c));
  EXPECT_EQ(out, text);
}

TEST(Utf8Stream, InvalidBytesBecomeReplacement) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"a\xFF" "b", "a" + kFFFD + "b"},
      {"\xC0\xAF", kFFFD + kFFFD},                  // overlong
      {"\xED\xA0\x80", kFFFD + kFFFD + kFFFD},      // surrogate
      {"\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},  // above U+10FFFF
      {"\xE2\x82x", kFFFD + kFFFD + "x"},           // broken in the middle
      {"plain", "plain"},
  };
  for (const auto& c : cases) {
    Utf8Stream s;
    EXPECT_EQ(s.feed(c.in) + s.flush(), c.out);
    EXPECT_EQ(toValidUtf8(c.in), c.out);
  }
}

TEST(Utf8Stream, TruncatedTailAtEndOfStream) {
  Utf8Stream s;
  EXPECT_EQ(s.feed("ok\xE2\x82"), "ok");
  EXPECT_EQ(s.flush(), kFFFD + kFFFD);
}

// Long ASCII stretches are checked several bytes at a time: a character, a
// bad byte or a cut-off tail at any offset within or after them still counts.
TEST(Utf8Stream, AnyOffsetInLongAsciiText) {
  struct Case {
    std::string mid, out;
  };
  const Case cases[] = {{"\xFF", kFFFD}, {"é", "é"}, {"€", "€"}, {"𝄞", "𝄞"}, {"\xE2\x82x", kFFFD + kFFFD + "x"}};
  for (size_t at = 0; at <= 24; at++) {
    const std::string before(at, 'a'), after(19, 'b');
    for (const auto& c : cases) {
      Utf8Stream s;
      EXPECT_EQ(s.feed(before + c.mid + after), before + c.out + after) << at << " " << c.out;
    }
    Utf8Stream s;
    EXPECT_EQ(s.feed(before + "\xF0\x9D\x84"), before) << at;
    EXPECT_EQ(s.feed("\x9E" + after), "𝄞" + after) << at;
  }
}

}  // namespace
}  // namespace kelvor::terminal
