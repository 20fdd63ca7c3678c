// One SQLite connection shared by every thread, guarded by a mutex, and a
// prepared-statement wrapper. Managers borrow the Database; the Store owns it.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/handle.h"
#include "common/result.h"

namespace kelvor::store {

class Database;

// A prepared statement; valid only while the Database lock is held.
class Stmt {
 public:

  // Binds positional parameters starting at 1; chainable.
  Stmt& bind(int idx, std::string_view text);
  Stmt& bind(int idx, int64_t v);
  Stmt& bind(int idx, bool v) { return bind(idx, static_cast<int64_t>(v ? 1 : 0)); }

  // Steps once: true when a row is ready, false at the end; error on failure.
  Result<bool> step();
  // Runs to completion, ignoring rows.
  Status run();

  // Column readers; NULL reads as empty text / 0.
  std::string text(int col) const;
  int64_t integer(int col) const;
  bool isNull(int col) const { return sqlite3_column_type(st_.get(), col) == SQLITE_NULL; }

 private:
  friend class Conn;
  Stmt(sqlite3* db, sqlite3_stmt* st) : db_(db), st_(st) {}
  sqlite3* db_;
  Handle<sqlite3_stmt, sqlite3_finalize> st_;
};

// Proof that the caller holds the Database lock.
class Conn {
 public:
  // Prepares one statement.
  Result<Stmt> prepare(std::string_view sql) const;
  // Executes a batch of statements.
  Status exec(const std::string& sql) const;
  sqlite3* raw() const { return db_; }

 private:
  friend class Database;
  explicit Conn(sqlite3* db) : db_(db) {}
  sqlite3* db_;
};

class Database {
 public:
  Database() = default;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database() { (void)close(); }

  // Opens (creating when absent) the file. Foreign keys are switched on here.
  Status open(const std::string& path);
  // Closes the connection; later calls fail with "sql: database is closed".
  Status close();

  // Runs fn(Conn) under the lock. fn must return a Result or Status.
  template <class F>
  auto with(F&& fn) -> decltype(fn(std::declval<const Conn&>())) {
    std::lock_guard<std::mutex> lock(mu_);
    if (!db_) return Error{"sql: database is closed"};
    Conn c(db_);
    return fn(c);
  }

 private:
  std::mutex mu_;
  sqlite3* db_ = nullptr;
};

}  // namespace kelvor::store
