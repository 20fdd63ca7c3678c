// Browser mode: the back end without a window, serving the page on loopback.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "bridge/bridge.h"
#include "bridge/dialogs.h"
#include "common/result.h"

namespace kelvor::app {

// Where links of the program's own scheme come from while this instance runs
// (a second start of the program hands its link over); the entry point
// supplies it.
class LinkInbox {
 public:
  virtual ~LinkInbox() = default;
  // Starts handing each link to onLink, on a thread of its own; an error when
  // links cannot be taken (another instance takes them, say).
  virtual Status open(std::function<void(const std::string& link)> onLink) = 0;
  // Stops handing links on; safe to call twice.
  virtual void close() = 0;
};

// Runs until SIGINT or SIGTERM; returns the process exit code. Prints
// "KelvorSSH UI: http://127.0.0.1:PORT/#token=TOKEN" once serving. Links
// arriving in `links` (none when null) are opened as the desktop opens them.
int runServe(uint16_t port, LinkInbox* links);

// The page's answer to a dialog it was asked to show: DialogResponse(request id, path).
void bindDialogResponse(bridge::Bridge& b, bridge::PageDialogs& dialogs);

}  // namespace kelvor::app
