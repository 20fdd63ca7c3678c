// Remote and local terminals, addressed by terminal id.
#include "app/app.h"
#include "tmux/commands.h"

namespace kelvor::app {
namespace {

// Joins host id and number: host "h1" with 7 gives "h1-term-7". Nothing here takes an id apart
// again; the lookups below compare it whole.
std::string terminalId(const std::string& hostId, int64_t n) { return hostId + "-term-" + std::to_string(n); }

}  // namespace

// Picks the kind of terminal from the host's record. The local case is decided before a session is
// looked for, so a local host needs none. A failed record lookup is reported after the session
// check, so a host with neither record nor session gets the "not connected" error.
Result<std::string> App::openTerminal(const std::string& hostId, int cols, int rows) {
  auto rec = hosts_->get(hostId);
  if (rec && rec.value().authType == host::kAuthLocal) return openLocalTerminal(hostId, cols, rows);
  auto s = findSession(hostId);
  if (!s) return Error{"not connected to host " + hostId};
  if (!rec) return std::move(rec).takeError();
  std::string command;
  if (rec.value().tmuxAutoAttach) {
    const std::string& name = rec.value().tmuxSessionName;
    // The name goes into a command line, so it is checked before attachCommand sees it. An empty
    // name is checked as it is and becomes "main" afterwards.
    if (Status ok = tmux::checkSessionName(name); !ok) return std::move(ok).takeError();
    command = tmux::attachCommand(name.empty() ? "main" : name);
  }
  return openRemoteTerminal(*s, hostId, cols, rows, command);
}

Result<std::string> App::openRemoteTerminal(Session& s, const std::string& hostId, int cols, int rows,
                                            const std::string& command) {
  if (!s.client) return Error{"the local connection has no SSH session"};
  auto sink = std::make_shared<TerminalSink>(events_, pump_);
  auto t = RemoteTerminal::open(*s.client, cols, rows, command, sink);
  if (!t) return std::move(t).takeError();
  // An id is drawn after the open has succeeded, and the sink has it before the terminal can be
  // found in the map.
  std::string id = terminalId(hostId, uniqueID());
  sink->setId(id);
  // One lock covers both the test of closed and the insertion. Released in between, it would let a
  // close sweep the map before this terminal is in it.
  std::lock_guard<std::mutex> lock(s.termMu);
  if (s.closed) {
    // The close has swept the terminals already, or is about to find none
    // it could miss: this one would run on with nobody to close it.
    t.value()->close();
    return Error{"not connected to host " + hostId};
  }
  s.terminals[id] = std::move(t).value();
  return id;
}

// Needs no session: the terminal goes into the App's own map under localTerminalsMu_. The output
// callback holds a share of the sink, which therefore lives as long as the callback does.
Result<std::string> App::openLocalTerminal(const std::string& hostId, int cols, int rows) {
  // The terminal's own reader emits, and waits while a page is behind.
  auto sink = std::make_shared<TerminalSink>(events_);
  auto t = terminal::LocalTerminal::start(cols, rows, [sink](std::string_view bytes) { sink->output(bytes); });
  if (!t) return std::move(t).takeError();
  std::string id = terminalId(hostId, uniqueID());
  sink->setId(id);
  std::lock_guard<std::mutex> lock(localTerminalsMu_);
  localTerminals_[id] = std::move(t).value();
  return id;
}

// Looks through the active sessions one by one, holding one session's lock at a time. The shared
// pointer keeps the terminal alive for the caller even if closeTerminal takes it out of the map
// meanwhile.
std::shared_ptr<RemoteTerminal> App::getTerminal(const std::string& id) {
  for (auto& s : activeSessions()) {
    std::lock_guard<std::mutex> lock(s->termMu);
    auto it = s->terminals.find(id);
    if (it != s->terminals.end()) return it->second;
  }
  return nullptr;
}

Status App::terminalInput(const std::string& id, std::string_view data) {
  std::shared_ptr<terminal::LocalTerminal> local;
  {
    // The lock covers the lookup alone. The copied pointer keeps the terminal alive, so a slow
    // write holds up no other user of the map.
    std::lock_guard<std::mutex> lock(localTerminalsMu_);
    auto it = localTerminals_.find(id);
    if (it != localTerminals_.end()) local = it->second;
  }
  if (local) return local->write(data);
  if (auto t = getTerminal(id)) return t->write(data);
  return Error{"terminal " + id + " not found"};
}

Status App::terminalResize(const std::string& id, int cols, int rows) {
  std::shared_ptr<terminal::LocalTerminal> local;
  {
    std::lock_guard<std::mutex> lock(localTerminalsMu_);
    auto it = localTerminals_.find(id);
    if (it != localTerminals_.end()) local = it->second;
  }
  if (local) return local->resize(cols, rows);
  if (auto t = getTerminal(id)) return t->resize(cols, rows);
  // An unknown id counts as success here, whereas terminalInput reports it as an error.
  return {};
}

void App::closeAllTerminals() {
  std::unordered_map<std::string, std::shared_ptr<terminal::LocalTerminal>> locals;
  {
    std::lock_guard<std::mutex> lock(localTerminalsMu_);
    // The swap empties the shared map at once, so closeTerminal can no longer find these terminals
    // and close them a second time, and the closing itself runs without the lock.
    locals.swap(localTerminals_);
  }
  for (auto& [id, t] : locals) t->close();
  for (auto& s : activeSessions()) {
    std::unordered_map<std::string, std::shared_ptr<RemoteTerminal>> remote;
    {
      std::lock_guard<std::mutex> lock(s->termMu);
      remote.swap(s->terminals);
    }
    for (auto& [id, t] : remote) t->close();
  }
}

void App::closeTerminal(const std::string& id) {
  // Taken out under the locks, closed after them: closing joins the terminal's
  // reader, which may be waiting on a slow page, and no other call may wait with it.
  std::shared_ptr<terminal::LocalTerminal> local;
  {
    std::lock_guard<std::mutex> lock(localTerminalsMu_);
    auto it = localTerminals_.find(id);
    if (it != localTerminals_.end()) {
      // The reference is moved out before the erase; otherwise the erase could drop the last one
      // and destroy the terminal under the lock.
      local = std::move(it->second);
      localTerminals_.erase(it);
    }
  }
  if (local) {
    local->close();
    return;
  }
  for (auto& s : activeSessions()) {
    std::shared_ptr<RemoteTerminal> remote;
    {
      std::lock_guard<std::mutex> lock(s->termMu);
      auto it = s->terminals.find(id);
      if (it != s->terminals.end()) {
        remote = std::move(it->second);
        s->terminals.erase(it);
      }
    }
    if (remote) {
      remote->close();
      return;
    }
  }
}

}  // namespace kelvor::app
