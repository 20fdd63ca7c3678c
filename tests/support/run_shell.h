// Runs a command line through /bin/sh -c, collecting standard output and
// standard error together, the way a server's remote runner does.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace kelvor::testing {

struct ShellResult {
  int status = -1;     // exit status, or -1 when the shell did not exit normally
  std::string output;  // standard output and standard error together
};

// Blocking.
inline ShellResult runShell(const std::string& cmd) {
  ShellResult res;
  int fds[2];
  if (pipe(fds) != 0) return res;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) res.output.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  if (WIFEXITED(st)) res.status = WEXITSTATUS(st);
  return res;
}

}  // namespace kelvor::testing
