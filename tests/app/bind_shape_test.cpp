// Every bound method, called through the bridge with arguments of the wrong
// shape: an unknown name, arguments that are not a list, one argument too
// few, one too many, and each argument replaced by a value of another JSON
// type. The answers are compared with the recorded table in bind_shapes.tsv.
//
// The methods and their argument types are found by asking the bridge, not
// from a list kept here: a call with the first k arguments well formed that
// fails with "<Method>: argument k+1: expected <type>" tells the type of the
// next argument.
//
// To record the table again after a deliberate change of the answers:
//   KELVOR_WRITE_BIND_SHAPES=1 build/tests/app/app_tests --gtest_filter='BindShape*'
// then review the difference of tests/app/bind_shapes.tsv before committing it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/app.h"
#include "app/fake_dialogs.h"
#include "app/serve.h"
#include "app/test_config.h"
#include "support/temp_dir.h"

namespace kelvor::app {
namespace {

using nlohmann::json;

// A well-formed value of each argument type the bridge checks.
json validValue(const std::string& type) {
  if (type == "string") return "probe";
  if (type == "integer") return 1;
  if (type == "boolean") return false;
  if (type == "list of strings") return json::array();
  return json::object();  // "object"
}

// Values of every other JSON type than the one the argument takes.
std::vector<json> wrongValues(const std::string& type) {
  const std::vector<std::pair<std::string, json>> all = {
      {"string", "text"},          {"integer", 7},     {"boolean", true},
      {"object", {{"k", 1}}},      {"list of strings", json::array({1})}, {"null", nullptr}};
  std::vector<json> out;
  for (const auto& [kind, v] : all)
    if (kind != type) out.push_back(v);
  if (type == "integer") out.push_back(1.5);  // a number, but not a whole one
  return out;
}

struct Shapes {
  bridge::EventBus events;
  kelvor::testing::FakeDialogs dialogs;
  bridge::PageDialogs pageDialogs{events};
  std::unique_ptr<App> app;
  bridge::Bridge bridge;
};

class BindShapeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("USER", "tester", 1);
    char buf[PATH_MAX];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    oldCwd_ = buf;
    // Relative paths the calls name land in the temporary home, never elsewhere.
    ASSERT_EQ(chdir(env_.homeDir().c_str()), 0);
    s_.app = std::make_unique<App>(s_.events, s_.dialogs, kelvor::testing::testServiceConfig());
    auto st = s_.app->startup();
    ASSERT_TRUE(st.ok()) << st.error();
    s_.app->bindMethods(s_.bridge);
    bindDialogResponse(s_.bridge, s_.pageDialogs);
  }
  void TearDown() override {
    if (s_.app) s_.app->shutdown();
    s_.pageDialogs.cancelAll();
    if (!oldCwd_.empty()) (void)chdir(oldCwd_.c_str());
  }

  // The answer as the table records it: an error's text, or the value of a
  // success (its JSON type only, for texts, lists and records, whose content
  // depends on ids, times and the machine). Temporary folders read as $HOME.
  std::string answer(const std::string& method, const json& args) {
    auto r = s_.bridge.call(method, args);
    std::string text;
    if (!r) {
      text = "error " + r.error();
    } else {
      const auto& v = r.value();
      if (v.is_string()) text = "ok string";
      else if (v.is_array()) text = "ok array";
      else if (v.is_object()) text = "ok object";
      else text = "ok " + v.dump();
    }
    for (const auto& [from, to] : {std::pair{env_.homeDir(), std::string("$HOME")},
                                   std::pair{env_.configDir(), std::string("$CONFIG")}}) {
      for (size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
    }
    // The HTTP client says how long a refused connection took.
    return std::regex_replace(text, std::regex(" after [0-9]+ ms"), " after N ms");
  }

  // The argument types of a method, found by calling it.
  std::vector<std::string> signature(const std::string& method) {
    std::vector<std::string> types;
    json args = json::array();
    const std::regex expected(std::regex_replace(method, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                              ": argument ([0-9]+): expected (string|integer|boolean|list of strings|object)");
    for (int guard = 0; guard < 12; guard++) {
      auto r = s_.bridge.call(method, args);
      std::smatch m;
      if (r || !std::regex_match(r.error(), m, expected) || std::stoul(m[1]) != types.size() + 1) break;
      types.push_back(m[2]);
      args.push_back(validValue(m[2]));
    }
    return types;
  }

  // Every call of the table, with today's answer, one line each.
  std::vector<std::string> table() {
    std::vector<std::string> lines;
    auto record = [&](const std::string& method, const json& args) {
      lines.push_back(method + "\t" + args.dump() + "\t" + json(answer(method, args)).dump());
    };
    for (const auto& method : s_.bridge.names()) {
      const auto types = signature(method);
      json valid = json::array();
      for (const auto& t : types) valid.push_back(validValue(t));
      lines.push_back("# " + method + "(" + [&] {
        std::string sig;
        for (const auto& t : types) sig += (sig.empty() ? "" : ", ") + t;
        return sig;
      }() + ")");
      record(method + "_", valid);
      record(method, json{{"0", valid}});
      if (!types.empty()) {
        json fewer = valid;
        fewer.erase(fewer.size() - 1);
        record(method, fewer);
      }
      json more = valid;
      more.push_back("extra");
      record(method, more);
      for (size_t i = 0; i < types.size(); i++) {
        for (const auto& wrong : wrongValues(types[i])) {
          json args = valid;
          args[i] = wrong;
          record(method, args);
        }
      }
    }
    return lines;
  }

  kelvor::testing::UserEnv env_;
  std::string oldCwd_;
  Shapes s_;
};

std::vector<std::string> readTable(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line.rfind("## ", 0) != 0) out.push_back(line);
  return out;
}

TEST_F(BindShapeTest, EveryWrongShapeGetsTheRecordedAnswer) {
  const std::string path = KELVOR_BIND_SHAPES_FILE;
  const auto got = table();
  if (std::getenv("KELVOR_WRITE_BIND_SHAPES")) {
    std::ofstream out(path);
    out << "## Answers of every bound method to calls of the wrong shape; written by\n"
        << "## KELVOR_WRITE_BIND_SHAPES=1 app_tests --gtest_filter='BindShape*' (see bind_shape_test.cpp).\n"
        << "## method <TAB> arguments <TAB> answer\n";
    for (const auto& l : got) out << l << "\n";
    GTEST_SKIP() << "table written to " << path;
  }
  const auto want = readTable(path);
  ASSERT_FALSE(want.empty()) << "no recorded table at " << path;
  // The method list itself is part of the table: one bound or dropped shows here.
  size_t calls = 0;
  for (const auto& l : want) calls += l.rfind("# ", 0) != 0;
  EXPECT_GE(calls, 400u);
  for (size_t i = 0; i < std::max(got.size(), want.size()); i++) {
    const std::string g = i < got.size() ? got[i] : "<none>";
    const std::string w = i < want.size() ? want[i] : "<none>";
    EXPECT_EQ(g, w) << "line " << i + 1 << " of the table";
  }
  EXPECT_EQ(got.size(), want.size());
}

// The probe must see argument checks at all: a method known to take a host id
// and a port shows both.
TEST_F(BindShapeTest, SignaturesAreFoundByCalling) {
  EXPECT_EQ(signature("TrustHost"), (std::vector<std::string>{"string", "integer"}));
  EXPECT_EQ(signature("ExportHosts"), (std::vector<std::string>{"list of strings", "boolean"}));
  EXPECT_TRUE(signature("ListHosts").empty());
}

}  // namespace
}  // namespace kelvor::app
