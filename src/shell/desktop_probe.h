// What a test or benchmark program may watch and change in the desktop
// window. kelvorssh runs the window with this base class, whose members
// change nothing; a test program passes a subclass in DesktopOptions.
#pragma once

#include <webkit2/webkit2.h>

namespace kelvor::bridge {
class EventBus;
}

namespace kelvor::shell {

class DesktopProbe {
 public:
  virtual ~DesktopProbe() = default;

  // Whether the page is drawn with hardware acceleration, given whether the
  // machine has a GPU to draw on. Main thread, before GTK starts.
  virtual bool useGpu(bool found) { return found; }
  // Before the view is made: scripts and message handlers of the page, and
  // the view's settings. Main thread.
  virtual void prepareView(WebKitUserContentManager*, WebKitSettings*) {}
  // On the thread that starts the back end, before it starts; may wait.
  virtual void beforeStartup() {}
  // Before the window is made and after it is gone: a probe may subscribe
  // to the back end's events here and must unsubscribe in detach.
  virtual void attach(bridge::EventBus&) {}
  virtual void detach(bridge::EventBus&) {}
};

}  // namespace kelvor::shell
