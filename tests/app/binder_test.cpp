// The typed binder: arguments read into parameter types in order, results
// turned into answers.
#include "bridge/binder.h"

#include <gtest/gtest.h>

#include "app/bind_util.h"

namespace kelvor::bridge {
namespace {

using nlohmann::json;

// A success is returned as "<ok ...>", so a test that expects an error fails with the unexpected
// value in view instead of reading an error that is not there.
std::string errorOf(const Bridge& b, const std::string& method, const json& args) {
  auto r = b.call(method, args);
  return r ? "<ok " + r.value().dump() + ">" : r.error();
}

// One function takes all the parameter types, so a single call shows that each argument lands in
// its own place.
TEST(Binder, ReadsEachParameterTypeAndNamesTheFirstBadArgument) {
  Bridge b;
  Binder on(b);
  std::string seen;
  on.bind("All", [&](const std::string& s, const Path& p, int64_t n, int i, uint32_t mode, bool flag,
                     const std::vector<std::string>& list, const json& obj) {
    seen = s + "|" + p.value + "|" + std::to_string(n) + "|" + std::to_string(i) + "|" + std::to_string(mode) +
           "|" + (flag ? "t" : "f") + "|" + std::to_string(list.size()) + "|" + obj.dump();
  });
  // 6.0 is accepted for an int because it is whole, and octal 0755 is 493 in decimal, as the
  // joined text shows.
  auto ok = b.call("All", json::array({"a", "b", 5, 6.0, 0755, true, {"x", "y"}, {{"k", 1}}}));
  ASSERT_TRUE(ok) << ok.error();
  // A function that returns nothing answers null.
  EXPECT_TRUE(ok.value().is_null());
  EXPECT_EQ(seen, "a|b|5|6|493|t|2|{\"k\":1}");

  struct Case {
    json args;
    std::string error;
  };
  // Each row is valid up to the argument named in its error. A missing argument reads like one of
  // the wrong type, as the empty list shows. The explicit length 3 keeps the NUL inside the text.
  // 4294967296 is one more than 32 bits can hold. In the last two rows null passes as the list of
  // argument 7, so the error falls on argument 8, whether that is null or absent.
  const std::vector<Case> cases = {
      {json::array(), "All: argument 1: expected string"},
      {json::array({1}), "All: argument 1: expected string"},
      {json::array({"a", std::string("b\0c", 3)}), "All: argument 2: contains a NUL character"},
      {json::array({"a", "b", 1.5}), "All: argument 3: expected integer"},
      {json::array({"a", "b", 5, "6"}), "All: argument 4: expected integer"},
      {json::array({"a", "b", 5, 6, -1}), "All: argument 5: expected unsigned 32-bit integer"},
      {json::array({"a", "b", 5, 6, 4294967296LL}), "All: argument 5: expected unsigned 32-bit integer"},
      {json::array({"a", "b", 5, 6, 7, 1}), "All: argument 6: expected boolean"},
      {json::array({"a", "b", 5, 6, 7, true, {1}}), "All: argument 7: expected list of strings"},
      {json::array({"a", "b", 5, 6, 7, true, nullptr, nullptr}), "All: argument 8: expected object"},
      {json::array({"a", "b", 5, 6, 7, true, nullptr}), "All: argument 8: expected object"},
  };
  for (const auto& c : cases) EXPECT_EQ(errorOf(b, "All", c.args), c.error) << c.args.dump();
}

// A failure stops the reading: later arguments are not looked at, and the function is not called.
TEST(Binder, StopsAtTheFirstBadArgument) {
  Bridge b;
  int calls = 0;
  // Both arguments will be bad, yet the answer names just the first. The binder here is a
  // temporary; the binding lives on in the bridge.
  Binder(b).bind("Two", [&](int64_t, int64_t) { calls++; });
  EXPECT_EQ(errorOf(b, "Two", json::array({"x", "y"})), "Two: argument 1: expected integer");
  EXPECT_EQ(calls, 0);
}

// Gives one bound function both outcomes: a value for a non-empty text, an error for "".
Result<std::string> named(const std::string& s) {
  if (s.empty()) return Error{"no name"};
  return "name " + s;
}

TEST(Binder, TurnsResultsIntoAnswers) {
  Bridge b;
  Binder on(b);
  on.bind("Void", [] {});
  // The return type is spelled out because Error and {} cannot be deduced to one type.
  on.bind("Status", [](bool fail) -> Status {
    if (fail) return Error{"it failed"};
    return {};
  });
  on.bind("Value", [](int64_t n) { return n * 2; });
  on.bind("Expected", [](const std::string& s) { return named(s); });
  on.bind("List", [] { return std::vector<std::string>{"a", "b"}; });
  // Two layers must be undone here: the Result is unwrapped, then each record in the vector is
  // converted.
  on.bind("Record", [] {
    host::ForwardConfig f;
    f.id = "f1";
    return Result<std::vector<host::ForwardConfig>>(std::vector<host::ForwardConfig>{f});
  });

  EXPECT_EQ(b.call("Void", json::array()).value(), nullptr);
  // A Status carries no value, so success answers null just as a void function does.
  EXPECT_EQ(b.call("Status", json::array({false})).value(), nullptr);
  EXPECT_EQ(errorOf(b, "Status", json::array({true})), "it failed");
  EXPECT_EQ(b.call("Value", json::array({21})).value(), 42);
  EXPECT_EQ(b.call("Expected", json::array({"x"})).value(), "name x");
  EXPECT_EQ(errorOf(b, "Expected", json::array({""})), "no name");
  EXPECT_EQ(b.call("List", json::array()).value(), json::array({"a", "b"}));
  // Records go through their own toJson.
  auto rec = b.call("Record", json::array());
  ASSERT_TRUE(rec) << rec.error();
  ASSERT_TRUE(rec.value().is_array());
  ASSERT_EQ(rec.value().size(), 1u);
  // Compared with toJson of a record that has the same id and defaults elsewhere, so the test does
  // not depend on the list of keys.
  EXPECT_EQ(rec.value()[0], host::toJson(host::ForwardConfig{.id = "f1"}));
}

// Refuses a negative number before touching the total, so a failed call leaves it unchanged.
struct Counter {
  int64_t total = 0;
  Status add(int64_t n) {
    if (n < 0) return Error{"negative"};
    total += n;
    return {};
  }
};

TEST(Binder, BindsMemberFunctions) {
  Bridge b;
  Counter c;
  // The object is bound by address, so calls change c itself: 2 + 3 = 5, and the refused -1 adds
  // nothing.
  Binder(b).bind("Add", &c, &Counter::add);
  ASSERT_TRUE(b.call("Add", json::array({2})));
  ASSERT_TRUE(b.call("Add", json::array({3})));
  EXPECT_EQ(errorOf(b, "Add", json::array({-1})), "negative");
  EXPECT_EQ(c.total, 5);
}

// A record argument the record's conversion refuses names the argument.
TEST(Binder, RecordArgumentsFailWithTheirConversionText) {
  Bridge b;
  Binder(b).bind("Fwd", [](const std::string&, const host::ForwardConfig& f) { return f.localPort; });
  // The conversion is called directly to get its error text, so the test checks the "Fwd: argument
  // 2: " prefix without fixing the wording after it.
  auto bad = host::forwardConfigFromJson(json{{"local_port", "x"}});
  ASSERT_FALSE(bad);
  EXPECT_EQ(errorOf(b, "Fwd", json::array({"h", {{"local_port", "x"}}})), "Fwd: argument 2: " + bad.error());
  // A value that is no object fails on its type, with the general message and not a conversion
  // error.
  EXPECT_EQ(errorOf(b, "Fwd", json::array({"h", "x"})), "Fwd: argument 2: expected object");
}

// typedAfter: the context comes first, and its failure is the answer before
// any later argument is read.
TEST(Binder, ContextIsMadeBeforeTheOtherArguments) {
  Bridge b;
  // The context is made from argument 0 alone. It fails in two ways: with the reader's own error
  // when that argument is no string, or with "closed ..." for an id other than "open".
  auto open = [](const Args& a) -> Result<std::string> {
    auto id = a.string(0);
    if (!id) return std::move(id).takeError();
    if (id.value() != "open") return Error{"closed " + id.value()};
    return std::string("ctx");
  };
  // The 1 is where the remaining parameters start in the argument list: ctx comes from open, and n
  // is read from index 1, so "open" and 4 give "ctx4".
  b.bind("After", typedAfter(open, 1, [](const std::string& ctx, int64_t n) { return ctx + std::to_string(n); }));
  EXPECT_EQ(b.call("After", json::array({"open", 4})).value(), "ctx4");
  // Both arguments are bad here, and the context's error wins because the number is not read yet.
  EXPECT_EQ(errorOf(b, "After", json::array({"shut", "not a number"})), "closed shut");
  // The position counts from the start of the whole list, context argument included, so the number
  // is argument 2.
  EXPECT_EQ(errorOf(b, "After", json::array({"open", "not a number"})), "After: argument 2: expected integer");
  EXPECT_EQ(errorOf(b, "After", json::array({7})), "After: argument 1: expected string");
}

}  // namespace
}  // namespace kelvor::bridge
