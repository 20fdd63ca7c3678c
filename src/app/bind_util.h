// Small pieces shared by the bound-method files.
#pragma once

#include <string>

#include "bridge/bridge.h"
#include "ssh/connection.h"

namespace kelvor::app {

// A method without a result: null on success, the error otherwise.
inline Result<bridge::json> noResult(Status st) {
  if (!st) return std::move(st).takeError();
  return bridge::json(nullptr);
}

// Why a finished remote command counts as failed ("Process exited with status 2").
inline std::string commandFailure(const ssh::RunResult& r) {
  return r.exitStatus < 0 ? "remote command exited without exit status"
                          : "Process exited with status " + std::to_string(r.exitStatus);
}

}  // namespace kelvor::app
