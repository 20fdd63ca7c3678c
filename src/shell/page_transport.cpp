#include "shell/page_transport.h"

#include <thread>

#include "common/log.h"

namespace kelvor::shell {

namespace {

constexpr const char* kHandlerName = "kelvor";

std::string dumpJson(const bridge::json& j) { return j.dump(-1, ' ', false, bridge::json::error_handler_t::replace); }

}  // namespace

void PageTransport::attach(WebKitUserContentManager* content, WebKitWebView* view) {
  view_ = view;
  g_signal_connect(content, "script-message-with-reply-received::kelvor", G_CALLBACK(&PageTransport::onMessage),
                   this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandlerName, nullptr);
}

void PageTransport::detach() { view_ = nullptr; }

gboolean PageTransport::onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer self) {
  std::string frame;
  char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0);
  if (text) {
    frame = text;
    g_free(text);
  }
  JSCContext* context = jsc_value_get_context(value);
  g_object_ref(context);
  webkit_script_message_reply_ref(reply);
  static_cast<PageTransport*>(self)->startCall(std::move(frame), context, reply);
  return TRUE;
}

void PageTransport::startCall(std::string frame, JSCContext* context, WebKitScriptMessageReply* reply) {
  {
    std::lock_guard<std::mutex> lock(callsMu_);
    callsRunning_++;
  }
  // Calls overlap: a slow one (a connect, a forward) must not hold up the rest.
  std::thread([this, frame = std::move(frame), context, reply] {
    bridge::json answer = bridge::handleFrame(bridge_, frame);
    answer.erase("id");
    std::string text = dumpJson(answer);
    // When the window is gone the reply is left unanswered: the page went with it.
    main_.post([context, reply, text = std::move(text)] {
      JSCValue* v = jsc_value_new_from_json(context, text.c_str());
      webkit_script_message_reply_return_value(reply, v);
      g_object_unref(v);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
    std::lock_guard<std::mutex> lock(callsMu_);
    if (--callsRunning_ == 0) callsCv_.notify_all();
  }).detach();
}

bool PageTransport::waitCalls(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(callsMu_);
  return callsCv_.wait_for(lock, timeout, [this] { return callsRunning_ == 0; });
}

void PageTransport::queueEvent(const std::string& name, const bridge::json& args) {
  bool post = false;
  {
    std::lock_guard<std::mutex> lock(eventsMu_);
    pending_.push_back(bridge::json{{"event", name}, {"args", args}});
    if (!flushPosted_ && !inFlight_) post = flushPosted_ = true;
  }
  if (post) main_.post([this] { flushEvents(); });
}

void PageTransport::flushEvents() {
  bridge::json batch;
  {
    std::lock_guard<std::mutex> lock(eventsMu_);
    flushPosted_ = false;
    if (inFlight_ || pending_.empty()) return;
    batch = std::exchange(pending_, bridge::json::array());
    inFlight_ = view_ != nullptr;
  }
  if (!view_) return;
  // The next batch waits until the page has taken this one, so a flood of
  // terminal output collects into few large calls instead of many small ones.
  std::string script = "window.__kelvorEmit&&window.__kelvorEmit(" + dumpJson(batch) + ");undefined";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, &PageTransport::onEvaluated, this);
}

void PageTransport::onEvaluated(GObject* view, GAsyncResult* result, gpointer self) {
  auto* t = static_cast<PageTransport*>(self);
  GError* err = nullptr;
  JSCValue* v = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &err);
  if (v) g_object_unref(v);
  if (err) g_error_free(err);  // no page (reloading, crashed): these events are lost
  bool post = false;
  {
    std::lock_guard<std::mutex> lock(t->eventsMu_);
    t->inFlight_ = false;
    if (!t->pending_.empty() && !t->flushPosted_) post = t->flushPosted_ = true;
  }
  if (post) t->main_.post([t] { t->flushEvents(); });
}

}  // namespace kelvor::shell
