// The few SQLite handles the file services hold, owned, and how SQLite's and
// the system's failures become the Status (runtime/status.h) every storage
// step returns, with the error code the file services would post. Only
// runtime/files/*.cpp use this header; the procedures see nothing of SQLite.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/status.h"

namespace cz::store {

// The error code of a failed system call's errno: 2 for ENOENT, 5 for
// EACCES/EPERM/EROFS, 39 for ENOSPC/EDQUOT/EFBIG, 90 otherwise.
int code_from_errno(int err);

// The errno of the last write to a data or key file on this thread that
// failed, 0 when the last write succeeded. SQLite's own errno report comes
// too late for a failed write (it asks after cleaning up); this one does not.
int last_write_errno();

// The status of an SQLite result code on `db` (may be null). Success codes
// (SQLITE_OK, SQLITE_ROW, SQLITE_DONE) give ok(); the others map as
// docs/data-files.md tabulates (busy 32, full 39, corrupt, not a database or a
// constraint broken 36, I/O errors by their errno).
Status from_sqlite(int rc, sqlite3* db);

// An owned prepared statement.
class Stmt {
 public:
  Stmt() = default;
  explicit Stmt(sqlite3_stmt* s) : s_(s) {}
  ~Stmt() { sqlite3_finalize(s_); }
  Stmt(Stmt&& o) noexcept : s_(std::exchange(o.s_, nullptr)) {}
  Stmt& operator=(Stmt&& o) noexcept {
    if (this != &o) {
      sqlite3_finalize(s_);
      s_ = std::exchange(o.s_, nullptr);
    }
    return *this;
  }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  sqlite3_stmt* get() const { return s_; }
  explicit operator bool() const { return s_ != nullptr; }
  // Ends a run of the statement, releasing what it holds (its read lock);
  // keeps the bindings.
  void reset() const {
    if (s_) sqlite3_reset(s_);
  }

 private:
  sqlite3_stmt* s_ = nullptr;
};

// An owned connection.
class Db {
 public:
  Db() = default;
  ~Db() { close(); }
  Db(Db&& o) noexcept : db_(std::exchange(o.db_, nullptr)) {}
  Db& operator=(Db&& o) noexcept {
    if (this != &o) {
      close();
      db_ = std::exchange(o.db_, nullptr);
    }
    return *this;
  }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  // Opens `path` with SQLITE_OPEN_* `flags` through the VFS the file services
  // use (runtime/files/testing.h can choose one). Extended result codes are on.
  Status open(const std::string& path, int flags);
  void close();
  sqlite3* get() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// Prepares one fixed statement, kept for reuse.
Status prepare(sqlite3* db, std::string_view sql, Stmt* out);
// Runs fixed statements that bind nothing and return no rows worth reading.
Status exec(sqlite3* db, const std::string& sql);
// Runs a prepared statement to its end and resets it.
Status run(const Stmt& stmt);

// An SQL identifier in double quotes: NAME -> "NAME".
std::string quoted(std::string_view identifier);

}  // namespace cz::store
