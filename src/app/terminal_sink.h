// Turns a terminal's output into "terminal:data:<id>" events: valid UTF-8 per
// stream, characters split between chunks joined, and output that arrives
// before the terminal has its id held back until it does.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "bridge/events.h"
#include "terminal/utf8_stream.h"

namespace kelvor::app {

class TerminalSink {
 public:
  explicit TerminalSink(bridge::EventBus& events) : events_(events) {}

  // Thread-safe; chunks of one stream arrive in order.
  void output(std::string_view bytes, bool isStderr = false);
  // Names the terminal and sends what was held back. Called once.
  void setId(const std::string& id);

 private:
  void emitLocked(const std::string& text);  // mu_ held
  bridge::EventBus& events_;
  std::mutex mu_;
  std::string event_;  // empty until setId
  std::string held_;
  terminal::Utf8Stream out_, err_;
};

}  // namespace kelvor::app
