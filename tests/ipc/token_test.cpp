/*
 * Checks that sharedToken turns a key and a folder into fixed, known text, and that calling it
 * without arguments matches calling it with the build secret and the folder taken from the
 * environment.
 */
#include "ipc/token.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "build_config.h"

namespace kelvor::ipc {
namespace {

// The published vector matches only with key as the HMAC-SHA-256 key and folder as the message, so
// swapping the two fails.
struct TokenCase {
  const char* key;
  const char* folder;
  const char* want;
};

TEST(SharedTokenTest, KnownValues) {
  const TokenCase cases[] = {
      {"kelvor-shared", "/home/alice/.config", "93d1b39711fb2962e20073566b9afa8bf6e8e4c7ef3cd1fcaa1a300f24e48328"},
      {"kelvor-shared", "", "5170d18e28aa06f22851adc32a177521143a23b47c83084c0d50dc72896ef8b2"},
      // RFC 4231, test case 2.
      {"Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sharedToken(c.key, c.folder), c.want) << c.key << " / " << c.folder;
  }
}

// Restores one environment variable when it goes out of scope.
class EnvVar {
 public:
  explicit EnvVar(const char* name) : name_(name) {
    // Copied, because a later setenv may invalidate getenv's pointer; an empty optional records
    // that the variable was unset, not set to empty text.
    if (const char* v = getenv(name)) old_ = v;
  }
  ~EnvVar() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }
  void set(const char* v) { setenv(name_, v, 1); }
  void unset() { unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(SharedTokenTest, UsesBuildSecretAndConfigFolder) {
  EnvVar xdg("XDG_CONFIG_HOME"), home("HOME");
  xdg.set("/tmp/kelvor-token-test");
  EXPECT_EQ(sharedToken(), sharedToken(build::kSharedSecret, "/tmp/kelvor-token-test"));

  // HOME is the fallback, so XDG_CONFIG_HOME must go first; "/.config" is added to HOME's value
  // only.
  xdg.unset();
  home.set("/home/alice");
  EXPECT_EQ(sharedToken(), sharedToken(build::kSharedSecret, "/home/alice/.config"));
  EXPECT_NE(sharedToken(), sharedToken(build::kSharedSecret, "/home/alice"));

  // No folder can be named: the token is over empty text.
  home.unset();
  EXPECT_EQ(sharedToken(), sharedToken(build::kSharedSecret, ""));
}

TEST(SharedTokenTest, IsLowerCaseHex) {
  std::string t = sharedToken("k", "/x");
  // 32 digest bytes, two digits each.
  ASSERT_EQ(t.size(), 64u);
  for (char c : t) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << t;
}

}  // namespace
}  // namespace kelvor::ipc
