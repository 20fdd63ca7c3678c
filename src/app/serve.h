// Browser mode: the back end without a window, serving the page on loopback.
#pragma once

#include <cstdint>

#include "bridge/bridge.h"
#include "bridge/dialogs.h"

namespace kelvor::app {

// Runs until SIGINT or SIGTERM; returns the process exit code. Prints
// "KelvorSSH UI: http://127.0.0.1:PORT/#token=TOKEN" once serving.
int runServe(uint16_t port);

// The page's answer to a dialog it was asked to show: DialogResponse(request id, path).
void bindDialogResponse(bridge::Bridge& b, bridge::PageDialogs& dialogs);

}  // namespace kelvor::app
