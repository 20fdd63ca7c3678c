// libFuzzer entry for the known_hosts reader: one input is read as a line, as a whole
// file, and as a presented key blob. Build with clang and -fsanitize=fuzzer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ssh/known_hosts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kelvor::ssh;
  std::string_view input(reinterpret_cast<const char*>(data), size);

  auto line = parseKnownHostsLine(input);
  if (line.ok() && line.value()) {
    const KnownHostsEntry& e = *line.value();
    (void)e.matches("example.com", 22);
    (void)e.matches("::1", 2222);
    (void)e.matches(e.patterns.empty() ? std::string() : e.patterns.front().host, 22);
  }

  auto checker = KnownHostsChecker::parse(input, "fuzz");
  HostKey presented{"ssh-ed25519-cert-v01@openssh.com", std::string(input)};
  if (checker.ok()) {
    (void)checker.value().checkAt("example.com", 22, presented, 1700000000);
    (void)checker.value().hasCertAuthorityFor("example.com", 2222);
    // Presenting each entry's own key exercises the certificate reader on its blobs.
    for (const KnownHostsEntry& e : checker.value().entries()) {
      (void)checker.value().checkAt("example.com", 22, e.key, 1700000000);
    }
  } else {
    (void)KnownHostsChecker().checkAt("example.com", 22, presented, 1700000000);
  }
  return 0;
}
