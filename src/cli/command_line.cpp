// The command line: the desktop window by default, browser mode with
// --serve. A link of the program's own scheme goes to the instance already
// running for this user when there is one.
#include "cli/command_line.h"

#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "app/serve.h"
#include "cli/version_help.h"
#include "common/log.h"
#include "shell/desktop.h"
#include "shell/link_socket.h"

namespace kelvor::cli {

namespace {

int usage() {
  std::cerr << kUsage << "Run \"kelvorssh --help\" for more.\n";
  return 2;
}

bool knownOption(const std::string& a) { return a == "--serve" || a == "--port" || a.rfind("--port=", 0) == 0; }

int unknownOption(const std::string& option) {
  std::cerr << "kelvorssh: unknown option \"" << option << "\"\n";
  return usage();
}

bool parsePort(const char* text, long& port) {
  char* end = nullptr;
  port = std::strtol(text, &end, 10);
  return *text != '\0' && *end == '\0' && port >= 0 && port <= 65535;
}

// True when the link was handed to the running instance.
bool handOver(const std::string& link) {
  auto path = shell::linkSocketPath();
  if (!path) return false;
  return shell::sendLink(path.value(), link).ok();
}

// Browser mode's links: those a second start hands over on the per-user socket.
class SocketLinks : public app::LinkInbox {
 public:
  Status open(std::function<void(const std::string&)> onLink) override {
    auto path = shell::linkSocketPath();
    if (!path) return {};  // no configuration folder: no socket either
    listener_ = std::make_unique<shell::LinkListener>(std::move(onLink));
    return listener_->listen(path.value());
  }
  void close() override {
    if (listener_) listener_->stop();
  }

 private:
  std::unique_ptr<shell::LinkListener> listener_;
};

pthread_t mainThread;

void forwardToMainThread(int sig) { pthread_kill(mainThread, sig); }

// Browser mode takes SIGINT and SIGTERM with sigwait on this thread, with the
// signals blocked in every thread it starts. The web view library linked into
// the program starts a thread of its own before main(), with nothing blocked;
// a stop signal landing there is passed on to this thread instead of killing
// the process.
void routeStopSignalsToMainThread() {
  mainThread = pthread_self();
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  struct sigaction sa {};
  sa.sa_handler = forwardToMainThread;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace

int runCommandLine(int argc, char** argv, shell::DesktopProbe* probe) {
  bool serve = false;
  long port = 0;
  std::string link;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--version") {
      printVersion(std::cout);
      return 0;
    } else if (a == "--help" || a == "-h") {
      printHelp(std::cout);
      return 0;
    } else if (a.size() > 1 && a[0] == '-' && !knownOption(a)) {
      return unknownOption(a);
    } else if (a == "--serve") {
      serve = true;
    } else if (a == "--port" && i + 1 < argc) {
      if (!parsePort(argv[++i], port)) return usage();
    } else if (a.rfind("--port=", 0) == 0) {
      if (!parsePort(a.c_str() + 7, port)) return usage();
    } else if (a.rfind("--", 0) != 0 && link.empty()) {
      link = a;  // the desktop entry passes the opened link (%u)
      // A link may carry a password: once copied, it must not stay readable
      // in the process's command line (/proc/PID/cmdline) for the whole run.
      std::memset(argv[i], 0, std::strlen(argv[i]));
    } else {
      return usage();
    }
  }
  if (serve && !link.empty()) return usage();

  if (!link.empty() && handOver(link)) {
    logLine("links", "link handed to the running instance");
    return 0;
  }
  if (serve) routeStopSignalsToMainThread();
  SocketLinks links;
  int code = serve ? app::runServe(static_cast<uint16_t>(port), &links) : shell::runDesktop({link, probe});
  std::fflush(stdout);
  // Threads of calls that are still running must not meet static destructors.
  std::_Exit(code);
}

}  // namespace kelvor::cli
