// The desktop side of the bridge: the page's postMessage calls and the events
// handed to it, both through WebKit's script message channel "kelvor".
#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "bridge/bridge.h"
#include "bridge/call_lanes.h"
#include "shell/event_queue.h"
#include "shell/main_loop.h"
#include "shell/start_gate.h"
#include "shell/start_trace.h"

namespace kelvor::shell {

class PageTransport {
 public:
  // How events wait for the page (EventQueue). A hand-over of 256 KiB takes
  // the page a few milliseconds to take in; a second one in flight keeps its
  // terminal busy meanwhile. More in flight make a flood of output reach the
  // page faster but keep its main thread busier, so that the window's own
  // events (a menu accelerator) wait longer for it. 1 MiB waiting bounds the
  // memory a flood of output takes on its way. A page that takes nothing in
  // for 5 s while output waits for it loses its place (EventQueue), so that
  // no call and no terminal waits for a hung page for good.
  static constexpr EventQueueLimits kEventLimits{256 * 1024, 2, 1024 * 1024, std::chrono::seconds(5)};

  // Calls are answered once started is open; until then they wait on their
  // own threads. Made on the main thread: the events emitted there are the
  // window's own, urgent ones.
  PageTransport(const bridge::Bridge& bridge, MainDispatcher& main, StartGate& started)
      : bridge_(bridge), main_(main), started_(started), mainThread_(std::this_thread::get_id()) {}
  PageTransport(const PageTransport&) = delete;
  PageTransport& operator=(const PageTransport&) = delete;

  // Registers the "kelvor" handler whose postMessage answers a Promise of
  // {"result": ...} or {"error": "..."}; main thread, before the page loads.
  // The first call and the first answer are marked on trace when given.
  void attach(WebKitUserContentManager* content, WebKitWebView* view, StartTrace* trace = nullptr);
  // Forgets the view (it is being destroyed); main thread.
  void detach();

  // Queues an event; queued events reach the page together as one call of
  // window.__kelvorEmit([{event, args}, ...]), which may return a promise:
  // the hand-over lasts until it settles. Any thread; a thread other than
  // the main thread may wait here while the page catches up.
  void queueEvent(const std::string& name, const bridge::json& args);
  // Drops queued events and lets waiting emitters go; later events are
  // dropped. Main thread, once the main loop has ended.
  void stopEvents();

  // Waits until every running call has ended or the timeout passes; true when none runs.
  bool waitCalls(std::chrono::milliseconds timeout);

 private:
  static gboolean onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                            gpointer self);
  static void onEvaluated(GObject* view, GAsyncResult* result, gpointer self);
  void startCall(std::string frame, JSCContext* context, WebKitScriptMessageReply* reply);
  void flushEvents();

  const bridge::Bridge& bridge_;
  MainDispatcher& main_;
  StartGate& started_;
  const std::thread::id mainThread_;
  WebKitWebView* view_ = nullptr;  // main thread only
  StartTrace* trace_ = nullptr;    // main thread only

  EventQueue events_{kEventLimits};
  bridge::CallLanes lanes_;
};

}  // namespace kelvor::shell
