// Renaming and removing local entries through the bound methods.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "app/app.h"
#include "app/fake_dialogs.h"
#include "app/test_config.h"
#include "common/paths.h"
#include "support/temp_dir.h"

namespace kelvor::app {
namespace {

// Drives the local file methods by name through the bridge, against a small tree built anew under
// the test's home directory. Each call passes its arguments as a JSON array and gives back a
// result or an error text, and the tests then look at the disk to see what really changed. Binding
// comes after start-up in SetUp, before any call is made. The error texts are compared too, since
// the caller receives them as they are.
class LocalFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("USER", "tester", 1);
    app = std::make_unique<App>(events, dialogs, kelvor::testing::testServiceConfig());
    auto st = app->startup();
    ASSERT_TRUE(st.ok()) << st.error();
    app->bindMethods(b);
    dir = env.homeDir() + "/files";
    // Creating "full/inner" also creates the folder above it, which the later writes rely on.
    ASSERT_TRUE(makeDirs(dir + "/full/inner", 0755).ok());
    ASSERT_TRUE(makeDirs(dir + "/empty", 0755).ok());
    ASSERT_TRUE(writeFileWithMode(dir + "/a.txt", "alpha", 0644).ok());
    ASSERT_TRUE(writeFileWithMode(dir + "/b.txt", "beta", 0644).ok());
    ASSERT_TRUE(writeFileWithMode(dir + "/full/inner/keep.txt", "kept", 0644).ok());
  }
  void TearDown() override { app->shutdown(); }

  Result<bridge::json> call(const std::string& method, const bridge::json& args) { return b.call(method, args); }
  static bool exists(const std::string& p) {
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link counts as existing whatever has become
    // of its target. With stat, a link that survived a delete could look gone.
    return ::lstat(p.c_str(), &st) == 0;
  }
  static std::string content(const std::string& p) { return readWholeFile(p).value(); }

  kelvor::testing::UserEnv env;
  bridge::EventBus events;
  kelvor::testing::FakeDialogs dialogs;
  std::unique_ptr<App> app;
  bridge::Bridge b;
  std::string dir;
};

TEST_F(LocalFilesTest, RenameMovesFilesAndFolders) {
  ASSERT_TRUE(call("LocalRename", {dir + "/a.txt", dir + "/c.txt"}).ok());
  EXPECT_FALSE(exists(dir + "/a.txt"));
  EXPECT_EQ(content(dir + "/c.txt"), "alpha");
  ASSERT_TRUE(call("LocalRename", {dir + "/full", dir + "/moved"}).ok());
  EXPECT_EQ(content(dir + "/moved/inner/keep.txt"), "kept");
}

TEST_F(LocalFilesTest, RenameNeverReplacesAnExistingEntry) {
  // POSIX rename would silently replace b.txt here. The method has to refuse with the system's
  // "File exists" text, and both contents are read back to show that neither file was touched.
  auto r = call("LocalRename", {dir + "/a.txt", dir + "/b.txt"});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "rename " + dir + "/a.txt " + dir + "/b.txt: File exists");
  EXPECT_EQ(content(dir + "/a.txt"), "alpha");
  EXPECT_EQ(content(dir + "/b.txt"), "beta");
  auto missing = call("LocalRename", {dir + "/nope", dir + "/x"});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "rename " + dir + "/nope " + dir + "/x: No such file or directory");
}

TEST_F(LocalFilesTest, DeleteRemovesFilesLinksAndEmptyFolders) {
  // The link points to a folder that is not empty. Following it would either fail or destroy the
  // contents of "full"; deleting must take the link alone.
  ASSERT_EQ(::symlink((dir + "/full").c_str(), (dir + "/link").c_str()), 0);
  for (const char* name : {"a.txt", "empty", "link"}) {
    auto r = call("LocalDelete", {dir + "/" + name});
    ASSERT_TRUE(r.ok()) << name << ": " << r.error();
    EXPECT_FALSE(exists(dir + "/" + name)) << name;
  }
  // The link went, not what it pointed to.
  EXPECT_EQ(content(dir + "/full/inner/keep.txt"), "kept");
}

TEST_F(LocalFilesTest, DeleteRefusesFullFoldersAndMissingPaths) {
  struct Case {
    std::string path, error;
  } cases[] = {
      {dir + "/full", "remove " + dir + "/full: Directory not empty"},
      {dir + "/nope", "remove " + dir + "/nope: No such file or directory"},
  };
  for (const auto& c : cases) {
    auto r = call("LocalDelete", {c.path});
    ASSERT_FALSE(r.ok()) << c.path;
    EXPECT_EQ(r.error(), c.error);
  }
  // The refusal must come before anything inside the folder is removed, so the deepest file is the
  // one to check.
  EXPECT_TRUE(exists(dir + "/full/inner/keep.txt"));
  // The explicit length of 3 keeps the NUL and the "b" in the string; built from the literal alone
  // it would end after "a".
  auto nul = call("LocalDelete", {std::string("a\0b", 3)});
  ASSERT_FALSE(nul.ok());
  EXPECT_NE(nul.error().find("contains a NUL character"), std::string::npos) << nul.error();
}

TEST_F(LocalFilesTest, MkDirMakesParentsAndAcceptsAnExistingFolder) {
  ASSERT_TRUE(call("LocalMkDir", {dir + "/new/deeper/leaf"}).ok());
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/new/deeper/leaf"));
  // An existing folder counts as success and its contents stay, so callers need not check for it
  // first.
  EXPECT_TRUE(call("LocalMkDir", {dir + "/full"}).ok());
  EXPECT_EQ(content(dir + "/full/inner/keep.txt"), "kept");
  auto onFile = call("LocalMkDir", {dir + "/a.txt"});
  ASSERT_FALSE(onFile.ok());
  // Only the start of the message is fixed, up to the path and colon; the reason after it is left
  // open. The file standing in the way keeps its content.
  EXPECT_EQ(onFile.error().rfind("mkdir " + dir + "/a.txt: ", 0), 0u) << onFile.error();
  EXPECT_EQ(content(dir + "/a.txt"), "alpha");
}

}  // namespace
}  // namespace kelvor::app
