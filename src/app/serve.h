// Browser mode: the back end without a window, serving the page on loopback.
#pragma once

#include <cstdint>

namespace kelvor::app {

// Runs until SIGINT or SIGTERM; returns the process exit code. Prints
// "KelvorSSH UI: http://127.0.0.1:PORT/#token=TOKEN" once serving.
int runServe(uint16_t port);

}  // namespace kelvor::app
