// The events waiting to be handed to the page, kept small enough that the
// window stays responsive while a terminal floods it with output.
//
// Events are handed over in batches of bounded size, a few batches at a time
// (enough to keep the page busy between two hand-overs); a thread that emits
// while too much waits, waits for the page to catch up (the terminal it reads
// then stops reading, and so does the program writing to it). The window's
// own events (the menu's, emitted on the main thread) are urgent: they never
// wait, go ahead of everything not yet handed over and are handed over at
// once, without waiting for batches in flight. The order of each thread's
// own events is kept. No GTK here: PageTransport does the handing over.
//
// A page that takes nothing in for limits.stallLimit while an emitter waits
// for it (its script hangs, or its hand-overs never end) has lost its place:
// what waits for it is dropped, and so are the other threads' events until
// it ends a hand-over again. Emitters, and the calls and terminals behind
// them, then go on instead of waiting for it for good.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace kelvor::shell {

struct EventQueueLimits {
  size_t batchBytes;   // one hand-over (a single larger event goes alone)
  int inFlight;        // hand-overs of the other threads' events the page has not finished
  size_t queuedBytes;  // the other threads' events waiting, above which their emitters wait
  std::chrono::milliseconds stallLimit{5000};  // how long a page may take nothing in while emitters wait
};

class EventQueue {
 public:
  explicit EventQueue(EventQueueLimits limits) : limits_(limits) {}
  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;

  // Adds one event's JSON text. A non-urgent event waits while
  // limits.queuedBytes or more wait, until take() makes room, stop(), or the
  // page has lost its place (see above). True when the caller must schedule
  // a hand-over (take() has something and none is scheduled); false also
  // when the event is dropped (stopped, or the page lost its place).
  bool push(std::string text, bool urgent);
  // The next hand-over, comma-separated events: every urgent event, then the
  // oldest batch of the others unless limits.inFlight batches are in flight.
  // Nothing when there is nothing to hand over now. Call until nothing comes.
  std::optional<std::string> take();
  // A hand-over ended (the page took it, or it was lost); true when the
  // caller must schedule the next one.
  bool finished();
  // Drops what waits and lets waiting emitters go; later events are dropped.
  void stop();

  // Bytes of the other threads' events waiting to be taken.
  size_t queuedBytes();
  // True from the moment the page lost its place until it ends a hand-over.
  bool lost();

 private:
  static void append(std::string& batch, const std::string& text);  // comma-separated
  bool ready(const std::unique_lock<std::mutex>&) const;              // take() would give something
  const EventQueueLimits limits_;
  std::mutex mu_;  // guards everything below
  std::condition_variable room_;
  std::string urgent_;
  std::deque<std::string> batches_;  // the other threads' events, oldest first
  size_t queued_ = 0;                // bytes in batches_
  bool scheduled_ = false;           // a hand-over is scheduled and not yet taken
  std::deque<bool> running_;         // each hand-over taken and not finished, oldest first: did it carry a batch
  int runningBatches_ = 0;           // how many of them did
  bool stopped_ = false;
  // The last time the page took something in (a batch handed over or a
  // hand-over ended); whether it lost its place, and what it lost since.
  std::chrono::steady_clock::time_point lastTaken_ = std::chrono::steady_clock::now();
  bool lost_ = false;
  size_t lostBytes_ = 0;
};

}  // namespace kelvor::shell
