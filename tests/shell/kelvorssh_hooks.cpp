// kelvorssh with the test and benchmark hooks: the same command line and
// window, watched and steered through a DesktopProbe that environment
// variables switch on one by one.
//   KELVORSSH_TEST_SCRIPT       a script run in the page before its own scripts
//   KELVORSSH_TEST_REPORT       a file for what that script posts to
//                               window.webkit.messageHandlers.kelvorTest, and
//                               a line "backend <event> <epoch ms>" for each
//                               menu event the back end emits
//   KELVORSSH_TEST_EVENTS       a file for each emitted event's name, one a line
//   KELVORSSH_TEST_START_GATE   the back end starts once this file exists
//   KELVORSSH_TEST_CONSOLE=1    the page's console messages go to standard output
//   KELVORSSH_TEST_GPU=1 or 0   overrides whether the page is drawn on the GPU
#include <glib.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bridge/events.h"
#include "cli/command_line.h"
#include "shell/desktop_probe.h"

namespace {

// The variable's value; empty when it is not set.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

double epochMs() { return static_cast<double>(g_get_real_time()) / 1000.0; }

// Appends lines to a file, one write per line; any thread.
class LineFile {
 public:
  explicit LineFile(const std::string& path) : out_(path, std::ios::app) {}
  void write(const std::string& line) {
    std::lock_guard<std::mutex> lock(mu_);
    out_ << line << '\n' << std::flush;
  }

 private:
  std::mutex mu_;
  std::ofstream out_;
};

class TestHooks : public kelvor::shell::DesktopProbe {
 public:
  TestHooks()
      : script_(env("KELVORSSH_TEST_SCRIPT")),
        startGate_(env("KELVORSSH_TEST_START_GATE")),
        gpu_(env("KELVORSSH_TEST_GPU")),
        eventLogPath_(env("KELVORSSH_TEST_EVENTS")),
        reportPath_(env("KELVORSSH_TEST_REPORT")),
        console_(env("KELVORSSH_TEST_CONSOLE") == "1") {}

  bool useGpu(bool found) override { return gpu_.empty() ? found : gpu_ == "1"; }

  void prepareView(WebKitUserContentManager* content, WebKitSettings* settings) override {
    addScript(content);
    addReport(content);
    if (console_) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  }

  // Lets tests see that page calls wait for start-up.
  void beforeStartup() override {
    if (startGate_.empty()) return;
    while (!g_file_test(startGate_.c_str(), G_FILE_TEST_EXISTS))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  // Before the view is made: the report file is open for prepareView.
  void attach(kelvor::bridge::EventBus& events) override {
    if (!eventLogPath_.empty()) eventLog_ = std::make_unique<LineFile>(eventLogPath_);
    if (!reportPath_.empty()) report_ = std::make_unique<LineFile>(reportPath_);
    if (eventLog_) {
      subs_.push_back(events.subscribe([log = eventLog_.get()](const std::string& name, const auto&) {
        log->write(name);
      }));
    }
    if (report_) {
      subs_.push_back(events.subscribe([report = report_.get()](const std::string& name, const auto&) {
        if (name.rfind("menu:", 0) == 0) report->write("backend " + name + " " + std::to_string(epochMs()));
      }));
    }
  }

  void detach(kelvor::bridge::EventBus& events) override {
    for (int id : subs_) events.unsubscribe(id);
    subs_.clear();
  }

 private:
  void addScript(WebKitUserContentManager* content) {
    gchar* source = nullptr;
    if (script_.empty() || !g_file_get_contents(script_.c_str(), &source, nullptr, nullptr)) return;
    WebKitUserScript* script = webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    g_free(source);
  }

  void addReport(WebKitUserContentManager* content) {
    if (!report_) return;
    g_signal_connect(content, "script-message-with-reply-received::kelvorTest",
                     G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer file) -> gboolean {
                       char* text = jsc_value_to_string(value);
                       static_cast<LineFile*>(file)->write(text ? text : "");
                       g_free(text);
                       JSCValue* none = jsc_value_new_null(jsc_value_get_context(value));
                       webkit_script_message_reply_return_value(reply, none);
                       g_object_unref(none);
                       return TRUE;
                     }),
                     report_.get());
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "kelvorTest", nullptr);
  }

  const std::string script_, startGate_, gpu_, eventLogPath_, reportPath_;
  const bool console_;
  std::unique_ptr<LineFile> eventLog_, report_;
  std::vector<int> subs_;
};

}  // namespace

int main(int argc, char** argv) {
  TestHooks hooks;
  return kelvor::cli::runCommandLine(argc, argv, &hooks);
}
