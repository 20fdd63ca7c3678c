// KELVORSSH_SERVICE_BASE replaces the built-in service addresses.
#include "services/service_base.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace kelvor::services {
namespace {

// Puts the variable back after each test, so changes do not leak into others in the same process.
class ServiceBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* v = getenv(kServiceBaseVariable)) saved_ = v;
  }
  void TearDown() override {
    if (saved_) {
      setenv(kServiceBaseVariable, saved_->c_str(), 1);
    } else {
      unsetenv(kServiceBaseVariable);
    }
  }
  // Empty when the variable was not set, which differs from set to an empty text.
  std::optional<std::string> saved_;
};

// Trailing slashes are cut, so "/" becomes empty and, like an empty or unset variable, falls back
// to the built-in address.
TEST_F(ServiceBaseTest, VariableReplacesTheConfiguredAddress) {
  struct Case {
    const char* env;  // nullptr: unset
    const char* want;
  };
  const Case cases[] = {
      {nullptr, "https://built.in"},
      {"", "https://built.in"},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"http://127.0.0.1:8080//", "http://127.0.0.1:8080"},
      {"/", "https://built.in"},
  };
  for (const auto& c : cases) {
    if (c.env) {
      setenv(kServiceBaseVariable, c.env, 1);
    } else {
      unsetenv(kServiceBaseVariable);
    }
    EXPECT_EQ(effectiveServiceBase("https://built.in"), c.want) << (c.env ? c.env : "(unset)");
  }
}

}  // namespace
}  // namespace kelvor::services
