#include "host/manager.h"

#include "common/ids.h"
#include "host/fields.h"

namespace kelvor::host {
namespace {

// One selected or bound column: a field of the record, or a timestamp.
enum class Stamp { None, Created, Updated };

template <class R>
struct Column {
  const char* name;
  const Field<R>* field;
  Stamp stamp;
};

// The columns in the order they are selected and bound. With timestamps, the
// fields of the table's first layout come first, then created_at and
// updated_at, then the added fields.
template <class R, size_t N>
std::vector<Column<R>> columnsOf(const std::array<Field<R>, N>& fields, bool withStamps) {
  std::vector<Column<R>> out;
  for (const auto& f : fields) {
    if (!withStamps || !f.added) out.push_back({f.column, &f, Stamp::None});
  }
  if (!withStamps) return out;
  out.push_back({"created_at", nullptr, Stamp::Created});
  out.push_back({"updated_at", nullptr, Stamp::Updated});
  for (const auto& f : fields) {
    if (f.added) out.push_back({f.column, &f, Stamp::None});
  }
  return out;
}

template <class R>
std::string selectSql(const std::vector<Column<R>>& cols, const char* table) {
  std::string sql = "SELECT ";
  for (size_t i = 0; i < cols.size(); i++) sql += (i ? ", " : "") + std::string(cols[i].name);
  return sql + " FROM " + table;
}

// An upsert on id: a new row takes every column; an existing one every column
// but the fixed fields and created_at.
template <class R>
std::string upsertSql(const std::vector<Column<R>>& cols, const char* table) {
  std::string names, marks, updates;
  for (size_t i = 0; i < cols.size(); i++) {
    const Column<R>& c = cols[i];
    names += (i ? ", " : "") + std::string(c.name);
    marks += i ? ", ?" : "?";
    if ((c.field && c.field->fixed) || c.stamp == Stamp::Created) continue;
    updates += (updates.empty() ? "" : ", ") + std::string(c.name) + " = excluded." + c.name;
  }
  return "INSERT INTO " + std::string(table) + " (" + names + ") VALUES (" + marks +
         ") ON CONFLICT(id) DO UPDATE SET " + updates;
}

// Binds the record's fields; timestamps take stamp.
template <class R>
void bindRow(store::Stmt& st, const std::vector<Column<R>>& cols, const R& rec, const std::string& stamp) {
  for (size_t i = 0; i < cols.size(); i++) {
    const int idx = static_cast<int>(i) + 1;
    if (!cols[i].field) {
      st.bind(idx, stamp);
      continue;
    }
    std::visit([&](auto m) { st.bind(idx, rec.*m); }, cols[i].field->member);
  }
}

// Reads the record's fields of the current row; NULL reads as empty text or 0.
template <class R>
void readFields(const store::Stmt& st, const std::vector<Column<R>>& cols, R& rec) {
  for (size_t i = 0; i < cols.size(); i++) {
    if (!cols[i].field) continue;
    const int idx = static_cast<int>(i);
    std::visit(
        [&](auto m) {
          auto& v = rec.*m;
          using T = std::remove_cvref_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::string>) {
            v = st.text(idx);
          } else if constexpr (std::is_same_v<T, bool>) {
            v = st.integer(idx) != 0;
          } else {
            v = st.integer(idx);
          }
        },
        cols[i].field->member);
  }
}

// The record's secret texts with their keys, in table order.
std::vector<std::pair<const char*, std::string*>> secretsOf(HostConfig& h) {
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
  for (size_t i = 0; i < cols.size(); i++) {
    if (cols[i].stamp == Stamp::None) continue;
    const int idx = static_cast<int>(i);
    auto t = parseDbTimestamp(st.text(idx));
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
  HostConfig h = in;
  if (h.id.empty()) h.id = newUUID();
  if (h.port == 0) h.port = 22;
  // The row carries the secrets encrypted; empty ones stay empty.
  HostConfig row = h;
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
    return s.value().bind(1, id).run();
  });
}

}  // namespace kelvor::host
