// Timestamps as the store writes and reads them, and RFC 3339 text for the bridge.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvor {

// An instant with the zone offset it was written in.
struct Timestamp {
  int64_t unixSeconds = 0;
  int32_t nanos = 0;          // 0..999,999,999
  int32_t offsetSeconds = 0;  // east of UTC
  std::string zone;           // abbreviation, may be empty
};

// The current local time.
Timestamp nowLocal();

// "YYYY-MM-DD HH:MM:SS[.fffffffff] +hhmm ZONE", trailing fraction zeros dropped.
std::string formatDbTimestamp(const Timestamp& t);

// RFC 3339 with up to nine fractional digits ("Z" for UTC, else ±hh:mm).
std::string formatRfc3339(const Timestamp& t);

// RFC 3339 in whole seconds.
std::string formatRfc3339Seconds(const Timestamp& t);

// Reads every form the store may hold; nullopt when none fits.
std::optional<Timestamp> parseDbTimestamp(std::string_view text);

}  // namespace kelvor
