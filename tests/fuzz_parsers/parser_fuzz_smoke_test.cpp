// Seeds, mutations of them and random bytes through each parser body: nothing
// may crash, and each body's invariants must hold.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "fuzz_parsers/parser_fuzz_bodies.h"

namespace kelvor::fuzz {
namespace {

// Makes one to six random edits to its own copy of the input. An edit may leave the string empty,
// so a later round must cope with that: pos is then 0, and the branches that index or erase are
// skipped.
std::string mutate(std::string s, std::mt19937& rng) {
  // The explicit length 24 keeps the NUL inside the literal; without it the string would end just
  // before \x00 and lose the four bytes from there on.
  static const std::string alphabet = std::string("{}[]\",:\\/?&=%+#|\r\n \t\x00\xff\xc3\xa9", 24) + "aZ09u";
  int rounds = std::uniform_int_distribution<int>(1, 6)(rng);
  for (int r = 0; r < rounds; r++) {
    std::size_t pos = s.empty() ? 0 : rng() % s.size();
    char c = alphabet[rng() % alphabet.size()];
    switch (rng() % 6) {
      case 0:
        if (!s.empty()) s[pos] = c;
        break;
      case 1:
        s.insert(s.begin() + static_cast<long>(pos), c);
        break;
      case 2:
        // erase stops at the end of the string: with 5 characters, pos 3 and a count of 8, two go.
        if (!s.empty()) s.erase(pos, 1 + rng() % 8);
        break;
      case 3:
        s = s.substr(0, pos);
        break;
      case 4:
        if (!s.empty()) s[pos] = static_cast<char>(rng());
        break;
      default:
        // Repeats a piece in place: "abcd" with pos 1 and length 2 becomes "abcbcd".
        s.insert(pos, s.substr(pos, rng() % 16));
        break;
    }
  }
  return s;
}

// seeds must not be empty, since its size is the divisor when one is picked. The first failing
// input ends the run, because ASSERT_TRUE returns from this function.
void run(const std::function<bool(std::string_view)>& body, const std::vector<std::string>& seeds, int mutations,
         unsigned seed) {
  for (const std::string& s : seeds) ASSERT_TRUE(body(s)) << s;
  std::mt19937 rng(seed);
  for (int i = 0; i < mutations; i++) {
    // Each mutation starts again from an unchanged seed, so damage does not pile up from one input
    // to the next.
    std::string in = mutate(seeds[rng() % seeds.size()], rng);
    ASSERT_TRUE(body(in)) << i << ": " << in;
  }
  // Random bytes of length 0 to 199: 6000 mutations bring 1500 of these, 300 bring 75.
  for (int i = 0; i < mutations / 4; i++) {
    std::string in(rng() % 200, '\0');
    for (char& c : in) c = static_cast<char>(rng());
    ASSERT_TRUE(body(in)) << i;
  }
}

TEST(ParserFuzzSmoke, BridgeFrames) {
  run(bridgeFrame,
      {R"({"id":1,"method":"Echo","args":["x"]})",
       R"({"id":"s","method":"Typed","args":["a",1,true,["x","y"],{"k":1}]})",
       R"({"id":2,"method":"Typed","args":["a\u0000b",1.5,"t",null,null]})",
       R"({"id":3,"method":"Echo","args":["\ud800 cut"]})", R"({"id":4,"method":"Throws","args":[]})",
       R"({"id":5,"method":"Nope"})", R"([1,2])", "null", "not json",
       std::string(50, '[') + std::string(50, ']')},
      6000, 7);
}

TEST(ParserFuzzSmoke, ImportLinks) {
  run(importLink,
      {"kelvor-ssh://import?host=a.example&port=2222&name=n&user=u&password=p%20w+x",
       "KELVOR-SSH://import?host=a&host=b&port=0", "kelvor-ssh://export?host=a", "kelvor-ssh://import:22?host=a",
       "kelvor-ssh://import?%zz=1&port=99999&&=&user=", "kelvor-ssh://user@import/path?host=%00#frag"},
      6000, 11);
}

TEST(ParserFuzzSmoke, ExportFiles) {
  host::Host a;
  a.id = "11111111-1111-4111-8111-111111111111";
  a.name = "web";
  a.host = "example.com";
  a.port = 22;
  a.username = "ops";
  a.authType = "password";
  a.password = "pw";
  host::Host b = a;
  b.id = "22222222-2222-4222-8222-222222222222";
  b.jumpHostId = a.id;
  b.authType = "key";
  auto file = services::buildExportFile({a, b}, {}, true, Timestamp{});
  // Must hold before file.value() is used as the first seed below.
  ASSERT_TRUE(file.ok()) << file.error();
  run(exportFile,
      {file.value(), R"({"version":1,"hosts":null})", R"({"version":2,"hosts":[]})",
       R"({"version":1,"hosts":[{"id":"x","jump_host_id":"x","port":-1}]})", "[]"},
      6000, 13);
}

TEST(ParserFuzzSmoke, TmuxOutput) {
  run(tmuxOutput,
      {"main|||1|||1700000000|||1\nwork|||x|||-5|||2\nshort|||1\n", "'sess|||win'\n", "yes\n", "  no  ",
       "a b;\\$c|||2|||99999999999999999999|||0\n"},
      6000, 17);
}

// Each input opens its own connection to one shared endpoint, hence far fewer mutations than
// elsewhere.
TEST(ParserFuzzSmoke, EndpointRequests) {
  run(endpointRequest,
      {"GET /v1/hosts HTTP/1.1\r\nHost: 127.0.0.1:47321\r\nAuthorization: Bearer x\r\n\r\n",
       "GET /v1/hosts HTTP/1.1\r\nHost: localhost\r\n\r\nGET /other HTTP/1.1\r\n\r\n",
       "POST /v1/hosts HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello",
       "GET /v1/hosts HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", "\r\n\r\n",
       "GET / HTTP/1.0\r\n\r\n"},
      300, 19);
}

}  // namespace
}  // namespace kelvor::fuzz
