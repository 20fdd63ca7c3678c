// The program's command line: options, the hand-over of a link to a running
// instance, and the desktop window or browser mode.
#pragma once

namespace kelvor::shell {
class DesktopProbe;
}

namespace kelvor::cli {

// Runs the program as argv asks. --version, --help and usage errors return
// the exit code; a run of the window or of browser mode ends the process
// itself when it is over (std::_Exit), so that threads of calls still
// running never meet static destructors. The window runs with probe
// (desktop_probe.h; nullptr for none).
int runCommandLine(int argc, char** argv, shell::DesktopProbe* probe);

}  // namespace kelvor::cli
