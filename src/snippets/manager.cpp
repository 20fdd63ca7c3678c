#include "snippets/manager.h"

#include "common/ids.h"

namespace kelvor::snippets {

nlohmann::ordered_json toJson(const Snippet& s) {
  Timestamp utc = s.createdAt;
  utc.offsetSeconds = 0;
  return {{"id", s.id},
          {"trigger", s.trigger},
          {"command", s.command},
          {"description", s.description},
          {"created_at", formatRfc3339(utc)}};
}

Result<Snippet> snippetFromJson(const nlohmann::json& j) {
  if (!j.is_object()) return Error{"expected object"};
  Snippet s;
  for (auto [key, out] : {std::pair{"id", &s.id}, std::pair{"trigger", &s.trigger}, std::pair{"command", &s.command},
                          std::pair{"description", &s.description}}) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) continue;
    if (!it->is_string()) return Error{std::string("field ") + key + ": expected string"};
    *out = it->get<std::string>();
  }
  return s;
}

Result<std::string> Manager::save(const Snippet& in) {
  std::string id = in.id.empty() ? newUUID() : in.id;
  auto st = db_.with([&](const store::Conn& c) -> Status {
    auto s = c.prepare(
        "INSERT INTO snippets (id, trigger, command, description) VALUES (?, ?, ?, ?) "
        "ON CONFLICT(id) DO UPDATE SET trigger = excluded.trigger, command = excluded.command, "
        "description = excluded.description");
    if (!s) return std::move(s).takeError();
    return s.value().bind(1, id).bind(2, in.trigger).bind(3, in.command).bind(4, in.description).run();
  });
  if (!st) return wrapError("save snippet", st.error());
  return id;
}

Result<std::vector<Snippet>> Manager::list() {
  return db_.with([&](const store::Conn& c) -> Result<std::vector<Snippet>> {
    auto s = c.prepare("SELECT id, trigger, command, description, created_at FROM snippets ORDER BY trigger ASC");
    if (!s) return std::move(s).takeError();
    std::vector<Snippet> out;
    for (;;) {
      auto row = s.value().step();
      if (!row) return std::move(row).takeError();
      if (!row.value()) break;
      const auto& r = s.value();
      Snippet sn{r.text(0), r.text(1), r.text(2), r.text(3), {}};
      auto t = parseDbTimestamp(r.text(4));
      if (!t) return Error{"sql: Scan error on column index 4: unsupported time value \"" + r.text(4) + "\""};
      sn.createdAt = *t;
      out.push_back(std::move(sn));
    }
    return out;
  });
}

Status Manager::remove(const std::string& id) {
  return db_.with([&](const store::Conn& c) -> Status {
    auto s = c.prepare("DELETE FROM snippets WHERE id = ?");
    if (!s) return std::move(s).takeError();
    return s.value().bind(1, id).run();
  });
}

}  // namespace kelvor::snippets
