#include "store/database.h"

namespace kelvor::store {

Stmt& Stmt::bind(int idx, std::string_view text) {
  sqlite3_bind_text(st_.get(), idx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}

Stmt& Stmt::bind(int idx, int64_t v) {
  sqlite3_bind_int64(st_.get(), idx, v);
  return *this;
}

Result<bool> Stmt::step() {
  int rc = sqlite3_step(st_.get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return Error{sqlite3_errmsg(db_)};
}

Status Stmt::run() {
  for (;;) {
    auto r = step();
    if (!r) return std::move(r).takeError();
    if (!r.value()) return {};
  }
}

std::string Stmt::text(int col) const {
  const unsigned char* p = sqlite3_column_text(st_.get(), col);
  if (!p) return "";
  return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(st_.get(), col)));
}

int64_t Stmt::integer(int col) const { return sqlite3_column_int64(st_.get(), col); }

Result<Stmt> Conn::prepare(std::string_view sql) const {
  sqlite3_stmt* st = nullptr;
  const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &st, nullptr);
  Stmt stmt(db_, st);
  if (rc != SQLITE_OK) return Error{sqlite3_errmsg(db_)};
  return stmt;
}

Status Conn::exec(const std::string& sql) const {
  char* raw = nullptr;
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &raw);
  const Handle<char, sqlite3_free> err(raw);
  if (rc != SQLITE_OK) return Error{err ? err.get() : sqlite3_errmsg(db_)};
  return {};
}

Status Database::open(const std::string& path) {
  std::lock_guard<std::mutex> lock(mu_);
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  Handle<sqlite3, sqlite3_close> opened(raw);
  if (rc != SQLITE_OK) return Error{opened ? sqlite3_errmsg(opened.get()) : sqlite3_errstr(rc)};
  sqlite3* db = opened.release();
  // Other processes may hold the file briefly (a second instance, a backup tool).
  sqlite3_busy_timeout(db, 5000);
  // A property of each connection: without it deleting a host keeps its forwards.
  sqlite3_exec(db, "PRAGMA foreign_keys=ON;", nullptr, nullptr, nullptr);
  // In WAL mode NORMAL keeps the file consistent on a crash and avoids one
  // fsync per statement (a 10,000-host import would otherwise take minutes).
  sqlite3_exec(db, "PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
  db_ = db;
  return {};
}

Status Database::close() {
  std::lock_guard<std::mutex> lock(mu_);
  if (!db_) return {};
  int rc = sqlite3_close(db_);
  if (rc != SQLITE_OK) return Error{sqlite3_errstr(rc)};
  db_ = nullptr;
  return {};
}

}  // namespace kelvor::store
