/*
 * Turns a permissions word into listing text, a Unix time into a local Timestamp, and a filled
 * FileEntry into a JSON object through one template shared by both nlohmann object types.
 */
#include "sftp/file_entry.h"

#include <sys/stat.h>

#include <ctime>

namespace kelvor::sftp {
namespace {

template <class Json>
void fill(Json& j, const FileEntry& e) {
  j = Json::object();
  j["name"] = e.name;
  j["path"] = e.path;
  j["size"] = e.size;
  j["mode"] = e.mode;
  j["isDir"] = e.isDir;
  j["modTime"] = formatRfc3339(e.modTime);
}

}  // namespace

bool isDirMode(uint32_t mode) { return (mode & S_IFMT) == S_IFDIR; }

std::string modeText(uint32_t mode) {
  // The letters come in this fixed order; append-only, exclusive, temporary
  // and irregular never arise from SFTP attributes.
  const uint32_t type = mode & S_IFMT;
  const bool dir = type == S_IFDIR;
  const bool link = type == S_IFLNK;
  // A character device sets this and charDevice below, so 020620 gives "Dcrw--w----".
  const bool device = type == S_IFBLK || type == S_IFCHR;
  const bool pipe = type == S_IFIFO;
  const bool socket = type == S_IFSOCK;
  const bool charDevice = type == S_IFCHR;
  std::string s;
  if (dir) s += 'd';
  if (link) s += 'L';
  if (device) s += 'D';
  if (pipe) s += 'p';
  if (socket) s += 'S';
  if (mode & S_ISUID) s += 'u';
  if (mode & S_ISGID) s += 'g';
  if (charDevice) s += 'c';
  if (mode & S_ISVTX) s += 't';
  // A regular file has no letter of its own: 0100644 gives "-rw-r--r--", while 041777 gives
  // "dtrwxrwxrwx".
  if (s.empty()) s = "-";
  static const char kRwx[] = "rwxrwxrwx";
  // The mask walks from owner read (0400) down to other execute (0001).
  for (int i = 0; i < 9; i++) s += (mode & (0400u >> i)) ? kRwx[i] : '-';
  return s;
}

Timestamp localTime(int64_t unixSeconds, int32_t nanos) {
  Timestamp t;
  t.unixSeconds = unixSeconds;
  t.nanos = nanos;
  std::time_t tt = static_cast<std::time_t>(unixSeconds);
  std::tm tm{};
  // On failure the instant is kept, and offset and zone stay at Timestamp's defaults.
  if (localtime_r(&tt, &tm) != nullptr) {
    t.offsetSeconds = static_cast<int32_t>(tm.tm_gmtoff);
    if (tm.tm_zone != nullptr) t.zone = tm.tm_zone;
  }
  return t;
}

void to_json(nlohmann::json& j, const FileEntry& e) { fill(j, e); }
void to_json(nlohmann::ordered_json& j, const FileEntry& e) { fill(j, e); }

}  // namespace kelvor::sftp
