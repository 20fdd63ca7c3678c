// The desktop side of the bridge: the page's postMessage calls and the events
// handed to it, both through WebKit's script message channel "kelvor".
#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "bridge/bridge.h"
#include "shell/main_loop.h"

namespace kelvor::shell {

class PageTransport {
 public:
  PageTransport(const bridge::Bridge& bridge, MainDispatcher& main) : bridge_(bridge), main_(main) {}
  PageTransport(const PageTransport&) = delete;
  PageTransport& operator=(const PageTransport&) = delete;

  // Registers the "kelvor" handler whose postMessage answers a Promise of
  // {"result": ...} or {"error": "..."}; main thread, before the page loads.
  void attach(WebKitUserContentManager* content, WebKitWebView* view);
  // Forgets the view (it is being destroyed); main thread.
  void detach();

  // Queues an event; queued events reach the page together as one call of
  // window.__kelvorEmit([{event, args}, ...]). Any thread.
  void queueEvent(const std::string& name, const bridge::json& args);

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
  WebKitWebView* view_ = nullptr;  // main thread only

  std::mutex eventsMu_;  // guards pending_, flushPosted_, inFlight_
  bridge::json pending_ = bridge::json::array();
  bool flushPosted_ = false;
  bool inFlight_ = false;  // a batch is being evaluated by the page

  std::mutex callsMu_;  // guards callsRunning_
  std::condition_variable callsCv_;
  int callsRunning_ = 0;
};

}  // namespace kelvor::shell
