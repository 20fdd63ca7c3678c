// Turns a terminal's output into "terminal:data:<id>" events: valid UTF-8 per
// stream, characters split between chunks joined, and output that arrives
// before the terminal has its id held back until it does.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "bridge/events.h"
#include "terminal/utf8_stream.h"

namespace kelvor::app {

class TerminalSink;

// One thread that emits the output of the terminals given to it. Emitting
// waits while a page is behind; the terminals' sources (a connection's I/O
// thread, which also serves its file transfers and forwards) do not. Sinks
// share it; its owner stops it before letting go of its own handle.
class TerminalPump {
 public:
  TerminalPump();
  ~TerminalPump();
  TerminalPump(const TerminalPump&) = delete;
  TerminalPump& operator=(const TerminalPump&) = delete;

  // The sink has output waiting. Thread-safe.
  void schedule(std::shared_ptr<TerminalSink> sink);
  // Ends the thread once its current emission returns; output waiting then
  // and scheduled later is dropped. Idempotent.
  void stop();

 private:
  void run();
  std::mutex mu_;  // guards ready_ and stopping_
  std::condition_variable wake_;
  std::deque<std::shared_ptr<TerminalSink>> ready_;  // each sink at most once
  bool stopping_ = false;
  std::thread thread_;
};

class TerminalSink : public std::enable_shared_from_this<TerminalSink> {
 public:
  // With a pump, output waiting to be emitted from this many bytes on asks
  // the source to hold (see output), and it may go on below the second.
  static constexpr std::size_t kHoldAt = 1024 * 1024;
  static constexpr std::size_t kReleaseAt = 256 * 1024;

  // Without a pump output is emitted on the caller's thread, which waits
  // while a page is behind: for a source with a thread of its own.
  explicit TerminalSink(bridge::EventBus& events, std::shared_ptr<TerminalPump> pump = nullptr)
      : events_(events), pump_(std::move(pump)) {}

  // Thread-safe; chunks of one stream arrive in order. With a pump: true
  // while kHoldAt bytes or more wait. The source should then hold its output
  // until the room callback is called.
  bool output(std::string_view bytes, bool isStderr = false);
  // Names the terminal and sends what was held back. Called once.
  void setId(const std::string& id);
  // Called on the pump's thread once fewer than kReleaseAt bytes wait after
  // output() returned true. Set before the source starts.
  void setOnRoom(std::function<void()> onRoom);

  // The pump's turn: emits what waits; true when more came meanwhile.
  bool pump();

 private:
  // Each chunk is its own event, as it came (a read's worth at most).
  void emit(const std::string& event, std::deque<std::string> chunks);
  bridge::EventBus& events_;
  const std::shared_ptr<TerminalPump> pump_;
  std::mutex mu_;  // guards everything below; without a pump held while emitting, which keeps the order
  std::string event_;    // empty until setId
  std::deque<std::string> waiting_;  // decoded output not emitted yet, chunk by chunk
  std::size_t waitingBytes_ = 0;
  terminal::Utf8Stream out_, err_;
  bool scheduled_ = false;  // with the pump, or in its hands
  bool holding_ = false;    // output() said hold: the room callback is owed
  std::function<void()> onRoom_;
};

}  // namespace kelvor::app
