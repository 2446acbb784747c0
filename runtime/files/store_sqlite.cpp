#include "runtime/files/store_sqlite.h"

#include <cerrno>

#include "runtime/errors.h"
#include "runtime/files/internal.h"
#include "runtime/files/testing.h"

namespace cz::store {

int code_from_errno(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return kFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case ENOMEM:
      return kInsufficientMemory;
    default:
      return kFileSystemError;
  }
}

Status from_sqlite(int rc, sqlite3* db) {
  if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return {};
  std::string detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  switch (rc & 0xFF) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
    case SQLITE_CONSTRAINT:  // a row the declaration's constraints refuse
      return Status::posting(kInvalidDataFile, detail);
    case SQLITE_FULL:
      return Status::posting(kDiskFull, detail);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Status::posting(kFileLocked, detail);
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_READONLY:
      return Status::posting(kAccessDenied, detail);
    case SQLITE_NOMEM:
      return Status::posting(kInsufficientMemory, detail);
    case SQLITE_CANTOPEN: {
      int err = db ? sqlite3_system_errno(db) : 0;
      return Status::posting(err != 0 ? code_from_errno(err) : kFileSystemError, detail);
    }
    case SQLITE_IOERR: {
      // The unix VFS reports a full disk on write as SQLITE_FULL but EFBIG (a
      // file size limit) and a full quota as I/O errors; the errno tells them
      // apart. SQLite asks for the errno only after it has cleaned up, when it
      // may be gone, so the write's own errno is kept as it failed.
      int err = db ? sqlite3_system_errno(db) : 0;
      if (err == 0 && rc == SQLITE_IOERR_WRITE) err = last_write_errno();
      int code = code_from_errno(err);
      return Status::posting(code == kDiskFull ? kDiskFull : kFileSystemError, detail);
    }
    default:
      return Status::posting(kFileSystemError, detail);
  }
}

namespace {

thread_local int write_errno = 0;

}  // namespace

int last_write_errno() {
  return write_errno;
}

namespace {

// The VFS new connections use; "" is the file services' own (files_vfs()
// below), another one a test's (files_testing::use_vfs()).
std::string& vfs() {
  static std::string name;
  return name;
}

// Opens a journal that is there already without O_CREAT. SQLite syncs the
// directory after the first write to a journal it opened with O_CREAT, so
// that the journal's name is on the disk before the database is written; a
// journal kept from one commit to the next (journal_mode TRUNCATE) has been
// there since the first, and the sync would be one of five per commit spent
// on nothing.
int open_base(sqlite3_vfs* base, sqlite3_filename name, sqlite3_file* file, int flags,
              int* out_flags) {
  if (name && (flags & SQLITE_OPEN_MAIN_JOURNAL) && (flags & SQLITE_OPEN_CREATE)) {
    int rc = base->xOpen(base, name, file, flags & ~SQLITE_OPEN_CREATE, out_flags);
    if (rc == SQLITE_OK) return rc;
  }
  return base->xOpen(base, name, file, flags, out_flags);
}

// Each file keeps SQLite's own methods but for xWrite, which notes the errno
// of a failed write (last_write_errno()). The unix VFS uses a few method
// tables, one per locking style; each gets its copy once.
struct WriteNoting {
  const sqlite3_io_methods* base = nullptr;
  sqlite3_io_methods noting{};
};
WriteNoting noting_tables[8];

int noting_write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset);

const sqlite3_io_methods* noting_methods(const sqlite3_io_methods* base) {
  for (WriteNoting& t : noting_tables) {
    if (t.base == base) return &t.noting;
    if (!t.base) {
      t.base = base;
      t.noting = *base;
      t.noting.xWrite = noting_write;
      return &t.noting;
    }
  }
  return base;  // more styles than expected: such files simply keep the base methods
}

int noting_write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  for (const WriteNoting& t : noting_tables) {
    if (&t.noting != file->pMethods) continue;
    errno = 0;
    int rc = t.base->xWrite(file, data, amount, offset);
    write_errno = rc == SQLITE_OK ? 0 : errno;
    return rc;
  }
  return SQLITE_IOERR_WRITE;  // not reached: only files given these methods come here
}

int open_keeping_journals(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags,
                          int* out_flags) {
  int rc = open_base(static_cast<sqlite3_vfs*>(vfs->pAppData), name, file, flags, out_flags);
  if (rc == SQLITE_OK && file->pMethods) file->pMethods = noting_methods(file->pMethods);
  return rc;
}

// SQLite's own VFS with those two changes, registered once.
const char* files_vfs() {
  static sqlite3_vfs v = [] {
    sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    sqlite3_vfs made = *base;
    made.zName = "cadenzo";
    made.pAppData = base;
    made.xOpen = open_keeping_journals;
    made.pNext = nullptr;
    return made;
  }();
  static const bool registered = sqlite3_vfs_register(&v, 0) == SQLITE_OK;
  return registered ? v.zName : nullptr;
}

}  // namespace

Status Db::open(const std::string& path, int flags) {
  close();
  const char* v = vfs().empty() ? files_vfs() : vfs().c_str();
  int rc = sqlite3_open_v2(path.c_str(), &db_, flags, v);
  if (db_) sqlite3_extended_result_codes(db_, 1);
  if (rc != SQLITE_OK) {
    Status s = from_sqlite(rc, db_);
    close();
    return s;
  }
  return {};
}

void Db::close() {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

Status prepare(sqlite3* db, std::string_view sql, Stmt* out) {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                              SQLITE_PREPARE_PERSISTENT, &s, nullptr);
  *out = Stmt(s);
  return from_sqlite(rc, db);
}

Status exec(sqlite3* db, const std::string& sql) {
  return from_sqlite(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db);
}

Status run(const Stmt& stmt) {
  int rc;
  do {
    rc = sqlite3_step(stmt.get());
  } while (rc == SQLITE_ROW);
  Status s = from_sqlite(rc, sqlite3_db_handle(stmt.get()));
  sqlite3_reset(stmt.get());
  return s;
}

std::string quoted(std::string_view identifier) {
  std::string out = "\"";
  for (char c : identifier) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace cz::store

namespace cz::files_detail {
namespace {
int lock_wait_set = 0;  // 0: kLockWaitMilliseconds
}  // namespace

int lock_wait_milliseconds() {
  return lock_wait_set > 0 ? lock_wait_set : kLockWaitMilliseconds;
}

}  // namespace cz::files_detail

namespace cz::files_testing {

void use_vfs(std::string name) {
  store::vfs() = std::move(name);
}

void set_lock_wait(int milliseconds) {
  files_detail::lock_wait_set = milliseconds;
}

}  // namespace cz::files_testing
