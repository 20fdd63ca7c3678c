// The application's one database in the per-user data folder, and its raw
// settings operations.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "common/result.h"
#include "store/database.h"

namespace kelvor::store {

inline constexpr const char* kDataFolderName = "KelvorSSH";
inline constexpr const char* kDatabaseFileName = "kelvssh.db";

class Store {
 public:
  // Finds and creates the data folder, opens the database, runs migrate.
  static Result<std::unique_ptr<Store>> open();
  // Same, in an explicit data folder.
  static Result<std::unique_ptr<Store>> openIn(const std::string& dataDir);

  Status close();
  Database& db() { return db_; }
  const std::string& dir() const { return dir_; }

  // Never fails: the fallback when no row exists or the read fails.
  std::string getSetting(const std::string& key, const std::string& fallback);
  // Insert or replace; the database's error text unchanged.
  Status setSetting(const std::string& key, const std::string& value);
  // nullopt when the query itself fails; unreadable rows are skipped.
  std::optional<std::unordered_map<std::string, std::string>> getAllSettings();

 private:
  Status migrate();
  Database db_;
  std::string dir_;
};

}  // namespace kelvor::store
