// The local side of the file browser and the native file dialogs.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "app/app.h"
#include "app/bind_util.h"
#include "common/paths.h"
#include "sftp/file_entry.h"

namespace kelvor::app {

namespace {

// dir joined with name, cleaned: one separator, no "." or "..", no trailing "/".
std::string joinClean(const std::string& dir, const std::string& name) {
  std::string p = std::filesystem::path(dir + "/" + name).lexically_normal().string();
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p.empty() ? "." : p;
}

}  // namespace

Status App::localRename(const std::string& oldPath, const std::string& newPath) {
  // Never replaces an existing entry: a rename typed in the file browser must
  // not silently destroy another file of that name.
  if (::renameat2(AT_FDCWD, oldPath.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) != 0)
    return Error{"rename " + oldPath + " " + newPath + ": " + systemErrorText(errno)};
  return {};
}

Status App::localDelete(const std::string& path) {
  // lstat: a symbolic link is removed itself, never what it points to.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return Error{"remove " + path + ": " + systemErrorText(errno)};
  // Folders only when empty: rmdir refuses any other.
  int rc = S_ISDIR(st.st_mode) ? ::rmdir(path.c_str()) : ::unlink(path.c_str());
  if (rc != 0) return Error{"remove " + path + ": " + systemErrorText(errno)};
  return {};
}

Status App::localMkDir(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // An existing folder is success; an existing file of that name is not.
  if (!ec && std::filesystem::is_directory(path, ec)) return {};
  if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
  return Error{"mkdir " + path + ": " + ec.message()};
}

Result<std::vector<sftp::FileEntry>> App::localListDir(const std::string& path) {
  std::error_code ec;
  std::filesystem::directory_iterator it(path, ec);
  if (ec) return Error{"open " + path + ": " + ec.message()};
  std::vector<std::string> names;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) return Error{"readdirent " + path + ": " + ec.message()};
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::vector<sftp::FileEntry> out;
  out.reserve(names.size());
  for (const auto& name : names) {
    sftp::FileEntry e;
    e.name = name;
    e.path = joinClean(path, name);
    struct stat st {};
    // Entries whose attributes cannot be read are left out.
    if (::lstat(e.path.c_str(), &st) != 0) continue;
    e.size = st.st_size;
    e.mode = sftp::modeText(st.st_mode);
    e.isDir = S_ISDIR(st.st_mode);
    e.modTime = sftp::localTime(st.st_mtim.tv_sec, static_cast<int32_t>(st.st_mtim.tv_nsec));
    out.push_back(std::move(e));
  }
  return out;
}

void App::bindLocalFiles(bridge::Bridge& b) {
  bridge::Binder on(b);
  on.bind("LocalGetHome", [] { return userHomeDir(); });
  on.bind("LocalListDir", [this](const bridge::Path& path) { return localListDir(path); });
  on.bind("LocalRename", [this](const bridge::Path& from, const bridge::Path& to) { return localRename(from, to); });
  on.bind("LocalDelete", [this](const bridge::Path& path) { return localDelete(path); });
  on.bind("LocalMkDir", [this](const bridge::Path& path) { return localMkDir(path); });
  on.bind("BrowseLocalFile", [this] { return dialogs_.openFile("Select File", {}); });
  on.bind("BrowseLocalDir", [this] { return dialogs_.chooseFolder("Select Directory"); });
  on.bind("BrowseKeyFile", [this] { return dialogs_.openFile("Select SSH Key File", {}); });
  on.bind("SaveFileDialog", [this](const std::string& name) { return dialogs_.saveFile("", name, {}); });
}

}  // namespace kelvor::app
