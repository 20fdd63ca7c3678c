// Named events from the back end to every listening page. Emission is safe
// from any thread; each listener sees every event, in emission order per thread.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <shared_mutex>
#include <string>

namespace kelvor::bridge {

class EventBus {
 public:
  using json = nlohmann::ordered_json;
  // Called on the emitting thread; must not block for long (queue and return).
  using Listener = std::function<void(const std::string& name, const json& args)>;

  int subscribe(Listener l);
  void unsubscribe(int id);
  // args is the event's argument list (an array).
  void emit(const std::string& name, const json& args = json::array());

 private:
  std::shared_mutex mu_;
  std::map<int, Listener> listeners_;
  int next_ = 1;
};

}  // namespace kelvor::bridge
