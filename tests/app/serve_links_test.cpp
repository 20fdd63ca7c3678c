// Browser mode takes the links a second start of the program hands over, as
// the desktop window does.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "app/app.h"
#include "app/fake_dialogs.h"
#include "app/test_config.h"
#include "support/temp_dir.h"

extern char** environ;

namespace kelvor::app {
namespace {

// Starts the program with args; its standard output comes through *out when given.
pid_t spawnProgram(std::vector<std::string> args, FILE** out) {
  args.insert(args.begin(), KELVORSSH_BIN);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int pipeFds[2] = {-1, -1};
  if (out) {
    EXPECT_EQ(pipe(pipeFds), 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  }
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, KELVORSSH_BIN, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  if (out) {
    close(pipeFds[1]);
    *out = fdopen(pipeFds[0], "r");
  }
  return pid;
}

int waitExit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ServeLinks, ALinkOpenedWhileServingImportsItsHost) {
  kelvor::testing::UserEnv env;
  FILE* out = nullptr;
  pid_t serve = spawnProgram({"--serve", "--port", "0"}, &out);
  ASSERT_NE(out, nullptr);
  char line[512] = {0};
  // The address is printed once the program takes links and serves the page.
  ASSERT_NE(fgets(line, sizeof line, out), nullptr);
  EXPECT_NE(std::string(line).find("KelvorSSH UI: http://127.0.0.1:"), std::string::npos) << line;

  // Handed over: the second start ends at once with success.
  pid_t second = spawnProgram({"kelvor-ssh://import?host=handed.example&user=erin"}, nullptr);
  EXPECT_EQ(waitExit(second), 0);

  // Stopping waits for the link's background task, so the host is stored by then.
  kill(serve, SIGTERM);
  EXPECT_EQ(waitExit(serve), 0);
  fclose(out);

  bridge::EventBus events;
  kelvor::testing::FakeDialogs dialogs;
  App app(events, dialogs, kelvor::testing::testServiceConfig());
  ASSERT_TRUE(app.startup().ok());
  auto hosts = app.hosts().list();
  ASSERT_TRUE(hosts.ok()) << hosts.error();
  int found = 0;
  for (const auto& h : hosts.value()) {
    if (h.host == "handed.example" && h.username == "erin") found++;
  }
  EXPECT_EQ(found, 1);
  app.shutdown();
}

}  // namespace
}  // namespace kelvor::app
