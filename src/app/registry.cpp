// The registry of live connections and the host-key trust flow.
#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "app/app.h"
#include "common/log.h"
#include "ssh/client.h"
#include "ssh/jump_tunnel.h"
#include "ssh/known_hosts.h"

namespace kelvor::app {
namespace {

std::string keyText(const std::string& host, int64_t port) { return host + ":" + std::to_string(port); }

ssh::DialConfig dialConfigOf(const host::HostConfig& h) {
  ssh::DialConfig c;
  c.host = h.host;
  // An unsaved record from the editor may still carry port 0, which the store keeps as 22.
  c.port = h.port == 0 ? 22 : static_cast<int>(h.port);
  c.username = h.username;
  c.authType = h.authType;
  c.password = h.password;
  c.keyFile = h.keyFile;
  c.keyPassphrase = h.keyPassphrase;
  c.certFile = h.certFile;
  return c;
}

// What the known-hosts check of one dial made of the server's key.
struct KeyVerdict {
  enum class Kind { Accepted, Unknown, Changed, Revoked };
  Kind kind = Kind::Accepted;
  std::optional<ssh::HostKey> key;    // the presented key, when rejected
  std::vector<ssh::HostKey> recorded;  // the keys on record for the host, when changed
};

// The known-hosts check of one dial of host:port; the verdict goes to *slot when given.
// A line of the file that cannot be read fails the check at once when it may
// concern this host; lines that cannot concern it are skipped.
Result<ssh::HostKeyCheck> hostKeyCheck(const std::string& host, int port, std::shared_ptr<KeyVerdict> slot) {
  auto path = ssh::knownHostsPath();
  if (!path) return wrapError("known_hosts setup failed", path.error());
  auto checker = ssh::KnownHostsChecker::loadSkippingBadLines(path.value());
  if (!checker) return wrapError("failed to load known_hosts", checker.error());
  if (const std::string* problem = checker.value().problemFor(host, port)) return Error{*problem};
  auto shared = std::make_shared<ssh::KnownHostsChecker>(std::move(checker).value());
  return ssh::HostKeyCheck([shared, slot](const std::string& host, int port, const ssh::HostKey& key) -> Status {
    auto verdict = shared->check(host, port, host, key);
    // Nothing is sent to the server before the user has decided.
    if (!verdict && slot) {
      slot->key = key;
      if (verdict.error() == ssh::kKeyRevoked) {
        slot->kind = KeyVerdict::Kind::Revoked;
      } else if (verdict.error() == ssh::kKeyMismatch) {
        slot->kind = KeyVerdict::Kind::Changed;
        slot->recorded = shared->recordedKeys(host, port);
      } else {
        slot->kind = KeyVerdict::Kind::Unknown;
      }
    }
    return verdict;
  });
}

// "HOST_KEY_CHANGED:" and, separated by blanks, the new key's fingerprint, its
// type and the fingerprint of each key on record.
std::string changedKeyText(const ssh::HostKey& key, const std::vector<ssh::HostKey>& recorded) {
  std::string text = "HOST_KEY_CHANGED:" + ssh::fingerprintSHA256(key) + " " + key.type;
  for (const ssh::HostKey& old : recorded) text += " " + ssh::fingerprintSHA256(old);
  return text;
}

}  // namespace

std::shared_ptr<Session> App::findSession(const std::string& hostId) {
  std::shared_lock lock(sessionsMu_);
  auto it = sessions_.find(hostId);
  return it == sessions_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<Session>> App::activeSessions() {
  std::shared_lock lock(sessionsMu_);
  std::vector<std::shared_ptr<Session>> out;
  out.reserve(sessions_.size());
  for (auto& [id, s] : sessions_) out.push_back(s);
  return out;
}

void App::closeSession(Session& s) {
  // Nothing new is added from here on (ensureSFTP, startForward).
  s.closed = true;
  // The connection goes first: an SFTP open waiting on it under sftpMu then
  // fails at once instead of holding this close up.
  if (s.client) s.client->close();
  if (s.extras) s.extras->close();
  {
    std::lock_guard<std::mutex> lock(s.termMu);
    for (auto& [id, t] : s.terminals) t->close();
    s.terminals.clear();
  }
  {
    std::lock_guard<std::mutex> lock(s.fwdMu);
    for (auto& [id, f] : s.forwards) f.fwd->stop();
    s.forwards.clear();
  }
  std::shared_ptr<sftp::SFTPSession> sftp;
  {
    std::lock_guard<std::mutex> lock(s.sftpMu);
    sftp.swap(s.sftp);
  }
  if (sftp) sftp->Close();
}

Status App::connect(const std::string& hostId) {
  std::vector<std::string> route;
  return connectRouted(hostId, route);
}

Status App::connectRouted(const std::string& hostId, std::vector<std::string>& route) {
  auto rec = hosts_->get(hostId);
  if (!rec) return std::move(rec).takeError();
  const host::Host& h = rec.value();
  if (h.authType == host::kAuthLocal) {
    std::unique_lock lock(sessionsMu_);
    if (!sessions_.count(hostId)) sessions_[hostId] = std::make_shared<Session>();
    return {};
  }
  if (findSession(hostId)) return {};

  // Through a jump host: that host connected first (or its live connection),
  // then this one's SSH session over a channel of it.
  std::unique_ptr<ssh::JumpTunnel> tunnel;
  if (!h.jumpHostId.empty()) {
    route.push_back(hostId);
    auto jump = hosts_->get(h.jumpHostId);
    if (!jump) return wrapError("jump host", jump.error());
    if (std::find(route.begin(), route.end(), h.jumpHostId) != route.end()) {
      std::string chain;
      for (const auto& id : route) {
        auto r = hosts_->get(id);
        chain += (r ? r.value().name : id) + " → ";
      }
      return Error{"jump host loop: " + chain + jump.value().name};
    }
    if (auto st = connectRouted(h.jumpHostId, route); !st) return wrapError("jump host " + jump.value().name, st.error());
    auto via = findSession(h.jumpHostId);
    if (!via || !via->client) return Error{"jump host " + jump.value().name + ": not connected"};
    auto opened = ssh::JumpTunnel::open(*via->client, h.host, h.port == 0 ? 22 : static_cast<int>(h.port));
    if (!opened) return wrapError("jump host " + jump.value().name, opened.error());
    tunnel = std::move(opened).value();
  }

  const int port = h.port == 0 ? 22 : static_cast<int>(h.port);
  auto slot = std::make_shared<KeyVerdict>();
  auto check = hostKeyCheck(h.host, port, slot);
  if (!check) return std::move(check).takeError();
  ssh::DialConfig dc = dialConfigOf(h);
  if (tunnel) dc.socketFd = tunnel->takeTargetFd();
  dc.keepaliveInterval = keepaliveInterval();
  // Which connection the loss is of: a later Connect may have replaced it.
  auto who = std::make_shared<std::atomic<const ssh::Connection*>>(nullptr);
  dc.onLost = [this, hostId, who](const std::string& reason) {
    spawn([this, hostId, who, reason] { connectionLost(hostId, who->load(), reason); });
  };
  Result<std::unique_ptr<ssh::Connection>> client = ssh::dial(dc, check.value());
  if (!client) {
    if (slot->key) {
      const ssh::HostKey& key = *slot->key;
      std::string text = keyText(h.host, h.port);
      if (slot->kind == KeyVerdict::Kind::Revoked) {
        // No way past a revoked key: nothing is held for trusting it.
        return Error{"the host key of " + text + " (" + key.type + " " + ssh::fingerprintSHA256(key) +
                     ") is revoked in known_hosts; the connection was refused"};
      }
      bool changed = slot->kind == KeyVerdict::Kind::Changed && !slot->recorded.empty();
      {
        std::lock_guard<std::mutex> lock(pendingKeysMu_);
        pendingKeys_[text] = PendingKey{key, changed};
      }
      if (changed) return Error{changedKeyText(key, slot->recorded)};
      return Error{"UNKNOWN_HOST:" + ssh::fingerprintSHA256(key)};
    }
    const std::string& e = client.error();
    if (e.find("knownhosts") != std::string::npos || e.find("host key") != std::string::npos) {
      return Error{"UNKNOWN_HOST:unknown"};
    }
    return std::move(client).takeError();
  }
  std::unique_lock lock(sessionsMu_);
  if (sessions_.count(hostId)) {
    // A concurrent Connect won; keep its connection.
    client.value()->close();
    return {};
  }
  auto s = std::make_shared<Session>();
  s->tunnel = std::move(tunnel);
  s->client = std::move(client).value();
  s->extras = std::make_shared<ExtraConnections>(s->client);
  const ssh::Connection* conn = s->client.get();
  who->store(conn);
  sessions_[hostId] = std::move(s);
  lock.unlock();
  if (!conn->alive()) {
    // Lost before it was registered: its loss found nothing to remove.
    connectionLost(hostId, conn, "ssh connection lost");
    return Error{"ssh connection lost"};
  }
  // Started on a task of their own so that Connect answers at once: a remote
  // forward the server never answers would hold it up to the bind timeout.
  spawn([this, hostId] { autoStartForwards(hostId); });
  return {};
}

void App::disconnect(const std::string& hostId) {
  {
    // Disconnected on purpose: nothing of an earlier loss comes back.
    std::lock_guard<std::mutex> lock(lostForwardsMu_);
    lostForwards_.erase(hostId);
  }
  auto s = unregisterSession(hostId);
  if (!s) return;
  // Closed outside the registry's lock, so other hosts' calls never wait on it.
  closeSession(*s);
}

std::shared_ptr<Session> App::unregisterSession(const std::string& hostId, const ssh::Connection* of) {
  std::unique_lock lock(sessionsMu_);
  auto it = sessions_.find(hostId);
  if (it == sessions_.end() || (of && it->second->client.get() != of)) return nullptr;
  auto s = std::move(it->second);
  sessions_.erase(it);
  return s;
}

void App::connectionLost(const std::string& hostId, const ssh::Connection* conn, const std::string& reason) {
  auto s = conn ? unregisterSession(hostId, conn) : nullptr;
  if (!s) return;
  // The forwards that ran start again once the host is connected again.
  std::vector<host::ForwardConfig> running;
  {
    std::lock_guard<std::mutex> lock(s->fwdMu);
    for (const auto& [id, f] : s->forwards) running.push_back(f.config);
  }
  {
    std::lock_guard<std::mutex> lock(lostForwardsMu_);
    lostForwards_[hostId] = std::move(running);
  }
  closeSession(*s);
  logLine("app", "connection to host " + hostId + " lost: " + reason);
  events_.emit("host:disconnected:" + hostId, bridge::json::array({reason}));
}

std::vector<host::ForwardConfig> App::takeLostForwards(const std::string& hostId) {
  std::lock_guard<std::mutex> lock(lostForwardsMu_);
  auto it = lostForwards_.find(hostId);
  if (it == lostForwards_.end()) return {};
  auto out = std::move(it->second);
  lostForwards_.erase(it);
  return out;
}

std::chrono::seconds App::keepaliveInterval() {
  const std::string v = settings_->get("keepalive_interval");
  if (v.empty()) return kDefaultKeepalive;
  char* end = nullptr;
  long n = std::strtol(v.c_str(), &end, 10);
  if (end == v.c_str() || *end != '\0' || n < 0) return kDefaultKeepalive;
  return std::chrono::seconds(std::min(n, 3600L));
}

bool App::isConnected(const std::string& hostId) { return findSession(hostId) != nullptr; }

Result<ssh::HostKey> App::takePendingKey(const std::string& text, bool onlyUnchanged) {
  std::lock_guard<std::mutex> lock(pendingKeysMu_);
  auto it = pendingKeys_.find(text);
  if (it == pendingKeys_.end()) return Error{"no pending host key for " + text + " — connect first"};
  // A changed key stays pending: it may still be replaced, never added beside the old one.
  if (onlyUnchanged && it->second.changed) {
    return Error{"the host key of " + text + " has changed; it can only replace the recorded key"};
  }
  ssh::HostKey key = std::move(it->second.key);
  pendingKeys_.erase(it);
  return key;
}

Status App::trustHost(const std::string& host, int64_t port) {
  auto key = takePendingKey(keyText(host, port), true);
  if (!key) return std::move(key).takeError();
  return ssh::TrustHostKey(host, static_cast<int>(port), key.value());
}

Status App::replaceHostKey(const std::string& host, int64_t port) {
  auto key = takePendingKey(keyText(host, port), false);
  if (!key) return std::move(key).takeError();
  return ssh::ReplaceHostKey(host, static_cast<int>(port), key.value());
}

Result<std::string> App::hostFingerprint(const std::string& host, int64_t port) {
  const std::string text = keyText(host, port);
  std::lock_guard<std::mutex> lock(pendingKeysMu_);
  auto it = pendingKeys_.find(text);
  if (it == pendingKeys_.end()) return Error{"no pending host key for " + text + " — connect first"};
  return ssh::fingerprintSHA256(it->second.key);
}

Result<std::unique_ptr<ssh::Connection>> App::dialAgain(const std::string& hostId) {
  auto rec = hosts_->get(hostId);
  if (!rec) return std::move(rec).takeError();
  const host::Host& h = rec.value();
  // Another login through the jump host would ride the jump host's one
  // connection again; nothing to gain there.
  if (!h.jumpHostId.empty()) return Error{"reached through a jump host"};
  return dialUnattended(h, keepaliveInterval());
}

Result<std::unique_ptr<ssh::Connection>> App::dialUnattended(const host::HostConfig& cfg,
                                                             std::chrono::seconds keepalive) {
  // No verdict slot: a key that is not trusted already fails the dial, and
  // nothing is held for the user to decide on, as nobody is asked.
  auto check = hostKeyCheck(cfg.host, cfg.port == 0 ? 22 : static_cast<int>(cfg.port), nullptr);
  if (!check) return std::move(check).takeError();
  ssh::DialConfig dc = dialConfigOf(cfg);
  dc.keepaliveInterval = keepalive;
  return ssh::dial(dc, check.value());
}

Status App::testConnection(const host::HostConfig& cfg) {
  auto client = dialUnattended(cfg, std::chrono::seconds(0));
  if (!client) return std::move(client).takeError();
  client.value()->close();
  return {};
}

}  // namespace kelvor::app
