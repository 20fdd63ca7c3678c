#include "host/manager.h"

#include "common/ids.h"

namespace kelvor::host {
namespace {

constexpr const char* kHostColumns =
    "SELECT id, name, host, port, username, auth_type, COALESCE(password, ''), COALESCE(key_file, ''), "
    "COALESCE(key_passphrase, ''), COALESCE(cert_file, ''), COALESCE(jump_host_id, ''), COALESCE(color, ''), "
    "COALESCE(group_name, ''), favorite, sort_order, COALESCE(locked, 0), created_at, updated_at, "
    "COALESCE(tmux_auto_attach, 0), COALESCE(tmux_session_name, ''), COALESCE(auto_reconnect, 0) FROM hosts";

// Reads one row of kHostColumns; secrets come back decrypted.
Result<Host> readHost(const store::Stmt& st, const crypto::Encrypter& enc) {
  Host h;
  h.id = st.text(0);
  h.name = st.text(1);
  h.host = st.text(2);
  h.port = st.integer(3);
  h.username = st.text(4);
  h.authType = st.text(5);
  h.password = enc.decrypt(st.text(6));
  h.keyFile = st.text(7);
  h.keyPassphrase = enc.decrypt(st.text(8));
  h.certFile = st.text(9);
  h.jumpHostId = st.text(10);
  h.color = st.text(11);
  h.group = st.text(12);
  h.favorite = st.integer(13) != 0;
  h.sortOrder = st.integer(14);
  h.locked = st.integer(15) != 0;
  for (int col : {16, 17}) {
    auto t = parseDbTimestamp(st.text(col));
    if (!t) {
      return Error{"sql: Scan error on column index " + std::to_string(col) + ": unsupported time value \"" +
                   st.text(col) + "\""};
    }
    (col == 16 ? h.createdAt : h.updatedAt) = *t;
  }
  h.tmuxAutoAttach = st.integer(18) != 0;
  h.tmuxSessionName = st.text(19);
  h.autoReconnect = st.integer(20) != 0;
  return h;
}

}  // namespace

Result<std::string> Manager::save(const HostConfig& in) {
  HostConfig h = in;
  if (h.id.empty()) h.id = newUUID();
  if (h.port == 0) h.port = 22;
  auto pw = enc_.encrypt(h.password);
  if (!pw) return wrapError("encrypt password", pw.error());
  auto pp = enc_.encrypt(h.keyPassphrase);
  if (!pp) return wrapError("encrypt key_passphrase", pp.error());
  const std::string now = formatDbTimestamp(nowLocal());
  auto st = store_.db().with([&](const store::Conn& c) -> Status {
    auto s = c.prepare(
        "INSERT INTO hosts (id, name, host, port, username, auth_type, password, key_file, key_passphrase, "
        "cert_file, jump_host_id, color, group_name, favorite, sort_order, locked, created_at, updated_at, "
        "tmux_auto_attach, tmux_session_name, auto_reconnect) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT(id) DO UPDATE SET name = excluded.name, host = excluded.host, port = excluded.port, "
        "username = excluded.username, auth_type = excluded.auth_type, password = excluded.password, "
        "key_file = excluded.key_file, key_passphrase = excluded.key_passphrase, cert_file = excluded.cert_file, "
        "jump_host_id = excluded.jump_host_id, color = excluded.color, group_name = excluded.group_name, "
        "favorite = excluded.favorite, sort_order = excluded.sort_order, locked = excluded.locked, "
        "updated_at = excluded.updated_at, tmux_auto_attach = excluded.tmux_auto_attach, "
        "tmux_session_name = excluded.tmux_session_name, auto_reconnect = excluded.auto_reconnect");
    if (!s) return std::move(s).takeError();
    s.value()
        .bind(1, h.id)
        .bind(2, h.name)
        .bind(3, h.host)
        .bind(4, h.port)
        .bind(5, h.username)
        .bind(6, h.authType)
        .bind(7, pw.value())
        .bind(8, h.keyFile)
        .bind(9, pp.value())
        .bind(10, h.certFile)
        .bind(11, h.jumpHostId)
        .bind(12, h.color)
        .bind(13, h.group)
        .bind(14, h.favorite)
        .bind(15, h.sortOrder)
        .bind(16, h.locked)
        .bind(17, now)
        .bind(18, now)
        .bind(19, h.tmuxAutoAttach)
        .bind(20, h.tmuxSessionName)
        .bind(21, h.autoReconnect);
    return s.value().run();
  });
  if (!st) return wrapError("failed to save host", st.error());
  return h.id;
}

Result<std::vector<Host>> Manager::list() {
  return store_.db().with([&](const store::Conn& c) -> Result<std::vector<Host>> {
    auto s = c.prepare(std::string(kHostColumns) + " ORDER BY favorite DESC, sort_order ASC, name ASC");
    if (!s) return std::move(s).takeError();
    std::vector<Host> out;
    for (;;) {
      auto row = s.value().step();
      if (!row) return std::move(row).takeError();
      if (!row.value()) break;
      auto h = readHost(s.value(), enc_);
      if (!h) return std::move(h).takeError();
      out.push_back(std::move(h).value());
    }
    return out;
  });
}

Result<Host> Manager::get(const std::string& id) {
  return store_.db().with([&](const store::Conn& c) -> Result<Host> {
    auto s = c.prepare(std::string(kHostColumns) + " WHERE id = ?");
    if (!s) return std::move(s).takeError();
    s.value().bind(1, id);
    auto row = s.value().step();
    if (!row) return std::move(row).takeError();
    if (!row.value()) return Error{"host not found: " + id};
    return readHost(s.value(), enc_);
  });
}

Status Manager::remove(const std::string& id) {
  return store_.db().with([&](const store::Conn& c) -> Status {
    auto s = c.prepare("DELETE FROM hosts WHERE id = ?");
    if (!s) return std::move(s).takeError();
    return s.value().bind(1, id).run();
  });
}

Result<std::string> Manager::saveForward(const ForwardConfig& in) {
  ForwardConfig f = in;
  if (f.id.empty()) f.id = newUUID();
  if (f.localHost.empty()) f.localHost = "127.0.0.1";
  auto st = store_.db().with([&](const store::Conn& c) -> Status {
    auto s = c.prepare(
        "INSERT INTO port_forwards (id, host_id, label, direction, local_host, local_port, remote_host, "
        "remote_port, auto_start) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT(id) DO UPDATE SET label = excluded.label, direction = excluded.direction, "
        "local_host = excluded.local_host, local_port = excluded.local_port, remote_host = excluded.remote_host, "
        "remote_port = excluded.remote_port, auto_start = excluded.auto_start");
    if (!s) return std::move(s).takeError();
    s.value()
        .bind(1, f.id)
        .bind(2, f.hostId)
        .bind(3, f.label)
        .bind(4, f.direction)
        .bind(5, f.localHost)
        .bind(6, f.localPort)
        .bind(7, f.remoteHost)
        .bind(8, f.remotePort)
        .bind(9, f.autoStart);
    return s.value().run();
  });
  if (!st) return wrapError("failed to save forward", st.error());
  return f.id;
}

Result<std::vector<ForwardConfig>> Manager::listForwards(const std::string& hostId) {
  return store_.db().with([&](const store::Conn& c) -> Result<std::vector<ForwardConfig>> {
    auto s = c.prepare(
        "SELECT id, host_id, COALESCE(label, ''), direction, COALESCE(local_host, ''), local_port, remote_host, "
        "remote_port, auto_start FROM port_forwards WHERE host_id = ? ORDER BY local_port ASC");
    if (!s) return std::move(s).takeError();
    s.value().bind(1, hostId);
    std::vector<ForwardConfig> out;
    for (;;) {
      auto row = s.value().step();
      if (!row) return std::move(row).takeError();
      if (!row.value()) break;
      const auto& r = s.value();
      ForwardConfig f;
      f.id = r.text(0);
      f.hostId = r.text(1);
      f.label = r.text(2);
      f.direction = r.text(3);
      f.localHost = r.text(4);
      f.localPort = r.integer(5);
      f.remoteHost = r.text(6);
      f.remotePort = r.integer(7);
      f.autoStart = r.integer(8) != 0;
      out.push_back(std::move(f));
    }
    return out;
  });
}

Status Manager::deleteForward(const std::string& id) {
  return store_.db().with([&](const store::Conn& c) -> Status {
    auto s = c.prepare("DELETE FROM port_forwards WHERE id = ?");
    if (!s) return std::move(s).takeError();
    return s.value().bind(1, id).run();
  });
}

}  // namespace kelvor::host
