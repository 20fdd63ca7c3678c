/*
 * Checks that stored timestamp text parses into a Timestamp that prints as RFC 3339, and that the
 * written form reads back. A table drives the parser through accepted shapes and refusals,
 * comparing printed results so that date, fraction and offset are checked together.
 */
#include <gtest/gtest.h>

#include "common/timefmt.h"

namespace kelvor {
namespace {

TEST(TimeFormat, ParsesEveryStoredForm) {
  struct Case {
    const char* text;
    const char* rfc3339;  // nullptr: must not parse
  };
  // A missing zone is read as UTC, and missing seconds or a missing time as zero. Nine fraction
  // digits are kept; ten are refused.
  const Case cases[] = {
      {"2024-03-05 14:07:09.1234 +0100 CET", "2024-03-05T14:07:09.1234+01:00"},
      {"2024-03-05 14:07:09 +0100 CET m=+0.001", "2024-03-05T14:07:09+01:00"},
      {"2024-03-05 14:07:09.5-02:30", "2024-03-05T14:07:09.5-02:30"},
      {"2024-03-05T14:07:09+02:00", "2024-03-05T14:07:09+02:00"},
      {"2024-03-05 14:07:09", "2024-03-05T14:07:09Z"},
      {"2024-03-05T14:07:09.000000001Z", "2024-03-05T14:07:09.000000001Z"},
      {"2024-03-05 14:07", "2024-03-05T14:07:00Z"},
      {"2024-03-05T14:07", "2024-03-05T14:07:00Z"},
      {"2024-03-05", "2024-03-05T00:00:00Z"},
      {"2024-02-30", nullptr},
      {"yesterday", nullptr},
      {"2024-03-05 14:07:09.1234567891 +0100 CET", nullptr},
  };
  for (const auto& c : cases) {
    auto t = parseDbTimestamp(c.text);
    if (!c.rfc3339) {
      EXPECT_FALSE(t.has_value()) << c.text;
      continue;
    }
    ASSERT_TRUE(t.has_value()) << c.text;
    EXPECT_EQ(formatRfc3339(*t), c.rfc3339) << c.text;
  }
}

TEST(TimeFormat, WrittenFormReadsBack) {
  // 1700000000 is 22:13:20 UTC, so an offset of 3600 s prints 23:13:20; 120000000 ns prints as
  // .12, without trailing zeros.
  Timestamp t{1700000000, 120000000, 3600, "CET"};
  std::string s = formatDbTimestamp(t);
  EXPECT_EQ(s, "2023-11-14 23:13:20.12 +0100 CET");
  auto back = parseDbTimestamp(s);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->unixSeconds, t.unixSeconds);
  EXPECT_EQ(back->nanos, t.nanos);
  EXPECT_EQ(formatRfc3339Seconds(t), "2023-11-14T23:13:20+01:00");
}

}  // namespace
}  // namespace kelvor
