/*
 * Stores host and forward records as table rows and reads them back, with the SQL and the value
 * positions both derived from the field tables. Each table has one column list, shared by the
 * statement builder, the binder and the reader, so all three must keep using the same list. A host
 * takes an extra step each way: a copy has its secret texts encrypted before binding, and a row
 * read has them decrypted in place. Failures come back as a Result, and a failed read returns no
 * partial list.
 */
#include "host/manager.h"

#include "common/ids.h"
#include "host/field_sql.h"

namespace kelvor::host {
namespace {

// The record's secret texts with their keys, in table order.
std::vector<std::pair<const char*, std::string*>> secretsOf(HostConfig& h) {
  // The pointers lead into h, so h must outlive the result and must not be moved meanwhile.
  // std::get throws if a field marked secret is not a text member.
  std::vector<std::pair<const char*, std::string*>> out;
  for (const auto& f : kHostFields) {
    if (f.secret) out.emplace_back(f.key, &(h.*std::get<std::string HostConfig::*>(f.member)));
  }
  return out;
}

const std::vector<Column<HostConfig>>& hostColumns() {
  static const auto cols = columnsOf(kHostFields, true);
  return cols;
}

const std::vector<Column<ForwardConfig>>& forwardColumns() {
  static const auto cols = columnsOf(kForwardFields, false);
  return cols;
}

// Reads one row of hostColumns(); secrets come back decrypted.
Result<Host> readHost(const store::Stmt& st, const crypto::Encrypter& enc) {
  Host h;
  readFields<HostConfig>(st, hostColumns(), h);
  const auto& cols = hostColumns();
  // The position in hostColumns() serves as the result column's index, which holds only for a
  // statement selected with that same list.
  for (size_t i = 0; i < cols.size(); i++) {
    if (cols[i].stamp == Stamp::None) continue;
    const int idx = static_cast<int>(i);
    auto t = parseDbTimestamp(st.text(idx));
    // One unreadable timestamp fails the whole row, and with it the whole of list().
    if (!t) {
      return Error{"sql: Scan error on column index " + std::to_string(idx) + ": unsupported time value \"" +
                   st.text(idx) + "\""};
    }
    (cols[i].stamp == Stamp::Created ? h.createdAt : h.updatedAt) = *t;
  }
  for (auto [key, v] : secretsOf(h)) *v = enc.decrypt(*v);
  return h;
}

}  // namespace

Result<std::string> Manager::save(const HostConfig& in) {
  // The caller's record stays unchanged, so the return value is how it learns a generated id.
  HostConfig h = in;
  if (h.id.empty()) h.id = newUUID();
  if (h.port == 0) h.port = 22;
  // The row carries the secrets encrypted; empty ones stay empty.
  HostConfig row = h;
  // Only row is altered; an encryption failure returns here, before anything is written.
  for (auto [key, v] : secretsOf(row)) {
    auto sealed = enc_.encrypt(*v);
    if (!sealed) return wrapError(std::string("encrypt ") + key, sealed.error());
    *v = std::move(sealed).value();
  }
  const std::string now = formatDbTimestamp(nowLocal());
  auto st = store_.db().with([&](const store::Conn& c) -> Status {
    static const std::string sql = upsertSql(hostColumns(), "hosts");
    auto s = c.prepare(sql);
    if (!s) return std::move(s).takeError();
    bindRow(s.value(), hostColumns(), row, now);
    return s.value().run();
  });
  if (!st) return wrapError("failed to save host", st.error());
  return h.id;
}

Result<std::vector<Host>> Manager::list() {
  return store_.db().with([&](const store::Conn& c) -> Result<std::vector<Host>> {
    static const std::string sql =
        selectSql(hostColumns(), "hosts") + " ORDER BY favorite DESC, sort_order ASC, name ASC";
    auto s = c.prepare(sql);
    if (!s) return std::move(s).takeError();
    std::vector<Host> out;
    for (;;) {
      auto row = s.value().step();
      if (!row) return std::move(row).takeError();
      if (!row.value()) break;
      // The row is read before the next step() moves the statement on.
      auto h = readHost(s.value(), enc_);
      if (!h) return std::move(h).takeError();
      out.push_back(std::move(h).value());
    }
    return out;
  });
}

Result<Host> Manager::get(const std::string& id) {
  return store_.db().with([&](const store::Conn& c) -> Result<Host> {
    static const std::string sql = selectSql(hostColumns(), "hosts") + " WHERE id = ?";
    auto s = c.prepare(sql);
    if (!s) return std::move(s).takeError();
    s.value().bind(1, id);
    auto row = s.value().step();
    // Three outcomes: a failed step, no row for this id, or a row to read.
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
  // With an id already stored, the row is updated but keeps its host_id, which the field table
  // marks as fixed.
  if (f.id.empty()) f.id = newUUID();
  if (f.localHost.empty()) f.localHost = "127.0.0.1";
  auto st = store_.db().with([&](const store::Conn& c) -> Status {
    static const std::string sql = upsertSql(forwardColumns(), "port_forwards");
    auto s = c.prepare(sql);
    if (!s) return std::move(s).takeError();
    bindRow(s.value(), forwardColumns(), f, {});
    return s.value().run();
  });
  if (!st) return wrapError("failed to save forward", st.error());
  return f.id;
}

Result<std::vector<ForwardConfig>> Manager::listForwards(const std::string& hostId) {
  return store_.db().with([&](const store::Conn& c) -> Result<std::vector<ForwardConfig>> {
    static const std::string sql =
        selectSql(forwardColumns(), "port_forwards") + " WHERE host_id = ? ORDER BY local_port ASC";
    auto s = c.prepare(sql);
    if (!s) return std::move(s).takeError();
    s.value().bind(1, hostId);
    std::vector<ForwardConfig> out;
    for (;;) {
      auto row = s.value().step();
      if (!row) return std::move(row).takeError();
      if (!row.value()) break;
      // A fresh record for each row, so nothing carries over from the row before.
      ForwardConfig f;
      readFields(s.value(), forwardColumns(), f);
      out.push_back(std::move(f));
    }
    return out;
  });
}

Status Manager::deleteForward(const std::string& id) {
  return store_.db().with([&](const store::Conn& c) -> Status {
    auto s = c.prepare("DELETE FROM port_forwards WHERE id = ?");
    if (!s) return std::move(s).takeError();
    // Success does not mean a row existed: the number of deleted rows is not looked at.
    return s.value().bind(1, id).run();
  });
}

}  // namespace kelvor::host
