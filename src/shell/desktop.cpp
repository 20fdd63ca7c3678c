#include "shell/desktop.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/menu.h"
#include "bridge/assets.h"
#include "build_config.h"
#include "common/log.h"
#include "shell/desktop_probe.h"
#include "shell/gtk_dialogs.h"
#include "shell/link_socket.h"
#include "shell/main_loop.h"
#include "shell/page_transport.h"
#include "shell/start_gate.h"
#include "shell/start_trace.h"

namespace kelvor::shell {

namespace {

constexpr const char* kScheme = "kelvor";
constexpr const char* kPageUri = "kelvor://app/";
constexpr const char* kTitle = "KelvorSSH";
constexpr int kWidth = 1400, kHeight = 900, kMinWidth = 900, kMinHeight = 600;
constexpr GdkRGBA kBackground = {24 / 255.0, 24 / 255.0, 27 / 255.0, 1.0};  // #18181B
constexpr auto kCallsGrace = std::chrono::seconds(4);

bool hasDisplay() {
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(var);
    if (v && *v) return true;
  }
  return false;
}

int noDisplay(const char* why) {
  std::cerr << "KelvorSSH: cannot open a window: " << why
            << ".\nRun \"kelvorssh --serve\" to use KelvorSSH in a web browser instead.\n";
  return 2;
}

// True when the machine has a GPU that GL can render on (a DRM render node).
// Without one (Xvfb, most virtual machines) every GL call runs on the CPU
// through Mesa's llvmpipe: WebKit's accelerated compositing then only costs
// time (about 0.4 s of CPU before the page is ready) and memory (about
// 100 MiB in the web process), and GTK's start-up probe of GL alone loads
// LLVM. The page needs no 3-D; it renders the same either way.
bool hasGpu() {
  GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
  if (!dir) return false;
  bool found = false;
  while (const char* name = g_dir_read_name(dir)) found = found || g_str_has_prefix(name, "renderD");
  g_dir_close(dir);
  return found;
}

bool isWebAddress(const std::string& url) {
  // Lower-cased and interned by GLib: not freed.
  const char* scheme = g_uri_peek_scheme(url.c_str());
  return scheme && (std::string_view(scheme) == "http" || std::string_view(scheme) == "https");
}

// The page tells the shell it is ready: the page sets data-ready="1" on its
// body once its first data is shown. This script watches for that from a
// world of its own (the page's scripts cannot reach its handler) and reports
// it with the page's own timings and marks, as wall-clock milliseconds.
constexpr const char* kShellWorld = "kelvor-shell";
constexpr const char* kReadyHandler = "kelvorShell";
constexpr const char* kReadyScript = R"JS((() => {
  const handler = window.webkit.messageHandlers.kelvorShell;
  const at = () => performance.timeOrigin + performance.now();
  const marks = {};
  let sent = false;
  const check = () => {
    const app = document.getElementById('app');
    if (!marks.mounted && app && app.firstElementChild) marks.mounted = at();
    if (sent || !document.body || document.body.dataset.ready !== '1') return;
    sent = true;
    observer.disconnect();
    marks.ready = at();
    const since = (ms) => (ms > 0 ? performance.timeOrigin + ms : undefined);
    const nav = performance.getEntriesByType('navigation')[0];
    if (nav) {
      marks['page fetched'] = since(nav.responseEnd);
      marks['dom parsed'] = since(nav.domInteractive);
      marks['dom loaded'] = since(nav.domContentLoadedEventStart);
      marks['load event'] = since(nav.loadEventStart);
    }
    for (const r of performance.getEntriesByType('resource')) {
      const name = r.name.split('/').pop();
      if (name) marks[name + ' fetched'] = since(r.responseEnd);
    }
    // The page's own marks (performance.mark): where its script and first view begin and end.
    for (const m of performance.getEntriesByType('mark')) marks[m.name] = since(m.startTime);
    handler.postMessage(JSON.stringify(marks));
  };
  const observer = new MutationObserver(check);
  observer.observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['data-ready'] });
})();)JS";

class Window {
 public:
  // gpu: draw the page with hardware acceleration (see hasGpu).
  Window(app::App& app, bridge::Bridge& bridge, MainDispatcher& main, PageTransport& transport, GtkDialogs& dialogs,
         StartTrace& trace, DesktopProbe& probe, bool gpu)
      : app_(app),
        bridge_(bridge),
        main_(main),
        transport_(transport),
        dialogs_(dialogs),
        trace_(trace),
        probe_(probe),
        gpu_(gpu) {}

  // Starts the page's web process and load first, then builds the window
  // and its menu around the view while they come up, and shows it.
  void create();
  // The window's close button and Quit: the page is asked first (it asks
  // the user when editors hold unsaved changes), then quitNow(). Main thread.
  void requestQuit();
  // Asks the main loop to end; the caller of gtk_main cleans up. Main thread.
  void quitNow();
  // Brings the window to the front (a link was handed to it). Main thread.
  void present() {
    if (window_) gtk_window_present(GTK_WINDOW(window_));
  }
  // Destroys the window and everything in it. Main thread, after gtk_main.
  void destroy();
  // Binds the window operations the page uses.
  void bindMethods();

 private:
  struct ItemAction {
    Window* window;
    app::MenuItem item;
  };

  void createView();
  GtkWidget* buildMenuBar(GtkAccelGroup* accel);
  void runMenuItem(const app::MenuItem& item);
  void showAbout();
  Status openExternal(const std::string& url);
  void onCrashed(WebKitWebProcessTerminationReason reason);
  void onPageReady(const std::string& marks);
  void reload();

  static void onSchemeRequest(WebKitURISchemeRequest* request, gpointer self);
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self);
  static gboolean onButtonPress(GtkWidget*, GdkEventButton* event, gpointer self);

  app::App& app_;
  bridge::Bridge& bridge_;
  MainDispatcher& main_;
  PageTransport& transport_;
  GtkDialogs& dialogs_;
  StartTrace& trace_;
  DesktopProbe& probe_;
  const bool gpu_;

  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWidget* crashBar_ = nullptr;
  GtkWidget* reloadButton_ = nullptr;
  GdkEvent* lastPress_ = nullptr;  // the last button press on the page, for window drags
  bool quitting_ = false;
  bool askingQuit_ = false;  // the page's answer to requestQuit is awaited
  bool pageGone_ = false;    // the web process ended: nothing can answer
  static void onQuitAnswer(GObject* view, GAsyncResult* result, gpointer self);
  bool readyLogged_ = false;  // the start-up's timings go to the log once
  std::vector<std::unique_ptr<ItemAction>> actions_;
};

void Window::createView() {
  // Every byte the page needs comes from this program: nothing to keep on
  // disk between runs (no cache, no cookies, no web storage) and only one
  // document to keep in memory.
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  trace_.mark("context");
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(context, kScheme, &Window::onSchemeRequest, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  g_signal_connect(context, "initialize-web-extensions", G_CALLBACK(+[](WebKitWebContext*, gpointer self) {
                     static_cast<Window*>(self)->trace_.mark("web process");
                   }),
                   this);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-with-reply-received::kelvorShell",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer self) -> gboolean {
                     char* text = jsc_value_to_string(value);
                     static_cast<Window*>(self)->onPageReady(text ? text : "");
                     g_free(text);
                     JSCValue* none = jsc_value_new_null(jsc_value_get_context(value));
                     webkit_script_message_reply_return_value(reply, none);
                     g_object_unref(none);
                     return TRUE;
                   }),
                   this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kReadyHandler, kShellWorld);
  WebKitUserScript* ready = webkit_user_script_new_for_world(kReadyScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kShellWorld,
                                                             nullptr, nullptr);
  webkit_user_content_manager_add_script(content, ready);
  webkit_user_script_unref(ready);

  WebKitSettings* settings = webkit_settings_new();
  if (!gpu_) webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  probe_.prepareView(content, settings);
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                       "settings", settings, nullptr));
  g_object_unref(settings);
  g_object_unref(context);
  trace_.mark("view");
  webkit_web_view_set_background_color(view_, &kBackground);
  transport_.attach(content, view_, &trace_);
  g_object_unref(content);

  g_signal_connect(view_, "load-changed", G_CALLBACK(&Window::onLoadChanged), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(&Window::onDecidePolicy), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(&Window::onButtonPress), this);
  // The page has its own menus. WebKit's would offer Back and Reload (which
  // drops every tab while the back end keeps their sessions) and, over a
  // terminal, editing entries that do not act on its selection.
  g_signal_connect(view_, "context-menu",
                   G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) -> gboolean {
                     logLine("shell", "context menu left to the page");
                     return TRUE;
                   }),
                   nullptr);
  g_signal_connect(view_, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
                     static_cast<Window*>(self)->onCrashed(reason);
                   }),
                   this);
  // The web process starts now and loads the page while the window is built.
  webkit_web_view_load_uri(view_, kPageUri);
  trace_.mark("load");
}

void Window::create() {
  createView();
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), kTitle);
  gtk_window_set_default_size(GTK_WINDOW(window_), kWidth, kHeight);
  GdkGeometry geom{};
  geom.min_width = kMinWidth;
  geom.min_height = kMinHeight;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &geom, GDK_HINT_MIN_SIZE);

  // The window and the view are painted dark before the page arrives: no white flash.
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, "window.kelvor-main { background-color: #18181B; }", -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
  gtk_style_context_add_class(gtk_widget_get_style_context(window_), "kelvor-main");

  g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                     static_cast<Window*>(self)->requestQuit();
                     return TRUE;
                   }),
                   this);
  g_signal_connect(window_, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                     static_cast<Window*>(self)->trace_.mark("window shown");
                     return FALSE;
                   }),
                   this);

  GtkAccelGroup* accel = gtk_accel_group_new();
  gtk_window_add_accel_group(GTK_WINDOW(window_), accel);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(window_), box);
  gtk_box_pack_start(GTK_BOX(box), buildMenuBar(accel), FALSE, FALSE, 0);
  g_object_unref(accel);

  crashBar_ = gtk_info_bar_new();
  gtk_info_bar_set_message_type(GTK_INFO_BAR(crashBar_), GTK_MESSAGE_ERROR);
  GtkWidget* label = gtk_label_new(
      "The page stopped unexpectedly. Your connections are still open; reload the page to go on.");
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_widget_show(label);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(crashBar_))), label);
  reloadButton_ = gtk_info_bar_add_button(GTK_INFO_BAR(crashBar_), "Reload", GTK_RESPONSE_OK);
  g_signal_connect(crashBar_, "response", G_CALLBACK(+[](GtkInfoBar*, int, gpointer self) {
                     static_cast<Window*>(self)->reload();
                   }),
                   this);
  gtk_widget_set_no_show_all(crashBar_, TRUE);
  gtk_box_pack_start(GTK_BOX(box), crashBar_, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(view_), TRUE, TRUE, 0);

  dialogs_.setParent(GTK_WINDOW(window_));
  gtk_widget_show_all(window_);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

GtkWidget* Window::buildMenuBar(GtkAccelGroup* accel) {
  GtkWidget* bar = gtk_menu_bar_new();
  for (const auto& entry : app::buildMenu()) {
    GtkWidget* top = gtk_menu_item_new_with_label(entry.label.c_str());
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(menu), accel);
    for (const auto& item : entry.items) {
      if (item.action == app::MenuAction::Separator) {
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
        continue;
      }
      GtkWidget* mi = gtk_menu_item_new_with_label(item.label.c_str());
      std::string key = app::acceleratorKey(item.accelerator);
      if (key.size() == 1) {
        guint keyval = gdk_unicode_to_keyval(static_cast<guint32>(key[0]));
        auto mods = static_cast<GdkModifierType>(GDK_CONTROL_MASK |
                                                 (app::acceleratorHasShift(item.accelerator) ? GDK_SHIFT_MASK : 0));
        gtk_widget_add_accelerator(mi, "activate", accel, keyval, mods, GTK_ACCEL_VISIBLE);
      }
      actions_.push_back(std::make_unique<ItemAction>(ItemAction{this, item}));
      g_signal_connect(mi, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                         auto* a = static_cast<ItemAction*>(data);
                         a->window->runMenuItem(a->item);
                       }),
                       actions_.back().get());
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), mi);
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
  }
  return bar;
}

void Window::runMenuItem(const app::MenuItem& item) {
  switch (item.action) {
    case app::MenuAction::Emit:
      app_.events().emit(item.event);
      break;
    case app::MenuAction::About:
      showAbout();
      break;
    case app::MenuAction::Quit:
      requestQuit();
      break;
    case app::MenuAction::ReportIssue:
      if (auto st = openExternal(build::kIssueTrackerUrl); !st) logLine("shell", st.error());
      break;
    case app::MenuAction::EditCommand:
      webkit_web_view_execute_editing_command(view_, item.editCommand.c_str());
      break;
    case app::MenuAction::Separator:
      break;
  }
}

void Window::showAbout() {
  // Modal: one About at a time.
  GtkWidget* dlg = gtk_message_dialog_new(GTK_WINDOW(window_),
                                          static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                          GTK_MESSAGE_INFO,
                                          GTK_BUTTONS_OK, "%s", "A fast, modern SSH client.");
  gtk_window_set_title(GTK_WINDOW(dlg), kTitle);
  g_signal_connect(dlg, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(dlg);
}

Status Window::openExternal(const std::string& url) {
  GError* err = nullptr;
  if (gtk_show_uri_on_window(GTK_WINDOW(window_), url.c_str(), GDK_CURRENT_TIME, &err)) return {};
  Error e = wrapError("open " + url, err ? err->message : "failed");
  if (err) g_error_free(err);
  return e;
}

void Window::requestQuit() {
  if (quitting_ || askingQuit_) return;
  if (pageGone_ || !view_) {
    quitNow();
    return;
  }
  askingQuit_ = true;
  // true unless the user keeps unsaved work; a page without the hook (still
  // loading) lets the window close.
  static const char kAsk[] = "const ask = window.__kelvorCanQuit; return ask ? await ask() : true;";
  webkit_web_view_call_async_javascript_function(view_, kAsk, -1, nullptr, nullptr, nullptr, nullptr,
                                                 &Window::onQuitAnswer, this);
}

void Window::onQuitAnswer(GObject* view, GAsyncResult* result, gpointer self) {
  auto* w = static_cast<Window*>(self);
  GError* err = nullptr;
  JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &err);
  // A page that cannot answer (gone, reloading) does not keep the window open.
  bool quit = true;
  if (v) {
    if (jsc_value_is_boolean(v)) quit = jsc_value_to_boolean(v);
    g_object_unref(v);
  }
  if (err) g_error_free(err);
  w->askingQuit_ = false;
  if (quit) w->quitNow();
}

void Window::quitNow() {
  if (quitting_) return;
  quitting_ = true;
  gtk_widget_hide(window_);
  gtk_main_quit();
}

void Window::destroy() {
  transport_.detach();
  if (lastPress_) gdk_event_free(lastPress_);
  lastPress_ = nullptr;
  if (window_) gtk_widget_destroy(window_);
  window_ = nullptr;
  view_ = nullptr;
}

void Window::onCrashed(WebKitWebProcessTerminationReason reason) {
  const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED              ? "crashed"
                    : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "ran out of memory"
                                                                         : "was ended";
  logLine("shell", std::string("the page's web process ") + why + "; offering a reload");
  pageGone_ = true;
  gtk_widget_show(crashBar_);
  gtk_widget_grab_focus(reloadButton_);
}

void Window::reload() {
  // The new page cannot reach the old one's terminals: they end with it. The
  // connections stay, and the page finds them connected when it starts.
  app_.closeAllTerminals();
  pageGone_ = false;
  gtk_widget_hide(crashBar_);
  webkit_web_view_load_uri(view_, kPageUri);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void Window::onSchemeRequest(WebKitURISchemeRequest* request, gpointer self) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  static_cast<Window*>(self)->trace_.mark(std::string("asked ") + (path && *path ? path : "/"));
  const bridge::Asset* asset = bridge::findAsset(path && *path ? path : "/");
  if (!asset) {
    GError* err = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", path ? path : "");
    webkit_uri_scheme_request_finish_error(request, err);
    g_error_free(err);
    return;
  }
  // The embedded bytes live as long as the program: no copy.
  GInputStream* stream = g_memory_input_stream_new_from_data(asset->data.data(),
                                                             static_cast<gssize>(asset->data.size()), nullptr);
  std::string mime(asset->contentType.substr(0, asset->contentType.find(';')));
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(asset->data.size()), mime.c_str());
  g_object_unref(stream);
}

void Window::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<Window*>(self)->trace_.mark("committed");
  if (event != WEBKIT_LOAD_FINISHED) return;
  static_cast<Window*>(self)->trace_.mark("loaded");
  logLine("shell", "page loaded");
}

void Window::onPageReady(const std::string& marks) {
  if (readyLogged_) {
    logLine("shell", "page ready");
    return;
  }
  readyLogged_ = true;
  double now = msSinceProcessStart();
  // The page's marks are wall-clock times; "ready" is the page's own.
  auto page = bridge::json::parse(marks, nullptr, false);
  if (page.is_object()) {
    for (auto& [name, at] : page.items())
      if (at.is_number()) trace_.markAt(name, epochMsToProcessMs(at.get<double>()));
  }
  trace_.markAt("ready", now);
  logLine("shell", "page ready " + std::to_string(std::lround(now)) + " ms after start (" + trace_.summary() + ")");
}

gboolean Window::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                gpointer self) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string target = uri ? uri : "";
  const char* scheme = g_uri_peek_scheme(target.c_str());
  std::string s = scheme ? scheme : "";
  bool internal = s == kScheme || s == "about" || s == "blob" || s == "data";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && internal) return FALSE;
  // Web links the page opens go to the system browser; nothing else leaves the page.
  if (isWebAddress(target)) {
    if (auto st = static_cast<Window*>(self)->openExternal(target); !st) logLine("shell", st.error());
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean Window::onButtonPress(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* w = static_cast<Window*>(self);
  if (w->lastPress_) gdk_event_free(w->lastPress_);
  w->lastPress_ = gdk_event_copy(reinterpret_cast<GdkEvent*>(event));
  return FALSE;
}

void Window::bindMethods() {
  bridge_.bind("WindowIsFullscreen", [this](const bridge::Args&) -> Result<bridge::json> {
    auto r = main_.call<bool>([this] {
      GdkWindow* gw = window_ ? gtk_widget_get_window(window_) : nullptr;
      return gw && (gdk_window_get_state(gw) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    });
    if (!r) return std::move(r).takeError();
    return bridge::json(r.value());
  });
  bridge_.bind("WindowToggleMaximise", [this](const bridge::Args&) -> Result<bridge::json> {
    auto r = main_.call<bool>([this] {
      if (!window_) return false;
      if (gtk_window_is_maximized(GTK_WINDOW(window_))) gtk_window_unmaximize(GTK_WINDOW(window_));
      else gtk_window_maximize(GTK_WINDOW(window_));
      return true;
    });
    if (!r) return std::move(r).takeError();
    return bridge::json(nullptr);
  });
  bridge_.bind("WindowStartDrag", [this](const bridge::Args&) -> Result<bridge::json> {
    auto r = main_.call<bool>([this] {
      if (!window_ || !lastPress_) return false;
      const GdkEventButton& b = lastPress_->button;
      gtk_window_begin_move_drag(GTK_WINDOW(window_), static_cast<int>(b.button), static_cast<int>(b.x_root),
                                 static_cast<int>(b.y_root), b.time);
      return true;
    });
    if (!r) return std::move(r).takeError();
    return bridge::json(nullptr);
  });
  bridge_.bind("BrowserOpenURL", [this](const bridge::Args& a) -> Result<bridge::json> {
    auto url = a.string(0);
    if (!url) return std::move(url).takeError();
    if (!isWebAddress(url.value())) return Error{"BrowserOpenURL: only http and https addresses can be opened"};
    auto r = main_.call<std::string>([this, u = url.value()] {
      if (!window_) return std::string("the window is closed");
      auto st = openExternal(u);
      return st ? std::string() : st.error();
    });
    if (!r) return std::move(r).takeError();
    if (!r.value().empty()) return Error{r.value()};
    return bridge::json(nullptr);
  });
}

gboolean onStopSignal(gpointer window) {
  // A signal to stop is not a question.
  static_cast<Window*>(window)->quitNow();
  return G_SOURCE_CONTINUE;
}

}  // namespace

int runDesktop(const DesktopOptions& options) {
  StartTrace trace;
  trace.mark("main");
  if (!hasDisplay()) return noDisplay("no graphical display (DISPLAY and WAYLAND_DISPLAY are not set)");
  g_set_prgname("kelvorssh");
  g_set_application_name(kTitle);
  DesktopProbe noProbe;
  DesktopProbe& probe = options.probe ? *options.probe : noProbe;
  bool gpu = probe.useGpu(hasGpu());
  // Without a GPU the window needs no GL (see hasGpu). GDK reads GDK_GL in
  // gtk_init only; it is removed again so that the shells of local
  // terminals do not inherit it. A GDK_GL the user set stays as it is.
  bool noGl = !gpu && !g_getenv("GDK_GL");
  if (noGl) g_setenv("GDK_GL", "disable", TRUE);
  bool opened = gtk_init_check(nullptr, nullptr);
  if (noGl) g_unsetenv("GDK_GL");
  if (!opened) return noDisplay("the graphical display could not be opened");
  trace.mark("gtk");
  // Without a GPU, WebKit's DMA-BUF renderer only adds to the start: with it
  // the page's process starts later and asks for the page about 80 ms later,
  // and the page is drawn on the CPU either way. WebKit reads
  // the switch while the window's web context and view are made; it is set
  // here, before this program starts threads of its own, and removed once the
  // view is made, for the same reason as GDK_GL. A value the user set stays.
  bool noDmabuf = !gpu && !g_getenv("WEBKIT_DISABLE_DMABUF_RENDERER");
  if (noDmabuf) g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", TRUE);
  std::signal(SIGPIPE, SIG_IGN);

  bridge::EventBus events;
  MainDispatcher main;
  GtkDialogs dialogs(main);
  app::App app(events, dialogs);
  bridge::Bridge bridge;
  StartGate started;
  PageTransport transport(bridge, main, started);
  // Subscribed before start-up: a parked link's "host:imported" comes out of it.
  int sub = events.subscribe([&transport](const std::string& name, const bridge::json& args) {
    transport.queueEvent(name, args);
  });
  probe.attach(events);

  Window window(app, bridge, main, transport, dialogs, trace, probe, gpu);
  // Every method is bound before the page can call: the table is not changed after this.
  window.bindMethods();
  app.bindMethods(bridge);

  // A link given on the command line is parked and processed at the end of start-up.
  if (!options.link.empty()) app.handleOpenURL(options.link);
  LinkListener links([&app, &main, &window](const std::string& link) {
    app.handleOpenURL(link);
    main.post([&window] { window.present(); });  // the user is looking for what the link added
  });
  // The back end starts (store, encryption, local host) while the window and
  // the page's web process come up; the page's calls wait for it.
  std::thread starter([&] {
    probe.beforeStartup();
    Status st = app.startup();
    trace.mark("back end");
    if (st) {
      if (auto path = linkSocketPath(); path) {
        if (auto ls = links.listen(path.value()); !ls) logLine("links", "not taking links: " + ls.error());
      }
    } else {
      main.post([&window] { window.quitNow(); });
    }
    started.open(st);
  });

  window.create();
  // Last in the environment, it goes without moving any other variable that
  // the back end's start-up may be reading meanwhile.
  if (noDmabuf) g_unsetenv("WEBKIT_DISABLE_DMABUF_RENDERER");
  guint sigTerm = g_unix_signal_add(SIGTERM, &onStopSignal, &window);
  guint sigInt = g_unix_signal_add(SIGINT, &onStopSignal, &window);

  gtk_main();

  g_source_remove(sigTerm);
  g_source_remove(sigInt);
  // No page takes events any more: threads waiting to emit must not wait for it.
  transport.stopEvents();
  starter.join();
  Status st = started.wait();
  links.stop();
  main.close();
  events.unsubscribe(sub);
  probe.detach(events);
  window.destroy();
  if (!st) {
    // Nothing was started: the store is closed or was never opened.
    std::cerr << st.error() << std::endl;
    transport.waitCalls(kCallsGrace);
    return 1;
  }
  app.shutdown();
  logLine("shell", "back end stopped");
  if (!transport.waitCalls(kCallsGrace)) {
    // Calls still running must not meet the objects of this frame going away.
    logLine("shell", "calls still running at exit");
    std::fflush(nullptr);
    std::_Exit(0);
  }
  return 0;
}

}  // namespace kelvor::shell
