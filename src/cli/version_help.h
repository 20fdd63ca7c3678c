// The texts of --version, --help and a usage error.
#pragma once

#include <ostream>

namespace kelvor::cli {

// "usage: kelvorssh ..." and its line break.
extern const char* const kUsage;

// "KelvorSSH v1.0.4" and the versions of the libraries the program runs on,
// as they report themselves at run time. Needs no display.
void printVersion(std::ostream& out);

// The modes, options, link scheme, data folders and environment variables.
void printHelp(std::ostream& out);

}  // namespace kelvor::cli
