#include "app/serve.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/app.h"
#include "bridge/binder.h"
#include "bridge/web_server.h"
#include "common/log.h"

namespace kelvor::app {

namespace {

// The shortest token accepted from KELVORSSH_TOKEN (a fresh one has 64).
constexpr std::size_t kMinTokenLength = 32;

}  // namespace

void bindDialogResponse(bridge::Bridge& b, bridge::PageDialogs& dialogs) {
  bridge::Binder(b).bind("DialogResponse", [&dialogs](const std::string& id, const std::string& path) {
    return dialogs.respond(id, path);
  });
}

int runServe(uint16_t port, LinkInbox* links) {
  // Signals are taken synchronously by this thread; every thread started
  // below inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  const char* envToken = std::getenv("KELVORSSH_TOKEN");
  const std::string token = envToken && *envToken ? envToken : bridge::newSessionToken();
  if (token.size() < kMinTokenLength) {
    // Anyone on this machine may try tokens against the port: a short one is guessed.
    std::cerr << "browser mode: KELVORSSH_TOKEN must be at least " << kMinTokenLength << " characters long"
              << std::endl;
    return 1;
  }

  bridge::EventBus events;
  bridge::PageDialogs dialogs(events);
  App app(events, dialogs);
  if (auto st = app.startup(); !st) {
    std::cerr << st.error() << std::endl;
    return 1;
  }
  bridge::Bridge bridge;
  app.bindMethods(bridge);
  bindDialogResponse(bridge, dialogs);

  // Links opened while this instance runs.
  if (links) {
    if (auto st = links->open([&app](const std::string& l) { app.handleOpenURL(l); }); !st) {
      logLine("links", "not taking links: " + st.error());
    }
  }

  bridge::WebServer server(bridge, events, token);
  auto bound = server.start(port);
  if (!bound) {
    std::cerr << "browser mode: " << bound.error() << std::endl;
    app.shutdown();
    return 1;
  }
  std::cout << "KelvorSSH UI: http://127.0.0.1:" << bound.value() << "/#token=" << token << std::endl;

  int sig = 0;
  sigwait(&stopSignals, &sig);

  if (links) links->close();
  server.stop();
  dialogs.cancelAll();
  app.shutdown();
  // Calls still running end on their own; give them a moment to answer nothing.
  if (!server.waitCalls(std::chrono::seconds(5))) {
    // They must not meet the objects of this frame going away.
    logLine("serve", "calls still running at exit");
    std::fflush(nullptr);
    std::_Exit(0);
  }
  return 0;
}

}  // namespace kelvor::app
