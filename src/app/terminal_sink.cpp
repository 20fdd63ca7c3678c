#include "app/terminal_sink.h"

namespace kelvor::app {

void TerminalSink::output(std::string_view bytes, bool isStderr) {
  std::lock_guard<std::mutex> lock(mu_);
  std::string text = (isStderr ? err_ : out_).feed(bytes);
  if (text.empty()) return;
  if (event_.empty()) {
    held_ += text;
    return;
  }
  emitLocked(text);
}

void TerminalSink::setId(const std::string& id) {
  std::lock_guard<std::mutex> lock(mu_);
  event_ = "terminal:data:" + id;
  if (held_.empty()) return;
  std::string text;
  text.swap(held_);
  emitLocked(text);
}

void TerminalSink::emitLocked(const std::string& text) {
  // Emission under the lock keeps each terminal's events in order.
  events_.emit(event_, bridge::EventBus::json::array({text}));
}

}  // namespace kelvor::app
