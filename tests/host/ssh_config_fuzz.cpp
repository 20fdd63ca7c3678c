// libFuzzer target for the ~/.ssh/config reader. Run: ./ssh_config_fuzz -max_total_time=60
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/ssh_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  // Every Include names the input itself, so nesting is fuzzed too.
  auto include = [&](const std::string&) { return std::vector<kelvor::host::IncludedFile>{{"/in", text}}; };
  auto cfg = kelvor::host::parseSSHConfig(text, "/in", "/home/u", include);
  kelvor::host::planSSHConfigImport(cfg, {}, "u");
  return 0;
}
