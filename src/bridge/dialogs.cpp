/*
 * Turns a blocking file dialog call into an event to the page and a wait for its answer. The
 * public calls differ only in the kind, default name and filters they hand to ask, which parks an
 * entry under a fresh id. respond fills that entry and wakes the waiter.
 */
#include "bridge/dialogs.h"

#include "common/ids.h"

namespace kelvor::bridge {

Result<std::string> PageDialogs::openFile(const std::string& title, const std::vector<FileFilter>& filters) {
  return ask("open", title, "", filters);
}

Result<std::string> PageDialogs::chooseFolder(const std::string& title) { return ask("folder", title, "", {}); }

Result<std::string> PageDialogs::saveFile(const std::string& title, const std::string& defaultName,
                                          const std::vector<FileFilter>& filters) {
  return ask("save", title, defaultName, filters);
}

Result<std::string> PageDialogs::ask(const std::string& kind, const std::string& title,
                                     const std::string& defaultName, const std::vector<FileFilter>& filters) {
  const std::string id = newUUID();
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (closed_) return std::string();
    // Entered before the event goes out, so an answer that beats the wait below still finds its
    // request.
    pending_[id] = Pending{};
  }
  EventBus::json fl = EventBus::json::array();
  for (const auto& f : filters) fl.push_back({{"displayName", f.displayName}, {"pattern", f.pattern}});
  EventBus::json req = {{"requestId", id}, {"kind", kind}, {"title", title}, {"defaultName", defaultName},
                        {"filters", fl}};
  events_.emit("dialog:request", EventBus::json::array({req}));

  std::unique_lock<std::mutex> lock(mu_);
  // No answer within the time limit counts as cancelled.
  cv_.wait_for(lock, timeout_, [&] { return pending_[id].done || closed_; });
  // Still empty unless respond filled it, so timeout and shutdown both read as cancelled.
  std::string path = pending_[id].path;
  pending_.erase(id);
  return path;
}

Status PageDialogs::respond(const std::string& requestId, const std::string& path) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = pending_.find(requestId);
  // The first answer stands; another one arriving before ask wakes is refused.
  if (it == pending_.end() || it->second.done) return Error{"no dialog is waiting for request " + requestId};
  it->second.done = true;
  it->second.path = path;
  // Dialogs share cv_, so every waiter wakes and checks its own entry.
  cv_.notify_all();
  return {};
}

void PageDialogs::cancelAll() {
  std::lock_guard<std::mutex> lock(mu_);
  closed_ = true;
  cv_.notify_all();
}

}  // namespace kelvor::bridge
