/*
 * Converts a Timestamp, UTC seconds and nanoseconds with an offset and zone name of its own, to
 * and from text. The formatters add the offset through civil and join the date, fraction and
 * offset pieces. parseDbTimestamp goes the other way: it tries parseLayout with one layout after
 * another until one takes the whole text. There Scan walks the characters, validDate checks the
 * fields before toUnix counts them into seconds, and the offset is subtracted to get back to UTC.
 */
#include "common/timefmt.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace kelvor {
namespace {

// Adding the offset first and then using gmtime_r gives the wall clock of the timestamp's own
// offset, whatever zone this machine is in.
std::tm civil(const Timestamp& t) {
  std::time_t shifted = static_cast<std::time_t>(t.unixSeconds + t.offsetSeconds);
  std::tm tm{};
  gmtime_r(&shifted, &tm);
  return tm;
}

// Trailing zeros go: 250000000 becomes ".25". Zero is handled first, so a nonzero digit always
// stops the loop before the point.
std::string fraction(int32_t nanos) {
  if (nanos == 0) return "";
  char buf[16];
  std::snprintf(buf, sizeof buf, ".%09d", nanos);
  std::string s(buf);
  while (s.back() == '0') s.pop_back();
  return s;
}

std::string dateTime(const Timestamp& t, char sep) {
  std::tm tm = civil(t);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d%c%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, sep,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

// The sign is taken apart from the division, which would lose it below one hour: -1800 gives
// "-00:30", and 19800 gives "+05:30", or "+0530" without the colon.
std::string offsetText(int32_t off, bool colon) {
  char sign = off < 0 ? '-' : '+';
  int a = off < 0 ? -off : off;
  char buf[16];
  if (colon) std::snprintf(buf, sizeof buf, "%c%02d:%02d", sign, a / 3600, (a / 60) % 60);
  else std::snprintf(buf, sizeof buf, "%c%02d%02d", sign, a / 3600, (a / 60) % 60);
  return buf;
}

// Cursor over the text being parsed.
struct Scan {
  std::string_view s;
  size_t i = 0;
  // Reads exactly n digits; on failure neither the position nor out changes.
  bool digits(int n, int& out) {
    if (i + static_cast<size_t>(n) > s.size()) return false;
    int v = 0;
    for (int k = 0; k < n; k++) {
      char c = s[i + static_cast<size_t>(k)];
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    i += static_cast<size_t>(n);
    out = v;
    return true;
  }
  bool lit(char c) {
    if (i < s.size() && s[i] == c) {
      i++;
      return true;
    }
    return false;
  }
  bool end() const { return i == s.size(); }
  // Optional ".f" with one to nine digits.
  bool frac(int32_t& nanos) {
    nanos = 0;
    if (!lit('.')) return true;
    int n = 0;
    int32_t v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      if (n == 9) return false;
      v = v * 10 + (s[i] - '0');
      n++;
      i++;
    }
    if (n == 0) return false;
    // Scales to nanoseconds: ".25" has v = 25 and n = 2, and seven more factors of ten make
    // 250000000.
    for (int k = n; k < 9; k++) v *= 10;
    nanos = v;
    return true;
  }
};

bool validDate(int y, int mo, int d, int h, int mi, int se) {
  static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is checked before it indexes the table. A leap second (60) is refused.
  if (mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || se > 59) return false;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  int max = days[mo - 1] - ((mo == 2 && !leap) ? 1 : 0);
  return d <= max;
}

int64_t toUnix(int y, int mo, int d, int h, int mi, int se) {
  using namespace std::chrono;
  // Days since 1970-01-01, so 1970-01-02 00:00:01 gives 86400 + 1.
  auto days = sys_days{year{y} / month{static_cast<unsigned>(mo)} / day{static_cast<unsigned>(d)}};
  return days.time_since_epoch().count() * 86400LL + h * 3600LL + mi * 60LL + se;
}

// Date part, separator, time part with optional seconds/fraction as the layout needs.
// layout: withSeconds says whether ":SS[.f]" is required; sep is ' ' or 'T'.
std::optional<Timestamp> parseLayout(std::string_view text, char sep, bool withSeconds, bool withTime, bool offsetColon,
                                     bool offsetSpace, bool zoneName) {
  Scan sc{text};
  int y, mo, d, h = 0, mi = 0, se = 0;
  if (!sc.digits(4, y) || !sc.lit('-') || !sc.digits(2, mo) || !sc.lit('-') || !sc.digits(2, d)) return std::nullopt;
  int32_t nanos = 0;
  if (withTime) {
    if (!sc.lit(sep) || !sc.digits(2, h) || !sc.lit(':') || !sc.digits(2, mi)) return std::nullopt;
    if (withSeconds) {
      if (!sc.lit(':') || !sc.digits(2, se) || !sc.frac(nanos)) return std::nullopt;
    }
  }
  if (!validDate(y, mo, d, h, mi, se)) return std::nullopt;
  Timestamp t;
  t.nanos = nanos;
  int32_t off = 0;
  // With neither flag set the offset stays 0 and the time is read as UTC.
  if (offsetColon || offsetSpace) {
    if (offsetSpace && !sc.lit(' ')) return std::nullopt;
    int sign = 1;
    if (sc.lit('-')) sign = -1;
    else if (!sc.lit('+')) return std::nullopt;
    int oh, om;
    if (!sc.digits(2, oh)) return std::nullopt;
    if (offsetColon && !sc.lit(':')) return std::nullopt;
    if (!sc.digits(2, om)) return std::nullopt;
    off = sign * (oh * 3600 + om * 60);
  }
  if (zoneName) {
    if (!sc.lit(' ')) return std::nullopt;
    // The zone is any run of non-blanks, so the numeric offset that formatDbTimestamp writes for a
    // missing name is read back too.
    size_t start = sc.i;
    while (sc.i < text.size() && text[sc.i] != ' ') sc.i++;
    if (sc.i == start) return std::nullopt;
    t.zone = std::string(text.substr(start, sc.i - start));
  }
  // Leftover text fails the layout, so a shorter layout cannot accept just the start of a longer
  // text.
  if (!sc.end()) return std::nullopt;
  t.offsetSeconds = off;
  // The fields are local time: 01:00 at +0100 on 1970-01-01 is 3600 - 3600 = 0.
  t.unixSeconds = toUnix(y, mo, d, h, mi, se) - off;
  return t;
}

}  // namespace

Timestamp nowLocal() {
  auto now = std::chrono::system_clock::now();
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  Timestamp t;
  t.unixSeconds = ns / 1000000000LL;
  t.nanos = static_cast<int32_t>(ns % 1000000000LL);
  std::time_t secs = static_cast<std::time_t>(t.unixSeconds);
  std::tm tm{};
  localtime_r(&secs, &tm);
  // tm_gmtoff is in seconds east of UTC, the same sign that civil adds.
  t.offsetSeconds = static_cast<int32_t>(tm.tm_gmtoff);
  t.zone = tm.tm_zone ? tm.tm_zone : "";
  return t;
}

std::string formatDbTimestamp(const Timestamp& t) {
  std::string s = dateTime(t, ' ') + fraction(t.nanos) + " " + offsetText(t.offsetSeconds, false);
  s += " ";
  // The zone field is always filled, since the layout that reads this form requires one: without a
  // name, +0200 is written twice.
  s += t.zone.empty() ? offsetText(t.offsetSeconds, false) : t.zone;
  return s;
}

std::string formatRfc3339(const Timestamp& t) {
  std::string s = dateTime(t, 'T') + fraction(t.nanos);
  s += t.offsetSeconds == 0 ? std::string("Z") : offsetText(t.offsetSeconds, true);
  return s;
}

std::string formatRfc3339Seconds(const Timestamp& t) {
  // Dropping the fraction on a copy cuts to the second and does not round.
  Timestamp whole = t;
  whole.nanos = 0;
  return formatRfc3339(whole);
}

std::optional<Timestamp> parseDbTimestamp(std::string_view text) {
  // A monotonic clock reading may follow the zone: cut at "m=".
  if (size_t m = text.find("m="); m != std::string_view::npos) {
    // The blank before "m=" has to go as well, because parseLayout refuses trailing text.
    text = text.substr(0, m);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  }
  if (auto t = parseLayout(text, ' ', true, true, false, true, true)) return t;
  // Tried only after the layout with a zone name, which may itself end in 'Z'. Without the 'Z',
  // the layouts that have no offset read the time as UTC.
  if (!text.empty() && text.back() == 'Z') text.remove_suffix(1);
  if (auto t = parseLayout(text, ' ', true, true, true, false, false)) return t;
  if (auto t = parseLayout(text, 'T', true, true, true, false, false)) return t;
  if (auto t = parseLayout(text, ' ', true, true, false, false, false)) return t;
  if (auto t = parseLayout(text, 'T', true, true, false, false, false)) return t;
  if (auto t = parseLayout(text, ' ', false, true, false, false, false)) return t;
  if (auto t = parseLayout(text, 'T', false, true, false, false, false)) return t;
  if (auto t = parseLayout(text, ' ', false, false, false, false, false)) return t;
  return std::nullopt;
}

}  // namespace kelvor
