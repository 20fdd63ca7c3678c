// SQL over a record's field table: the columns in the order they are
// selected and bound, the SELECT and upsert texts built from them, and binding
// and reading a row through them. The texts come from the tables only.
#pragma once

#include <array>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "host/fields.h"
#include "store/database.h"

namespace kelvor::host {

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

}  // namespace kelvor::host
