// Running port forwards of connected hosts, and the stored definitions.
#include <algorithm>

#include "app/app.h"
#include "app/bind_util.h"
#include "common/log.h"

namespace kelvor::app {

using bridge::json;

// Opens the forward first and registers it afterwards, so fwdMu is not held while the start call
// waits on the network. The returned id is what stopForward, ListActiveForwards and ForwardStats
// use for this forward. Both the page's StartForward call and autoStartForwards come through here.
Result<std::string> App::startForward(const std::string& hostId, const host::ForwardConfig& cfg) {
  logLine("app", "StartForward hostID=" + logValue(hostId) + " direction=" + logValue(cfg.direction) +
                     " localPort=" + std::to_string(cfg.localPort) + " remoteHost=" + logValue(cfg.remoteHost) +
                     " remotePort=" + std::to_string(cfg.remotePort));
  auto s = findSession(hostId);
  if (!s) return Error{"not connected to host " + hostId};
  // connectRouted gives a host of the local auth type a Session without a client, so being
  // registered does not prove there is an SSH connection to dereference below.
  if (!s->client) return Error{"port forwarding needs an SSH connection; the local host has none"};
  const std::string localHost = cfg.localHost.empty() ? "127.0.0.1" : cfg.localHost;
  // Placeholder only: each branch that goes on assigns fwd before it is tested, and an unknown
  // direction returns.
  Result<std::unique_ptr<forward::Forward>> fwd = Error{""};
  auto errText = [](const auto& r) { return r ? std::string("<nil>") : r.error(); };
  if (cfg.direction == "local") {
    logLine("app", "StartForward: calling StartLocalForwardPort");
    fwd = forward::Forward::startLocal(*s->client, localHost, cfg.localPort, cfg.remoteHost, cfg.remotePort);
    logLine("app", "StartForward: StartLocalForwardPort returned err=" + errText(fwd));
  } else if (cfg.direction == "remote") {
    logLine("app", "StartForward: calling StartRemoteForward");
    // The ports swap roles here: the server side listens on remotePort and connections are
    // delivered to localHost:localPort. cfg.remoteHost plays no part in this direction.
    fwd = forward::Forward::startRemote(*s->client, cfg.remotePort, localHost, cfg.localPort);
    logLine("app", "StartForward: StartRemoteForward returned err=" + errText(fwd));
  } else {
    return Error{"unknown forward direction: " + cfg.direction};
  }
  if (!fwd) return std::move(fwd).takeError();
  std::shared_ptr<forward::Forward> running = std::move(fwd).value();
  // For host "h1" and a unique number of 7 the id is "h1-fwd-7".
  const std::string id = hostId + "-fwd-" + std::to_string(uniqueID());
  {
    // A close that began meanwhile would never see this forward: stop it here.
    std::lock_guard<std::mutex> lock(s->fwdMu);
    // closeSession sets closed before it takes fwdMu to stop and clear the map. An entry added
    // before that clearing is stopped by it; after it, closed is already seen here. Resetting
    // running marks the forward as handed over, so a non-null pointer below means it was not
    // registered.
    if (!s->closed) {
      s->forwards[id] = Session::ForwardEntry{running, cfg};
      running.reset();
    }
  }
  if (running) {
    running->stop();
    return Error{"not connected to host " + hostId};
  }
  logLine("app", "StartForward: done fwdID=" + logValue(id));
  return id;
}

// Takes no host id, so it looks through a snapshot of the active sessions. An id that is not
// found, or was already stopped, is no error.
void App::stopForward(const std::string& fwdId) {
  logLine("app", "StopForward fwdID=" + logValue(fwdId));
  for (auto& s : activeSessions()) {
    std::shared_ptr<forward::Forward> fwd;
    {
      // The entry is removed under the lock but stopped after it is released, so a slow stop does
      // not hold up other users of the map. The local fwd keeps the object alive once its entry is
      // erased.
      std::lock_guard<std::mutex> lock(s->fwdMu);
      auto it = s->forwards.find(fwdId);
      if (it == s->forwards.end()) continue;
      fwd = it->second.fwd;
      s->forwards.erase(it);
    }
    logLine("app", "StopForward: calling fwd.Stop()");
    fwd->stop();
    logLine("app", "StopForward: fwd.Stop() returned");
  }
  logLine("app", "StopForward done fwdID=" + logValue(fwdId));
}

namespace {

// How the forwards panel names a definition: its label, else "8080 → db:5432".
std::string forwardTitle(const host::ForwardConfig& cfg) {
  if (!cfg.label.empty()) return cfg.label;
  return std::to_string(cfg.localPort) + " \u2192 " + cfg.remoteHost + ":" + std::to_string(cfg.remotePort);
}

}  // namespace

void App::autoStartForwards(const std::string& hostId) {
  // Each failure reaches the page as "forward:error:<host id>" {title, error}.
  const std::string event = "forward:error:" + hostId;
  // The connection this task was started for: once it is gone (disconnected,
  // or replaced by a newer one with its own task) nothing more is started.
  const auto session = findSession(hostId);
  // Compares Session objects, not host ids: a reconnect registers a new object under the same id.
  // Holding the old pointer also keeps its address from being reused.
  auto current = [&] { return session && findSession(hostId) == session; };
  if (!current()) return;
  // A failure here returns before takeLostForwards is called, so the remembered forwards are not
  // used up by this attempt.
  auto defs = hosts_->listForwards(hostId);
  if (!defs) {
    logLine("app", "auto start: listing forwards of " + logValue(hostId) + " failed: " + defs.error());
    events_.emit(event, json::array({{{"title", ""}, {"error", "could not list the forwards to start: " + defs.error()}}}));
    return;
  }
  std::vector<host::ForwardConfig> due;
  for (const auto& cfg : defs.value())
    if (cfg.autoStart) due.push_back(cfg);
  // Those that ran when the previous connection dropped come back too; an
  // auto-start definition among them is already in the list.
  for (auto& cfg : takeLostForwards(hostId)) {
    // With "a" due and "a", "b" and one without an id lost, the result is "a", "b" and the one
    // without an id. The stored definition wins over the lost copy, and an empty id never counts
    // as a duplicate.
    bool listed = std::any_of(due.begin(), due.end(), [&](const auto& d) { return !cfg.id.empty() && d.id == cfg.id; });
    if (!listed) due.push_back(std::move(cfg));
  }
  for (const auto& cfg : due) {
    // startForward looks the session up by host id again, so without this check leftovers of a
    // dropped connection could start on its replacement.
    if (!current()) return;
    auto r = startForward(hostId, cfg);
    if (r) continue;
    logLine("app", "auto start of forward " + logValue(cfg.id) + " failed: " + r.error());
    if (!current()) return;  // the connection ended meanwhile: nothing to report
    events_.emit(event, json::array({{{"title", forwardTitle(cfg)}, {"error", r.error()}}}));
  }
}

void App::bindForwards(bridge::Bridge& b) {
  bridge::Binder on(b);
  on.bind("StartForward", this, &App::startForward);
  on.bind("StopForward", this, &App::stopForward);
  // Null means the host is not connected; an empty array means it is connected but has no forwards
  // running.
  on.bind("ListActiveForwards", [this](const std::string& host) -> json {
    auto s = findSession(host);
    if (!s) return nullptr;
    json out = json::array();
    std::lock_guard<std::mutex> lock(s->fwdMu);
    for (auto& [id, f] : s->forwards) out.push_back({{"fwd_id", id}, {"config", host::toJson(f.config)}});
    return out;
  });
  on.bind("ForwardStats", [this](const std::string& host) -> json {
    auto s = findSession(host);
    if (!s) return nullptr;
    json out = json::array();
    std::lock_guard<std::mutex> lock(s->fwdMu);
    for (auto& [id, f] : s->forwards) {
      // Read under fwdMu, so the entry cannot be erased while its counters are copied.
      const auto st = f.fwd->stats();
      out.push_back({{"fwd_id", id},
                     {"connections", st.connections},
                     {"bytes_out", st.bytesOut},
                     {"bytes_in", st.bytesIn}});
    }
    return out;
  });
  // These three handlers only call the store and start or stop nothing themselves. A saved
  // autoStart takes effect when autoStartForwards next runs for the host.
  on.bind("SaveForward", [this](const host::ForwardConfig& cfg) { return hosts_->saveForward(cfg); });
  on.bind("ListForwards", [this](const std::string& host) { return hosts_->listForwards(host); });
  on.bind("DeleteForward", [this](const std::string& id) { return hosts_->deleteForward(id); });
}

}  // namespace kelvor::app
