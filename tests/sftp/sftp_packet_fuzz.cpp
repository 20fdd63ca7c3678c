// libFuzzer entry: bytes from a hostile SFTP server.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sftp/packet_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int r = kelvor::sftp::fuzz::runInput(std::string_view(reinterpret_cast<const char*>(data), size));
  if (r < 0) std::abort();  // a request answered twice or never
  return 0;
}
