// Random and mutated server bytes never crash the parser, never allocate
// beyond the packet cap, and every request is answered exactly once.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "sftp/packet_fuzz_body.h"

namespace kelvor::sftp::fuzz {
namespace {

std::vector<std::string> seeds() {
  Attrs a;
  a.flags = attr::kSize | attr::kUidGid | attr::kPermissions | attr::kAcModTime | attr::kExtended;
  a.extended = {{"n", "d"}};
  return {encodeStatus(1, StatusCode::Eof, "End of file", "en"),
          encodeHandle(2, "handle"),
          encodeData(3, std::string(100, 'd')),
          encodeName(4, {{"a", "-rw-r--r-- a", a}, {"b", "", Attrs{}}}),
          encodeAttrsReply(1, a),
          encodeStatus(2, StatusCode::Ok, "") + encodeData(3, "x") + encodeHandle(4, "h")};
}

TEST(FuzzSmokeTest, RandomBytes) {
  std::mt19937 rng(1234);
  for (int i = 0; i < 3000; i++) {
    std::string in(rng() % 300, '\0');
    for (auto& c : in) c = static_cast<char>(rng());
    ASSERT_GE(runInput(in), 0) << i;
  }
}

TEST(FuzzSmokeTest, MutatedPackets) {
  std::mt19937 rng(99);
  const auto base = seeds();
  for (int i = 0; i < 6000; i++) {
    std::string in = base[rng() % base.size()];
    switch (rng() % 4) {
      case 0:  // flip a few bits
        for (int k = 0; k < 3; k++) in[rng() % in.size()] ^= static_cast<char>(1u << (rng() % 8));
        break;
      case 1:  // cut short
        in.resize(rng() % in.size());
        break;
      case 2: {  // lie about the length
        uint32_t len = rng();
        for (int k = 0; k < 4; k++) in[k] = static_cast<char>(len >> (24 - 8 * k));
        break;
      }
      default:  // overwrite a count or string length inside the body
        if (in.size() > 13) {
          std::size_t at = 9 + rng() % (in.size() - 12);
          for (int k = 0; k < 4; k++) in[at + k] = static_cast<char>(0xff);
        }
    }
    ASSERT_GE(runInput(in), 0) << i;
  }
}

TEST(FuzzSmokeTest, SeedsAreAnsweredNormally) {
  for (const auto& s : seeds()) EXPECT_EQ(runInput(s), 4);
}

}  // namespace
}  // namespace kelvor::sftp::fuzz
