// Where the program's files live on this system.
#pragma once

#include <string>

#include "common/result.h"

namespace kelvor {

// The per-user configuration folder: $XDG_CONFIG_HOME, else $HOME/.config.
Result<std::string> userConfigDir();

// The user's home folder: $HOME, else the password database; empty when unknown.
std::string userHomeDir();

// The computer's host name; empty when it cannot be read.
std::string hostName();

// Creates dir and its missing parents with the given mode.
Status makeDirs(const std::string& dir, unsigned mode);

// Takes group and other access away from an existing file or folder of this
// user (one made earlier by hand or by another program may have it). Best
// effort: a path that is missing or not ours is left as it is.
void keepToOwner(const std::string& path);

// Replaces the file with data, created with the given mode (the mode is applied
// also when the file existed).
Status writeFileWithMode(const std::string& path, std::string_view data, unsigned mode);

// The whole file; the error text is the system's ("open x: No such file...").
Result<std::string> readWholeFile(const std::string& path);

// strerror of errno, for messages.
std::string systemErrorText(int err);
// The same with a lower-case first letter, for the middle of a message
// ("... : no such file or directory").
std::string systemErrorTextLower(int err);

}  // namespace kelvor
