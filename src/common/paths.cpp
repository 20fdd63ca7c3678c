/*
 * Finds the user's folders from the environment and wraps the POSIX file calls so that failures
 * come back as values with the system's error text. The lookups for the home folder and host name
 * return an empty string when they fail, and keepToOwner reports nothing. File descriptors are
 * held by UniqueFd for the length of one call.
 */
#include "common/paths.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/unique_fd.h"

namespace kelvor {

std::string systemErrorText(int err) { return std::strerror(err); }

std::string systemErrorTextLower(int err) {
  std::string t = systemErrorText(err);
  if (!t.empty()) t[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(t[0])));
  return t;
}

Result<std::string> userConfigDir() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg) {
    // A relative path is an error and does not fall back to HOME; an empty variable counts as
    // unset.
    if (xdg[0] != '/') return Error{"path in $XDG_CONFIG_HOME is relative"};
    return std::string(xdg);
  }
  const char* home = std::getenv("HOME");
  if (!home || !*home) return Error{"neither $XDG_CONFIG_HOME nor $HOME are defined"};
  return std::string(home) + "/.config";
}

std::string userHomeDir() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  struct passwd pw {};
  struct passwd* res = nullptr;
  char buf[4096];
  // getpwuid_r also returns 0 when the user has no entry, and then leaves res null.
  if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &res) == 0 && res && res->pw_dir) return res->pw_dir;
  return "";
}

std::string hostName() {
  char buf[256] = {0};
  // The last byte is held back and stays zero, so a name cut to fit is still terminated.
  if (gethostname(buf, sizeof buf - 1) != 0) return "";
  return buf;
}

Status makeDirs(const std::string& dir, unsigned mode) {
  if (dir.empty()) return Error{"mkdir : no such file or directory"};
  std::string path;
  size_t pos = 0;
  while (pos != std::string::npos) {
    // Searching from pos + 1 steps over a leading '/': "/a/b" makes "/a", then, once find returns
    // npos, "/a/b".
    pos = dir.find('/', pos + 1);
    path = dir.substr(0, pos);
    if (path.empty()) continue;
    if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) {
      return Error{"mkdir " + path + ": " + systemErrorText(errno)};
    }
  }
  // EEXIST is also what mkdir reports for a plain file of that name, so the final path is checked
  // to be a folder.
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return Error{"mkdir " + dir + ": " + systemErrorText(errno)};
  if (!S_ISDIR(st.st_mode)) return Error{"mkdir " + dir + ": not a directory"};
  return {};
}

void keepToOwner(const std::string& path) {
  struct stat st {};
  // The owner check matters for root, whose chmod would succeed on other users' files. Mode 0644
  // becomes 0600.
  if (::stat(path.c_str(), &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) == 0) return;
  (void)::chmod(path.c_str(), st.st_mode & 07700);
}

Status writeFileWithMode(const std::string& path, std::string_view data, unsigned mode) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (!fd) return Error{"open " + path + ": " + systemErrorText(errno)};
  Status st;
  // open applies the mode only to a file it creates, and less the umask; this sets it exactly,
  // before any data is written.
  if (::fchmod(fd.get(), mode) != 0) st = Error{"chmod " + path + ": " + systemErrorText(errno)};
  size_t off = 0;
  while (st.ok() && off < data.size()) {
    ssize_t n = ::write(fd.get(), data.data() + off, data.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      st = Error{"write " + path + ": " + systemErrorText(errno)};
      break;
    }
    // write may take only part of the data; the loop goes on from there.
    off += static_cast<size_t>(n);
  }
  // A close error is reported only if nothing failed earlier, so the first cause is kept.
  if (fd.closeChecked() != 0 && st.ok()) st = Error{"close " + path + ": " + systemErrorText(errno)};
  return st;
}

Result<std::string> readWholeFile(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return Error{"open " + path + ": " + systemErrorText(errno)};
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error{"read " + path + ": " + systemErrorText(errno)};
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

}  // namespace kelvor
