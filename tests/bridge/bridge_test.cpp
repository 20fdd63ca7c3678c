/*
 * Feeds raw text frames to handleFrame and compares the dumped answer with an exact string.
 * bindSamples registers small handlers on a fresh Bridge for each test, so the cases cover the
 * whole path: reading the frame, finding the method, checking arguments, running the handler and
 * wrapping its result or error. The tables cover ordinary and malformed frames, lone surrogate
 * escapes and extreme nesting. In each of them a refused frame still gets an answer, with a null
 * id where none could be taken from it.
 */
#include <gtest/gtest.h>

#include "bridge/bridge.h"

namespace kelvor::bridge {
namespace {

// The handlers differ in which arguments they read and how they end, and the expected strings
// below depend on that. Accessor indexes count from 0 while error messages count from 1, so a
// failing a.string(0) is reported as "argument 1".
void bindSamples(Bridge& b) {
  b.bind("Connect", [](const Args& a) -> Result<json> {
    auto id = a.string(0);
    if (!id) return std::move(id).takeError();
    return json("connected " + id.value());
  });
  b.bind("Resize", [](const Args& a) -> Result<json> {
    // Only the second argument is read, so the "t" in the first place is never checked. An integer
    // may arrive as 80.0, which yields 80, but 80.5 is refused.
    auto cols = a.integer(1);
    if (!cols) return std::move(cols).takeError();
    return json(cols.value());
  });
  b.bind("Export", [](const Args& a) -> Result<json> {
    // A null list counts as empty, which is why [null,true] answers 0. The list is checked before
    // the flag, so a bad list is the error reported even when the flag is fine.
    auto ids = a.stringList(0);
    if (!ids) return std::move(ids).takeError();
    auto flag = a.boolean(1);
    if (!flag) return std::move(flag).takeError();
    return json(static_cast<int64_t>(ids.value().size()));
  });
  // The exception must not escape handleFrame: it becomes an error answer under the call's id,
  // carrying the what() text.
  b.bind("Boom", [](const Args&) -> Result<json> { throw std::runtime_error("bad state"); });
  b.bind("Nothing", [](const Args&) -> Result<json> { return json(nullptr); });
}

TEST(Bridge, FramesAndArgumentChecking) {
  Bridge b;
  bindSamples(b);
  struct Case {
    const char* frame;
    const char* answer;
  };
  const Case cases[] = {
      {R"({"id":1,"method":"Connect","args":["h1"]})", R"({"id":1,"result":"connected h1"})"},
      {R"({"id":2,"method":"Connect","args":[]})", R"({"id":2,"error":"Connect: argument 1: expected string"})"},
      {R"({"id":3,"method":"Connect","args":[42]})", R"({"id":3,"error":"Connect: argument 1: expected string"})"},
      {R"({"id":4,"method":"Nope","args":[]})", R"({"id":4,"error":"unknown method: Nope"})"},
      {R"({"id":5,"method":"Resize","args":["t",80.0]})", R"({"id":5,"result":80})"},
      {R"({"id":6,"method":"Resize","args":["t",80.5]})", R"({"id":6,"error":"Resize: argument 2: expected integer"})"},
      {R"({"id":7,"method":"Export","args":[null,true]})", R"({"id":7,"result":0})"},
      {R"({"id":8,"method":"Export","args":[["a",1],true]})",
       R"({"id":8,"error":"Export: argument 1: expected list of strings"})"},
      {R"({"id":9,"method":"Boom","args":[]})", R"({"id":9,"error":"Boom: internal error: bad state"})"},
      {R"({"id":10,"method":"Nothing"})", R"({"id":10,"result":null})"},
      {R"({"id":11,"method":"Connect","args":{"a":1}})", R"({"id":11,"error":"Connect: arguments must be a list"})"},
      {R"(not json)", R"({"id":null,"error":"invalid request: not a JSON object"})"},
      {R"({"id":12})", R"({"id":12,"error":"invalid request: missing method"})"},
  };
  // Comparing dumped text rather than JSON values also fixes the key order, id first, and the
  // number form: 80 and 80.0 would compare equal as values.
  for (const auto& c : cases) EXPECT_EQ(handleFrame(b, c.frame).dump(), c.answer) << c.frame;
}

// JSON.stringify writes a lone surrogate as an escape that strict parsers
// refuse; the call must still be answered under its id.
TEST(Bridge, LoneSurrogateEscapesReadAsReplacementCharacters) {
  Bridge b;
  bindSamples(b);
  struct Case {
    const char* frame;
    std::string answer;
  };
  // U+FFFD as UTF-8 bytes. It is joined on from outside the raw literals, because a raw string
  // would keep \xEF as four plain characters.
  const std::string fffd = "\xEF\xBF\xBD";
  const Case cases[] = {
      {R"({"id":1,"method":"Connect","args":["a\ud800b"]})", R"({"id":1,"result":"connected a)" + fffd + R"(b"})"},
      {R"({"id":2,"method":"Connect","args":["\udc00"]})", R"({"id":2,"result":"connected )" + fffd + R"("})"},
      {R"({"id":3,"method":"Connect","args":["\ud800\u0041\ud83d\ude00"]})",
       R"({"id":3,"result":"connected )" + fffd + "A\xF0\x9F\x98\x80\"}"},
      // An escaped backslash before "u" is text, and a quote inside a string does not end it.
      {R"({"id":4,"method":"Connect","args":["\\ud800 \" \ud800"]})",
       R"({"id":4,"result":"connected \\ud800 \" )" + fffd + R"("})"},
      {R"({"id":5,"method":"Connect","args":["\ud800"])", R"({"id":null,"error":"invalid request: not a JSON object"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(handleFrame(b, c.frame).dump(), c.answer) << c.frame;
}

// Builds the text with loops, so the helper itself does not recurse at great depths. nested(2,
// "[", "", "]") gives "[[]]"; an empty close leaves the brackets open, for cut-off frames.
std::string nested(int depth, const std::string& open, const std::string& inner, const std::string& close) {
  std::string s;
  for (int i = 0; i < depth; i++) s += open;
  s += inner;
  for (int i = 0; i < depth; i++) s += close;
  return s;
}

// A frame nested far deeper than any call is refused as it is read: nothing
// recurses over it (copying its id or arguments would overflow the stack).
TEST(Bridge, DeeplyNestedFramesAreRefusedWithTheirId) {
  Bridge b;
  bindSamples(b);
  const std::string refused = "invalid request: nested deeper than 64 levels";
  const int deep = 75000;
  struct Case {
    std::string frame;
    std::string answer;
  };
  // The id comes back only if it is a plain value in a complete object; a nested id, a cut-off
  // frame or a bare array is answered with null.
  const Case cases[] = {
      {R"({"id":1,"method":"Export","args":)" + nested(deep, "[", "", "]") + "}",
       R"({"id":1,"error":")" + refused + R"("})"},
      {R"({"id":2,"method":"Connect","args":[)" + nested(deep, R"({"a":)", "1", "}") + "]}",
       R"({"id":2,"error":")" + refused + R"("})"},
      {R"({"method":"Connect","args":["h"],"id":)" + nested(deep, "[", "", "]") + "}",
       R"({"id":null,"error":")" + refused + R"("})"},
      // Cut off: not even JSON, but still too deep to build.
      {R"({"id":3,"method":"Connect","args":)" + nested(deep, "[", "", ""),
       R"({"id":null,"error":")" + refused + R"("})"},
      {nested(deep, "[", "", "]"), R"({"id":null,"error":")" + refused + R"("})"},
      // 64 levels are still read (the frame itself is the first, args the second), 65 are not.
      {R"({"id":4,"method":"Export","args":[)" + nested(62, "[", "", "]") + R"(,true]})",
       R"({"id":4,"error":"Export: argument 1: expected list of strings"})"},
      {R"({"id":5,"method":"Export","args":[)" + nested(63, "[", "", "]") + R"(,true]})",
       R"({"id":5,"error":")" + refused + R"("})"},
  };
  // The frames run to 75000 levels, so a failure prints only their first 80 characters.
  for (const auto& c : cases) EXPECT_EQ(handleFrame(b, c.frame).dump(), c.answer) << c.frame.substr(0, 80);
}

}  // namespace
}  // namespace kelvor::bridge
