// Helpers for the known-hosts tests: running tools and reading their key files.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "common/base64.h"
#include "ssh/host_key.h"
#include "ssh/shell_quote.h"
#include "support/run_shell.h"

namespace kelvor::testing {

using CommandResult = ShellResult;

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void writeFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

// The key of a ".pub" line: "type base64 [comment]".
inline ssh::HostKey readPublicKey(const std::string& pubPath) {
  std::istringstream line(readFile(pubPath));
  std::string type, b64;
  line >> type >> b64;
  auto blob = base64Decode(b64);
  EXPECT_TRUE(blob.has_value()) << pubPath;
  return ssh::HostKey{type, blob.value_or("")};
}

// Makes an unencrypted key pair at path (and path + ".pub") and returns its public key.
inline ssh::HostKey makeKey(const std::string& path, const std::string& typeArgs) {
  auto r = runShell("ssh-keygen -q -N '' " + typeArgs + " -f " + ssh::shellQuote(path));
  EXPECT_EQ(r.status, 0) << r.output;
  return readPublicKey(path + ".pub");
}

// A known_hosts line for pattern and key.
inline std::string entryLine(const std::string& pattern, const ssh::HostKey& key, const std::string& marker = "") {
  return (marker.empty() ? "" : marker + " ") + pattern + " " + key.type + " " + base64Encode(key.blob) + "\n";
}

}  // namespace kelvor::testing
