// Host export files whose secrets are sealed under a passphrase, so that a
// file with passwords can travel without holding them in clear.
#pragma once

#include <string>

#include "common/result.h"

namespace kelvor::services {

// Takes an export file written with secrets and returns the same file with
// every "password" and "key_passphrase" moved into the sealed block (layout
// in export_seal.cpp). An empty passphrase is refused.
Result<std::string> sealExportFile(const std::string& plainFile, const std::string& passphrase);

// Whether the text is an export file with a sealed block (a quick look; a
// file that is not JSON is not sealed).
bool isSealedExport(const std::string& text);

// The plain export file back, secrets in place. A passphrase that does not
// open the block is "wrong passphrase"; a damaged block is
// "invalid export file: sealed: <why>".
Result<std::string> unsealExportFile(const std::string& sealedFile, const std::string& passphrase);

}  // namespace kelvor::services
