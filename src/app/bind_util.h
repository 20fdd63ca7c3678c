// Small pieces shared by the bound-method files.
#pragma once

#include <map>
#include <string>

#include "bridge/binder.h"
#include "host/types.h"
#include "snippets/manager.h"
#include "ssh/connection.h"

namespace kelvor::bridge {

// The stored records as bound-method arguments.
template <>
struct ArgReader<host::HostConfig> : RecordReader<host::HostConfig, host::hostConfigFromJson> {};
template <>
struct ArgReader<host::ForwardConfig> : RecordReader<host::ForwardConfig, host::forwardConfigFromJson> {};
template <>
struct ArgReader<snippets::Snippet> : RecordReader<snippets::Snippet, snippets::snippetFromJson> {};

}  // namespace kelvor::bridge

namespace kelvor::app {

// Why a finished remote command counts as failed ("Process exited with status 2",
// "Process exited with status 137 from signal KILL", "ssh connection lost").
inline std::string commandFailure(const ssh::RunResult& r) {
  if (r.exitStatus >= 0) return "Process exited with status " + std::to_string(r.exitStatus);
  if (!r.exitSignal.empty()) {
    // As a shell reports it: 128 plus the signal's number where it is a standard one.
    static const std::map<std::string, int> kNumbers = {
        {"HUP", 1},  {"INT", 2},   {"QUIT", 3},  {"ILL", 4},   {"ABRT", 6},  {"FPE", 8},  {"KILL", 9},
        {"USR1", 10}, {"SEGV", 11}, {"USR2", 12}, {"PIPE", 13}, {"ALRM", 14}, {"TERM", 15}};
    auto it = kNumbers.find(r.exitSignal);
    int status = 128 + (it == kNumbers.end() ? 0 : it->second);
    return "Process exited with status " + std::to_string(status) + " from signal " + r.exitSignal;
  }
  if (!r.failure.empty()) return r.failure;
  return "remote command exited without exit status";
}

}  // namespace kelvor::app
