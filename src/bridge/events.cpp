/*
 * Keeps listeners under rising ids and calls them in that order on the emitting thread.
 */
#include "bridge/events.h"

namespace kelvor::bridge {

int EventBus::subscribe(Listener l) {
  std::unique_lock lock(mu_);
  int id = next_++;
  listeners_[id] = std::move(l);
  return id;
}

void EventBus::unsubscribe(int id) {
  std::unique_lock lock(mu_);
  listeners_.erase(id);
}

void EventBus::emit(const std::string& name, const json& args) {
  // Shared, so emitters run side by side while unsubscribe waits for them.
  std::shared_lock lock(mu_);
  for (auto& [id, l] : listeners_) l(name, args);
}

}  // namespace kelvor::bridge
