// Reading the hosts a user already keeps in an OpenSSH client configuration
// (~/.ssh/config): the Host blocks and the few keywords a stored host can
// hold. Nothing here runs ssh or touches the network; Include files are read
// through a callback so the parser stays pure and testable.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/types.h"

namespace kelvor::host {

// One concrete host alias with the values that apply to it, after every
// matching block (first value wins, as in OpenSSH).
struct SSHConfigEntry {
  std::string alias;
  std::string hostName;      // empty: the alias itself
  std::optional<int64_t> port;
  std::string user;
  std::string identityFile;  // the first IdentityFile, "~" expanded
  std::string proxyJump;     // as written; "none" is dropped
  int line = 0;              // where its Host line stands
  std::string file;
};

// Something read but not turned into an entry, with the reason.
struct SSHConfigNote {
  std::string file;
  int line = 0;
  std::string what;  // the pattern or keyword concerned
  std::string reason;
};

struct SSHConfig {
  std::vector<SSHConfigEntry> entries;
  std::vector<SSHConfigNote> notes;
};

// Expands an Include argument (already "~"-expanded and made absolute) into
// the files it names, each with its text. A pattern that names no file gives
// an empty list; an unreadable file is left out.
struct IncludedFile {
  std::string path;
  std::string text;
};
using IncludeReader = std::function<std::vector<IncludedFile>(const std::string& pattern)>;

// Parses one configuration text. `home` expands "~"; relative Include paths
// are taken under home + "/.ssh", as ssh does for the user's file.
SSHConfig parseSSHConfig(const std::string& text, const std::string& fileName, const std::string& home,
                         const IncludeReader& include);

// The Include reader for real files: glob(3) over the pattern, at most 1 MiB a file.
std::vector<IncludedFile> readIncludedFiles(const std::string& pattern);

// ssh's pattern rule: "*" any run, "?" one character; whole-string match.
bool sshPatternMatch(const std::string& pattern, const std::string& text);

// What importing the entries into the stored hosts would do.
struct SSHConfigImportPlan {
  struct Item {
    HostConfig host;  // id empty: a new host; name, address, port, user, auth filled
    // The jump host: the index of another item of this plan, or an existing host's id.
    std::optional<size_t> jumpItem;
    std::string jumpHostId;
  };
  std::vector<Item> hosts;
  std::vector<SSHConfigNote> skipped;
};

// Maps entries onto host records. `defaultUser` stands in where no User is
// given. An entry whose name, address, port and user equal an existing host's
// is skipped, so a second import creates no duplicates. A ProxyJump names
// another alias of the file or an existing host (by name, or by address,
// port and user); a jump that names neither is dropped with a note.
SSHConfigImportPlan planSSHConfigImport(const SSHConfig& cfg, const std::vector<Host>& existing,
                                        const std::string& defaultUser);

}  // namespace kelvor::host
