// A real store in a temporary data folder, with HOME and XDG_CONFIG_HOME
// pointed inside it, and the settings service over it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "settings/service.h"
#include "store/store.h"

namespace kelvor::testing {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before the first ASSERT, because TearDown runs even when SetUp fails and would
    // otherwise unset both variables.
    saveEnv("HOME", oldHome_);
    saveEnv("XDG_CONFIG_HOME", oldXdg_);
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char tmpl[] = "/tmp/kelvor-services-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    setenv("HOME", dir_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ + "/.config").c_str(), 1);
    auto opened = store::Store::openIn(dir_ + "/data");
    ASSERT_TRUE(opened.ok()) << opened.error();
    store_ = std::move(opened).value();
    settings_ = std::make_unique<settings::Service>(*store_);
  }

  void TearDown() override {
    // The service was built on the store, so it goes first. store_ is null if SetUp stopped early.
    settings_.reset();
    if (store_) (void)store_->close();
    store_.reset();
    restoreEnv("HOME", oldHome_);
    restoreEnv("XDG_CONFIG_HOME", oldXdg_);
    // The folder goes last, after the store inside it has been released.
    std::filesystem::remove_all(dir_);
  }

  settings::Service& settings() { return *settings_; }

 private:
  static void saveEnv(const char* name, std::optional<std::string>& out) {
    // Copied into a string, since a later setenv may change the text behind the pointer.
    if (const char* v = getenv(name)) out = v;
  }
  static void restoreEnv(const char* name, const std::optional<std::string>& old) {
    if (old) setenv(name, old->c_str(), 1);
    else unsetenv(name);
  }

  std::string dir_;
  std::optional<std::string> oldHome_, oldXdg_;
  std::unique_ptr<store::Store> store_;
  std::unique_ptr<settings::Service> settings_;
};

}  // namespace kelvor::testing
