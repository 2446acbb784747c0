// Writing: add, add_all, replace_all, put and del, each one transaction over
// the data file and all its key files. The data file's commit is on the disk when COMMIT returns;
// the key files are derived data, written in the same transaction without a
// sync and trusted afterwards only as runtime/files/open.cpp explains. Only
// the data file's journal counts for the commit, so SQLite commits without a
// super-journal, and a write that fails in any file is rolled back in all.
//
// Inside the transaction the stamps are read before the change and after it:
// before, to make sure the data file and every key file still carry the stamp
// open found them to match (another SQLite tool may have changed one while
// the file was open: 46); after, to stamp the key files with the data file's
// new stamp, which its triggers made (or, in a bulk change, the change
// itself: see add_many).
#include <cstdint>

#include "runtime/errors.h"
#include "runtime/files/files.h"
#include "runtime/files/internal.h"
#include "runtime/files/layout.h"
#include "runtime/files/record.h"

namespace cz {

namespace files_detail {
namespace {

Status read_stamp(File::State& st, const store::Stmt& stmt, std::string* out) {
  sqlite3_stmt* q = stmt.get();
  int rc = sqlite3_step(q);
  if (rc == SQLITE_ROW) {
    const void* b = sqlite3_column_blob(q, 0);
    out->assign(static_cast<const char*>(b ? b : ""),
                static_cast<std::size_t>(sqlite3_column_bytes(q, 0)));
  }
  sqlite3_reset(q);
  if (rc == SQLITE_ROW) return {};
  if (rc == SQLITE_DONE) return Status::posting(kInvalidDataFile, "the stamp row is gone");
  return store::from_sqlite(rc, st.db.get());
}

// Every file still carries the stamp the key files matched at open.
Status check_stamps(File::State& st) {
  std::string stamp;
  Status s = read_stamp(st, st.stmt(kReadStamp), &stamp);
  if (!s.ok()) return s;
  if (stamp != st.stamp)
    return Status::posting(kKeyFileMustBeRebuilt, "the records were changed by another program");
  for (KeyStatements& k : st.keys) {
    s = read_stamp(st, k[kKeyReadStamp], &stamp);
    if (!s.ok()) return s;
    if (stamp != st.stamp)
      return Status::posting(kKeyFileMustBeRebuilt, "a key file was changed by another program");
  }
  return {};
}

// Gives every key file the data file's new stamp.
Status stamp_key_files(File::State& st, std::string* stamp) {
  Status s = read_stamp(st, st.stmt(kReadStamp), stamp);
  if (!s.ok()) return s;
  for (KeyStatements& k : st.keys) {
    sqlite3_bind_blob(k[kKeyWriteStamp].get(), 1, stamp->data(), static_cast<int>(stamp->size()),
                      SQLITE_STATIC);
    s = store::run(k[kKeyWriteStamp]);
    if (!s.ok()) return s;
  }
  return {};
}

template <class Change>
Status change_and_commit(File::State& st, Change change, std::string* stamp) {
  Status s = check_stamps(st);
  if (!s.ok()) return s;
  s = change();
  if (!s.ok()) return s;
  s = stamp_key_files(st, stamp);
  if (!s.ok()) return s;
  return store::run(st.stmt(kCommit));
}

void roll_back(File::State& st) {
  // A failed statement or COMMIT may already have ended the transaction.
  if (!sqlite3_get_autocommit(st.db.get())) (void)store::run(st.stmt(kRollback));
}

// Runs `change` in one write transaction with the key files' stamps; on any
// failure, and when `change` throws, everything is rolled back and the files
// are as they were.
template <class Change>
Status transaction(File& file, Change change) {
  File::State& st = file.state();
  if (st.reading) return Status::posting(kAccessDenied, "the file is open for reading alone");
  drop_cursor(st);
  Status s = begin_writing(file);
  if (!s.ok()) return s;
  s = store::run(st.stmt(kBegin));
  if (!s.ok()) return s;
  std::string stamp;
  try {
    s = change_and_commit(st, change, &stamp);
  } catch (...) {
    roll_back(st);
    throw;
  }
  if (!s.ok()) {
    roll_back(st);
    return s;
  }
  st.stamp = stamp;
  return {};
}

// The position in column 0 of a one-row query; *found is false without a row.
Status read_position(File::State& st, const store::Stmt& stmt, std::int64_t* pos, bool* found) {
  sqlite3_stmt* q = stmt.get();
  int rc = sqlite3_step(q);
  *found = rc == SQLITE_ROW;
  *pos = *found ? sqlite3_column_int64(q, 0) : 0;
  sqlite3_reset(q);
  return store::from_sqlite(rc, st.db.get());
}

// The lowest free position, else one past the highest in use.
Status choose_position(File::State& st, std::int32_t* pos) {
  std::int64_t p = 0;
  bool found = false;
  Status s = read_position(st, st.stmt(kLowestFree), &p, &found);
  if (!s.ok()) return s;
  if (!found) {
    s = read_position(st, st.stmt(kHighest), &p, &found);
    if (!s.ok()) return s;
    p += 1;
  }
  if (p < 1 || p > INT32_MAX) return Status::posting(kDiskFull, "no record position left");
  *pos = static_cast<std::int32_t>(p);
  return {};
}

void compute_keys(const File& file, const unsigned char* record, std::vector<KeyValue>* out) {
  const FileDecl& d = file.decl();
  out->resize(d.keys.size());
  for (std::size_t k = 0; k < d.keys.size(); ++k) key_value(d.key_field(k), record, &(*out)[k]);
}

// The record as it is on disk at `pos`, for the key entries to remove.
Status read_old_keys(File& file, std::int32_t pos) {
  File::State& st = file.state();
  sqlite3_stmt* q = st.stmt(kGet).get();
  sqlite3_bind_int64(q, 1, pos);
  int rc = sqlite3_step(q);
  Status s;
  st.old_record.assign(file.record(), file.record() + file.decl().record_size);
  if (rc == SQLITE_ROW)
    s = read_fields(q, kFirstFieldColumn, file.decl(), st.old_record.data(), &st.record_scratch);
  else if (rc == SQLITE_DONE)
    s = Status::posting(kRecordNotFound, "the record was deleted by another program");
  else
    s = store::from_sqlite(rc, st.db.get());
  sqlite3_reset(q);
  if (!s.ok()) return s;
  compute_keys(file, st.old_record.data(), &st.old_keys);
  return {};
}

Status key_entry(const store::Stmt& stmt, const KeyValue& v, std::int32_t pos) {
  bind_key(stmt.get(), 1, v);
  sqlite3_bind_int64(stmt.get(), 2, pos);
  return store::run(stmt);
}

Status erase_key_entry(File::State& st, std::size_t k, std::int32_t pos) {
  Status s = key_entry(st.keys[k][kKeyErase], st.old_keys[k], pos);
  if (!s.ok()) return s;
  if (sqlite3_changes(st.db.get()) != 1)
    return Status::posting(kKeyFileMustBeRebuilt, "a record without its key entry");
  return {};
}

Status write_record(File& file, Statement stmt, std::int32_t pos) {
  File::State& st = file.state();
  sqlite3_stmt* q = st.stmt(stmt).get();
  bind_fields(q, 2, file.decl(), file.record(), &st.texts);
  sqlite3_bind_int64(q, 1, pos);
  return store::run(st.stmt(stmt));
}

Status insert_record(File& file, std::int32_t pos) {
  File::State& st = file.state();
  Status s = write_record(file, kInsert, pos);
  if (!s.ok()) return s;
  for (std::size_t k = 0; k < st.keys.size(); ++k) {
    s = key_entry(st.keys[k][kKeyInsert], st.new_keys[k], pos);
    if (!s.ok()) return s;
  }
  return {};
}

Status add_record(File& file, std::int32_t* pos) {
  Status s = choose_position(file.state(), pos);
  if (!s.ok()) return s;
  return insert_record(file, *pos);
}

Status put_record(File& file, std::int32_t pos) {
  File::State& st = file.state();
  Status s = read_old_keys(file, pos);
  if (!s.ok()) return s;
  s = write_record(file, kUpdate, pos);
  if (!s.ok()) return s;
  for (std::size_t k = 0; k < st.keys.size(); ++k) {
    if (st.old_keys[k] == st.new_keys[k]) continue;
    s = erase_key_entry(st, k, pos);
    if (!s.ok()) return s;
    s = key_entry(st.keys[k][kKeyInsert], st.new_keys[k], pos);
    if (!s.ok()) return s;
  }
  return {};
}

Status delete_record(File& file, std::int32_t pos) {
  File::State& st = file.state();
  Status s = read_old_keys(file, pos);
  if (!s.ok()) return s;
  sqlite3_bind_int64(st.stmt(kErase).get(), 1, pos);
  s = store::run(st.stmt(kErase));
  if (!s.ok()) return s;
  for (std::size_t k = 0; k < st.keys.size(); ++k) {
    s = erase_key_entry(st, k, pos);
    if (!s.ok()) return s;
  }
  return {};
}

// A bulk change's connection (layout.h: bulk_settings): the triggers and the
// CHECK constraints off while it lives, and on again, however it ends.
// Switching either makes SQLite prepare the statements again at their next
// step, once per change.
class BulkMode {
 public:
  explicit BulkMode(sqlite3* db) : db_(db) { status_ = set(false); }
  ~BulkMode() { (void)set(true); }
  BulkMode(const BulkMode&) = delete;
  BulkMode& operator=(const BulkMode&) = delete;
  const Status& status() const { return status_; }

 private:
  Status set(bool normal) {
    int rc = sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, normal ? 1 : 0, nullptr);
    if (rc != SQLITE_OK) return store::from_sqlite(rc, db_);
    return store::exec(db_, bulk_settings(!normal));
  }
  sqlite3* db_;
  Status status_;
};

// A bulk add's positions, as add() would choose them: the free ones lowest
// first, each taken out of FREE (the trigger's work), then one past the
// highest, counted on without asking again.
class BulkPositions {
 public:
  Status next(File::State& st, std::int32_t* pos) {
    if (beyond_ == 0) {
      std::int64_t p = 0;
      bool found = false;
      Status s = read_position(st, st.stmt(kLowestFree), &p, &found);
      if (!s.ok()) return s;
      if (found) {
        sqlite3_bind_int64(st.stmt(kUnfree).get(), 1, p);
        s = store::run(st.stmt(kUnfree));
        if (!s.ok()) return s;
        *pos = static_cast<std::int32_t>(p);
        return {};
      }
      s = read_position(st, st.stmt(kHighest), &p, &found);
      if (!s.ok()) return s;
      beyond_ = p + 1;
    }
    if (beyond_ > INT32_MAX) return Status::posting(kDiskFull, "no record position left");
    *pos = static_cast<std::int32_t>(beyond_++);
    return {};
  }

 private:
  std::int64_t beyond_ = 0;  // the next new position, once no free one is left
};

// Adds every record `fill` gives, after removing all there are when
// `replace`, as one bulk change. The new stamp is its first write, as the
// first trigger's is in a single add: the journal of a change cut short then
// holds the META page, which bears the file id that tells open the journal
// is the data file's own (runtime/files/disk.h: check_journal).
void add_many(File& file, bool replace, const std::function<bool()>& fill, const char* service) {
  ensure_open(file, service);
  File::State& st = file.state();
  std::int32_t pos = 0;
  BulkMode bulk(st.db.get());
  if (!bulk.status().ok()) return post(bulk.status());
  Status s = transaction(file, [&] {
    Status changed = store::run(st.stmt(kNewStamp));
    if (changed.ok() && replace) changed = store::exec(st.db.get(), erase_all_sql(file.decl()));
    if (!changed.ok()) return changed;
    BulkPositions positions;
    while (fill()) {
      compute_keys(file, file.record(), &st.new_keys);
      Status added = positions.next(st, &pos);
      if (added.ok()) added = insert_record(file, pos);
      if (!added.ok()) return added;
    }
    return Status();
  });
  if (!s.ok()) return post(s);
  if (replace || pos != 0) st.current = pos;
  clear_error();
}

bool has_current(File& file) {
  return file.state().open && file.state().current != 0;
}

}  // namespace
}  // namespace files_detail

using namespace files_detail;

void add(File& file) {
  ensure_open(file, "ADD");
  File::State& st = file.state();
  compute_keys(file, file.record(), &st.new_keys);
  std::int32_t pos = 0;
  Status s = transaction(file, [&] { return add_record(file, &pos); });
  if (!s.ok()) return post(s);
  st.current = pos;
  clear_error();
}

void add_all(File& file, const std::function<bool()>& fill) {
  add_many(file, false, fill, "ADD");
}

void replace_all(File& file, const std::function<bool()>& fill) {
  add_many(file, true, fill, "REPLACE");
}

void put(File& file) {
  if (!has_current(file)) return post(kRecordNotAvailable);
  File::State& st = file.state();
  compute_keys(file, file.record(), &st.new_keys);
  post(transaction(file, [&] { return put_record(file, st.current); }));
}

void del(File& file) {
  if (!has_current(file)) return post(kRecordNotAvailable);
  File::State& st = file.state();
  Status s = transaction(file, [&] { return delete_record(file, st.current); });
  if (!s.ok()) return post(s);
  st.current = 0;
  clear_error();
}

}  // namespace cz
