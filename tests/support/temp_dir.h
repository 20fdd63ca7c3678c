// A fresh temporary folder per test, with HOME and XDG_CONFIG_HOME pointing
// into it so that nothing touches the real user's files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace kelvor::testing {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kelvor-test-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    EXPECT_NE(made, nullptr);
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string sub(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Points HOME and XDG_CONFIG_HOME into a fresh folder for one test.
class UserEnv {
 public:
  UserEnv() {
    std::filesystem::create_directories(tmp_.sub("home"));
    std::filesystem::create_directories(tmp_.sub("config"));
    setenv("HOME", tmp_.sub("home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", tmp_.sub("config").c_str(), 1);
  }
  std::string configDir() const { return tmp_.sub("config"); }
  std::string dataDir() const { return tmp_.sub("config") + "/KelvorSSH"; }
  std::string homeDir() const { return tmp_.sub("home"); }

 private:
  TempDir tmp_;
};

}  // namespace kelvor::testing
