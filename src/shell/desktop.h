// The desktop window: GTK 3 + WebKitGTK hosting the embedded page.
#pragma once

#include <string>

namespace kelvor::shell {

class DesktopProbe;

struct DesktopOptions {
  // A link of the program's own scheme given on the command line; empty when none.
  std::string link;
  // What a test program watches and changes in the window (desktop_probe.h);
  // nullptr for none. Must outlive runDesktop.
  DesktopProbe* probe = nullptr;
};

// Starts the back end, shows the window and runs until the user quits or
// closes it; returns the process exit code. Needs a display: without one it
// prints a message pointing to browser mode and returns non-zero.
int runDesktop(const DesktopOptions& options);

}  // namespace kelvor::shell
