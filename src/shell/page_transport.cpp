#include "shell/page_transport.h"

#include <memory>
#include <thread>

#include "common/log.h"

namespace kelvor::shell {

namespace {

constexpr const char* kHandlerName = "kelvor";

std::string dumpJson(const bridge::json& j) { return j.dump(-1, ' ', false, bridge::json::error_handler_t::replace); }

}  // namespace

void PageTransport::attach(WebKitUserContentManager* content, WebKitWebView* view, StartTrace* trace) {
  view_ = view;
  trace_ = trace;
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
  auto* t = static_cast<PageTransport*>(self);
  if (t->trace_) t->trace_->mark("first call");
  t->startCall(std::move(frame), context, reply);
  return TRUE;
}

void PageTransport::startCall(std::string frame, JSCContext* context, WebKitScriptMessageReply* reply) {
  // Calls overlap, a slow one (a connect, a forward) holding up nothing but
  // its lane; a terminal's input keeps its order.
  auto refused = std::make_shared<std::string>();
  auto req = std::make_shared<const nlohmann::json>(bridge::parseRequest(frame, refused.get()));
  lanes_.run(*req, [this, req, refused, context, reply] {
    // No call runs before the back end has started.
    Status started = started_.wait();
    bridge::json answer = started ? bridge::handleRequest(bridge_, *req, *refused) : bridge::json{{"error", started.error()}};
    answer.erase("id");
    std::string text = dumpJson(answer);
    // When the window is gone the reply is left unanswered: the page went with it.
    main_.post([this, context, reply, text = std::move(text)] {
      if (trace_) trace_->mark("first answer");
      JSCValue* v = jsc_value_new_from_json(context, text.c_str());
      webkit_script_message_reply_return_value(reply, v);
      g_object_unref(v);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  });
}

bool PageTransport::waitCalls(std::chrono::milliseconds timeout) {
  return lanes_.waitIdle(timeout);
}

void PageTransport::queueEvent(const std::string& name, const bridge::json& args) {
  // Made into text here, on the emitting thread: the main loop only hands text over.
  std::string text = "{\"event\":" + dumpJson(name) + ",\"args\":" + dumpJson(args) + "}";
  bool urgent = std::this_thread::get_id() == mainThread_;
  bool schedule = events_.push(std::move(text), urgent);
  // The window's own events go to the page now, not through the idle
  // dispatch: while output floods the page, the main loop is busy drawing it
  // and an idle dispatch can wait long. Before the view is attached they wait
  // for it like any other event.
  if (urgent && view_) flushEvents();
  else if (schedule) main_.post([this] { flushEvents(); });
}

void PageTransport::stopEvents() { events_.stop(); }

void PageTransport::flushEvents() {
  while (auto batch = events_.take()) {
    if (!view_) {
      // No page (the window is gone): these events are lost.
      events_.finished();
      continue;
    }
    // The hand-over ends when the page's function returns, or when the
    // promise it returns settles: a page can so hold the next batches back
    // until it has drawn this one.
    std::string body;
    body.reserve(batch->size() + 64);
    body += "const emit=window.__kelvorEmit;if(emit)await emit([";
    body += *batch;
    body += "]);";
    batch.reset();
    webkit_web_view_call_async_javascript_function(view_, body.c_str(), static_cast<gssize>(body.size()), nullptr,
                                                   nullptr, nullptr, nullptr, &PageTransport::onEvaluated, this);
  }
}

void PageTransport::onEvaluated(GObject* view, GAsyncResult* result, gpointer self) {
  auto* t = static_cast<PageTransport*>(self);
  GError* err = nullptr;
  JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &err);
  if (v) g_object_unref(v);
  if (err) g_error_free(err);  // no page (reloading, crashed): these events are lost
  if (t->events_.finished()) t->main_.post([t] { t->flushEvents(); });
}

}  // namespace kelvor::shell
