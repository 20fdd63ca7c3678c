// One entry of a remote or local directory listing, as the page receives it.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "common/timefmt.h"

namespace kelvor::sftp {

struct FileEntry {
  std::string name;    // the entry's own name, no directory part
  std::string path;    // the listed path, "/", name (plain joining)
  int64_t size = 0;    // bytes, as the server reports it
  std::string mode;    // type letters and rwx text, see modeText
  bool isDir = false;  // a symbolic link to a directory is not a directory
  Timestamp modTime;   // local time zone
};

// Type letters ("d", "L", "D", "p", "S", "u", "g", "c", "t", or "-" for none)
// followed by nine rwx characters, from a st_mode-layout permissions word.
std::string modeText(uint32_t mode);

// True when the st_mode-layout word is a directory.
bool isDirMode(uint32_t mode);

// The instant `unixSeconds` in the computer's local time zone.
Timestamp localTime(int64_t unixSeconds, int32_t nanos = 0);

// JSON object with exactly the keys name, path, size, mode, isDir, modTime (RFC 3339).
void to_json(nlohmann::json& j, const FileEntry& e);
void to_json(nlohmann::ordered_json& j, const FileEntry& e);

}  // namespace kelvor::sftp
