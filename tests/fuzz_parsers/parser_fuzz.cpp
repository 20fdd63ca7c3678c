// libFuzzer entry for one of the parser bodies, chosen at build time with
// -DFUZZ_BODY=<name>. Run: ./<target> -max_total_time=600
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_parsers/parser_fuzz_bodies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!kelvor::fuzz::FUZZ_BODY(std::string_view(reinterpret_cast<const char*>(data), size))) std::abort();
  return 0;
}
