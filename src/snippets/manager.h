// Saved shell commands with short trigger words.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/result.h"
#include "common/timefmt.h"
#include "store/database.h"

namespace kelvor::snippets {

struct Snippet {
  std::string id;
  std::string trigger;
  std::string command;
  std::string description;
  Timestamp createdAt;  // set by the database on first insert
};

// All keys always present; created_at in UTC.
nlohmann::ordered_json toJson(const Snippet& s);
// Missing keys read as empty; created_at is ignored.
Result<Snippet> snippetFromJson(const nlohmann::json& j);

class Manager {
 public:
  explicit Manager(store::Database& db) : db_(db) {}

  // Insert or update by id; a new UUID when id is empty. "save snippet: <db error>".
  Result<std::string> save(const Snippet& s);
  // Ordered by trigger (byte order).
  Result<std::vector<Snippet>> list();
  // A missing id is not an error.
  Status remove(const std::string& id);

 private:
  store::Database& db_;
};

}  // namespace kelvor::snippets
