// Writing: add, put and del, each one transaction over the data file and all
// its key files. SQLite commits a transaction over attached databases in
// rollback-journal mode atomically (through a super-journal), and with
// synchronous FULL the commit is on the disk when COMMIT returns.
//
// Inside the transaction the data file's generation (moved on by the
// triggers of every change) is read before and after the change: before, to
// make sure the key files still match the records (another SQLite tool may
// have changed them while the file was open: 46), after, to stamp the key
// files with it.
#include <cstdint>

#include "runtime/errors.h"
#include "runtime/files/files.h"
#include "runtime/files/internal.h"
#include "runtime/files/record.h"

namespace cz {

using store::Status;

namespace files_detail {
namespace {

Status read_generation(File::State& st, std::int64_t* out) {
  sqlite3_stmt* q = st.read_generation.get();
  int rc = sqlite3_step(q);
  if (rc == SQLITE_ROW) *out = sqlite3_column_int64(q, 0);
  sqlite3_reset(q);
  if (rc == SQLITE_ROW) return {};
  if (rc == SQLITE_DONE) return Status::error(kInvalidDataFile, "the stamp row is gone");
  return store::from_sqlite(rc, st.db.get());
}

// Runs `change` in one write transaction with the key files' stamps; on any
// failure everything is rolled back and the files are as they were.
template <class Change>
Status transaction(File& file, Change change) {
  File::State& st = file.state();
  drop_cursor(st);
  Status s = store::run(st.begin);
  if (!s.ok()) return s;
  std::int64_t generation = 0;
  s = read_generation(st, &generation);
  if (s.ok() && generation != st.generation)
    s = Status::error(kKeyFileMustBeRebuilt, "the records were changed by another program");
  if (s.ok()) s = change();
  if (s.ok()) s = read_generation(st, &generation);
  for (KeyStatements& k : st.keys) {
    if (!s.ok()) break;
    sqlite3_bind_int64(k.stamp.get(), 1, generation);
    s = store::run(k.stamp);
  }
  if (s.ok()) s = store::run(st.commit);
  if (!s.ok()) {
    // A failed statement or COMMIT may already have ended the transaction.
    if (!sqlite3_get_autocommit(st.db.get())) (void)store::run(st.rollback);
    return s;
  }
  st.generation = generation;
  return {};
}

// The lowest free position, else one past the highest in use.
Status choose_position(File::State& st, std::int32_t* pos) {
  sqlite3_stmt* q = st.lowest_free.get();
  int rc = sqlite3_step(q);
  std::int64_t p = rc == SQLITE_ROW ? sqlite3_column_int64(q, 0) : 0;
  sqlite3_reset(q);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return store::from_sqlite(rc, st.db.get());
  if (rc == SQLITE_DONE) {
    q = st.highest.get();
    rc = sqlite3_step(q);
    p = rc == SQLITE_ROW ? sqlite3_column_int64(q, 0) + 1 : 0;
    sqlite3_reset(q);
    if (rc != SQLITE_ROW) return store::from_sqlite(rc, st.db.get());
  }
  if (p < 1 || p > INT32_MAX) return Status::error(kDiskFull, "no record position left");
  *pos = static_cast<std::int32_t>(p);
  return {};
}

void compute_keys(const File& file, const unsigned char* record, std::vector<KeyValue>* out) {
  const FileDecl& d = file.decl();
  out->resize(d.keys.size());
  for (std::size_t k = 0; k < d.keys.size(); ++k)
    key_value(d.fields[d.keys[k].field], record, &(*out)[k]);
}

// The record as it is on disk at `pos`, for the key entries to remove.
Status read_old_keys(File& file, std::int32_t pos) {
  File::State& st = file.state();
  sqlite3_stmt* q = st.get.get();
  sqlite3_bind_int64(q, 1, pos);
  int rc = sqlite3_step(q);
  Status s;
  st.old_record.assign(file.record(), file.record() + file.decl().record_size);
  if (rc == SQLITE_ROW)
    s = read_fields(q, kFirstFieldColumn, file.decl(), st.old_record.data(), &st.record_scratch);
  else if (rc == SQLITE_DONE)
    s = Status::error(kRecordNotFound, "the record was deleted by another program");
  else
    s = store::from_sqlite(rc, st.db.get());
  sqlite3_reset(q);
  if (s.ok()) compute_keys(file, st.old_record.data(), &st.old_keys);
  return s;
}

Status key_entry(const store::Stmt& stmt, const KeyValue& v, std::int32_t pos) {
  bind_key(stmt.get(), 1, v);
  sqlite3_bind_int64(stmt.get(), 2, pos);
  return store::run(stmt);
}

Status erase_key_entry(File::State& st, std::size_t k, std::int32_t pos) {
  Status s = key_entry(st.keys[k].erase, st.old_keys[k], pos);
  if (s.ok() && sqlite3_changes(st.db.get()) != 1)
    return Status::error(kKeyFileMustBeRebuilt, "a record without its key entry");
  return s;
}

Status write_record(File& file, const store::Stmt& stmt, std::int32_t pos) {
  File::State& st = file.state();
  bind_fields(stmt.get(), 2, file.decl(), file.record(), &st.texts);
  sqlite3_bind_int64(stmt.get(), 1, pos);
  return store::run(stmt);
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
  Status s = transaction(file, [&] {
    Status s = choose_position(st, &pos);
    if (s.ok()) s = write_record(file, st.insert, pos);
    for (std::size_t k = 0; s.ok() && k < st.keys.size(); ++k)
      s = key_entry(st.keys[k].insert, st.new_keys[k], pos);
    return s;
  });
  if (!s.ok()) return post(s);
  st.current = pos;
  clear_error();
}

void put(File& file) {
  if (!has_current(file)) return post(kRecordNotAvailable);
  File::State& st = file.state();
  std::int32_t pos = st.current;
  compute_keys(file, file.record(), &st.new_keys);
  post(transaction(file, [&] {
    Status s = read_old_keys(file, pos);
    if (s.ok()) s = write_record(file, st.update, pos);
    for (std::size_t k = 0; s.ok() && k < st.keys.size(); ++k) {
      if (st.old_keys[k] == st.new_keys[k]) continue;
      s = erase_key_entry(st, k, pos);
      if (s.ok()) s = key_entry(st.keys[k].insert, st.new_keys[k], pos);
    }
    return s;
  }));
}

void del(File& file) {
  if (!has_current(file)) return post(kRecordNotAvailable);
  File::State& st = file.state();
  std::int32_t pos = st.current;
  Status s = transaction(file, [&] {
    Status s = read_old_keys(file, pos);
    if (s.ok()) {
      sqlite3_bind_int64(st.erase.get(), 1, pos);
      s = store::run(st.erase);
    }
    for (std::size_t k = 0; s.ok() && k < st.keys.size(); ++k) s = erase_key_entry(st, k, pos);
    return s;
  });
  if (!s.ok()) return post(s);
  st.current = 0;
  clear_error();
}

}  // namespace cz
