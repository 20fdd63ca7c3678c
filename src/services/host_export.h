// The host export file: a JSON document the user saves and later imports,
// here or on another computer. Hosts refer to their jump host by exported id.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"
#include "common/timefmt.h"
#include "host/types.h"

namespace kelvor::services {

// The only layout this program writes and reads.
inline constexpr int kExportVersion = 1;

// Never touches the disk. Exports, in list order, every host that is not a
// local shell and whose id is in ids (all when ids is empty); passwords and
// passphrases only when includeSecrets. Indented by two spaces, no final
// newline. Nothing selected → "no hosts selected for export".
Result<std::string> buildExportFile(const std::vector<host::Host>& hosts, const std::vector<std::string>& ids,
                                    bool includeSecrets, const Timestamp& now);

// The hosts of an export file, in file order, each under a new id, jump hosts
// relinked to the new ids (left empty when the file does not hold the jump
// host). Port stays as written (0 when missing). Errors:
// "invalid export file: ...", "unsupported export version N".
Result<std::vector<host::HostConfig>> parseExportFile(const std::string& text);

}  // namespace kelvor::services
