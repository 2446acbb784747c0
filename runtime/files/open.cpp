// Opening, creating, rebuilding and closing data files.
//
// Open reads a fixed handful of pages whatever the file holds (the header,
// the schema, the META rows), so it costs the same at a million records as at
// none, and never writes: the only write SQLite may make during open is the
// rollback of a hot journal left by a crash, which is how an interrupted
// transaction is undone.
//
// Create and build make each new file under a temporary name (NAME.tmp),
// without a journal, fsync it and rename it over the old one, so a crash
// leaves either the old file or the complete new one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "runtime/errors.h"
#include "runtime/files/files.h"
#include "runtime/files/internal.h"
#include "runtime/files/layout.h"
#include "runtime/files/record.h"
#include "runtime/program.h"

namespace cz {

using store::quoted;
using store::Status;
using store::Stmt;

File::File(const FileDecl& decl, void* record)
    : decl_(decl),
      record_(static_cast<unsigned char*>(record)),
      state_(std::make_unique<State>()) {}

File::~File() = default;

namespace files_detail {
namespace {

constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
constexpr int kCreateFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
// A lock another program holds is waited for this long before 32 is posted.
constexpr int kBusyMilliseconds = 250;
constexpr int kFileIdBytes = 16;
constexpr int kPageSize = 4096;

std::string tmp_path(const std::string& path) {
  return path + ".tmp";
}

// The settings every connection runs with, for schema `schema`: a rollback
// journal (the only mode in which SQLite commits atomically across the
// attached files) synced fully, so a call that returned survives a crash.
Status configure(sqlite3* db, const std::string& schema) {
  std::string s = quoted(schema) + ".";
  return store::exec(db, "PRAGMA " + s + "journal_mode = DELETE; PRAGMA " + s +
                             "synchronous = FULL; PRAGMA " + s +
                             "cache_size = " + std::to_string(-kDefaultCacheKiB));
}

Status read_schema(sqlite3* db, const std::string& schema, std::vector<SchemaEntry>* out) {
  Stmt q;
  Status s = store::prepare(
      db, "SELECT type, name, sql FROM " + quoted(schema) + ".sqlite_schema ORDER BY name", &q);
  if (!s.ok()) return s;
  int rc;
  while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) {
    auto text = [&](int c) {
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(q.get(), c));
      return std::string(t ? t : "");
    };
    out->push_back({text(0), text(1), text(2)});
  }
  return store::from_sqlite(rc, db);
}

struct Meta {
  std::string file_id, layout;
  std::int64_t generation = 0;
};

// The stamp row; false when there is none or it has the wrong types.
Status read_meta(sqlite3* db, const std::string& schema, Meta* meta, bool* found) {
  Stmt q;
  Status s = store::prepare(db,
                            "SELECT \"FILE_ID\", \"LAYOUT\", \"GENERATION\" FROM " +
                                quoted(schema) + "." + quoted(kMetaTable) + " WHERE \"ID\" = 1",
                            &q);
  if (!s.ok()) return s;
  int rc = sqlite3_step(q.get());
  *found = rc == SQLITE_ROW && sqlite3_column_type(q.get(), 0) == SQLITE_BLOB &&
           sqlite3_column_type(q.get(), 1) == SQLITE_TEXT &&
           sqlite3_column_type(q.get(), 2) == SQLITE_INTEGER;
  if (*found) {
    const void* id = sqlite3_column_blob(q.get(), 0);
    meta->file_id.assign(static_cast<const char*>(id ? id : ""),
                         static_cast<std::size_t>(sqlite3_column_bytes(q.get(), 0)));
    meta->layout = reinterpret_cast<const char*>(sqlite3_column_text(q.get(), 1));
    meta->generation = sqlite3_column_int64(q.get(), 2);
  }
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? Status() : store::from_sqlite(rc, db);
}

// The connection to the data file, checked to be a data file of this
// declaration: 36 when it is not a sound SQLite database, 47 when it is one of
// another layout.
Status connect_data(File& file) {
  File::State& st = file.state();
  const FileDecl& decl = file.decl();
  std::string path = data_path(decl);
  Status s = probe_database(path, kInvalidDataFile);
  if (!s.ok()) return s;
  s = st.db.open(path, kOpenFlags);
  if (!s.ok()) return s;
  sqlite3* db = st.db.get();
  sqlite3_busy_timeout(db, kBusyMilliseconds);
  if (!(s = configure(db, "main")).ok()) return s;
  std::vector<SchemaEntry> schema;
  if (!(s = read_schema(db, "main", &schema)).ok()) return s;
  if (schema != data_schema(decl))
    return Status::error(kInvalidRecordLayout, path + " has other tables than the declaration");
  Meta meta;
  bool found = false;
  if (!(s = read_meta(db, "main", &meta, &found)).ok()) return s;
  if (!found) return Status::error(kInvalidDataFile, path + " has no stamp");
  if (meta.layout != data_layout(decl))
    return Status::error(kInvalidRecordLayout, path + " is stamped " + meta.layout);
  st.file_id = meta.file_id;
  st.generation = meta.generation;
  return {};
}

// Attaches key file k and checks that it is the key file of this data file in
// its current state. Every failure but a lock or memory is 46: the cure for a
// key file that is missing, damaged, foreign or stale is the same rebuild.
Status attach_key(File& file, std::size_t k) {
  File::State& st = file.state();
  const FileDecl& decl = file.decl();
  std::string path = key_path(decl, k), schema = key_schema(k);
  auto must_rebuild = [&](const Status& why) {
    int code = why.code();
    if (code == kFileLocked || code == kInsufficientMemory) return why;
    return Status::error(kKeyFileMustBeRebuilt, path + ": " + why.detail());
  };
  Status s = probe_database(path, kKeyFileMustBeRebuilt);
  if (!s.ok()) return must_rebuild(s);
  Stmt attach;
  if (!(s = store::prepare(st.db.get(), "ATTACH DATABASE ?1 AS " + quoted(schema), &attach)).ok())
    return s;
  sqlite3_bind_text(attach.get(), 1, path.c_str(), -1, SQLITE_TRANSIENT);
  if (!(s = store::run(attach)).ok()) return must_rebuild(s);
  if (!(s = configure(st.db.get(), schema)).ok()) return must_rebuild(s);
  std::vector<SchemaEntry> entries;
  if (!(s = read_schema(st.db.get(), schema, &entries)).ok()) return must_rebuild(s);
  if (entries != key_file_schema(decl, k))
    return must_rebuild(Status::error(kKeyFileMustBeRebuilt, "other tables"));
  Meta meta;
  bool found = false;
  if (!(s = read_meta(st.db.get(), schema, &meta, &found)).ok()) return must_rebuild(s);
  if (!found || meta.file_id != st.file_id || meta.layout != key_layout(decl, k))
    return must_rebuild(Status::error(kKeyFileMustBeRebuilt, "belongs to another data file"));
  if (meta.generation != st.generation)
    return must_rebuild(Status::error(kKeyFileMustBeRebuilt, "older than the data file"));
  return {};
}

Status prepare_order(sqlite3* db, const FileDecl& decl, int order, OrderStatements* out) {
  std::string pos = quoted(kPosColumn);
  std::string from, value, where, by;
  if (order == kPhysical) {
    from = "SELECT NULL, " + pos + ", " + pos + ", " + field_columns(decl) + " FROM \"main\"." +
           quoted(kRecordTable);
    where = " WHERE " + pos + " %s ?2";
    by = " ORDER BY " + pos + " %s";
  } else {
    std::string schema = key_schema(static_cast<std::size_t>(order - 1));
    from = "SELECT k.\"VALUE\", k." + pos + ", r." + pos + ", " + field_columns(decl, "r.") +
           " FROM " + quoted(schema) + "." + quoted(kKeyTable) + " AS k LEFT JOIN \"main\"." +
           quoted(kRecordTable) + " AS r ON r." + pos + " = k." + pos;
    where = " WHERE (k.\"VALUE\", k." + pos + ") %s (?1, ?2)";
    by = " ORDER BY k.\"VALUE\" %s, k." + pos + " %s";
  }
  auto fill = [](std::string pattern, const char* what) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      if (pattern.compare(i, 2, "%s") == 0) {
        out += what;
        ++i;
      } else {
        out += pattern[i];
      }
    }
    return out;
  };
  const char* cmp[2] = {">", "<"};
  const char* dir[2] = {"ASC", "DESC"};
  for (int d = 0; d < 2; ++d) {
    Status s = store::prepare(db, from + fill(by, dir[d]), &out->all[d]);
    if (!s.ok()) return s;
    s = store::prepare(db, from + fill(where, cmp[d]) + fill(by, dir[d]), &out->beyond[d]);
    if (!s.ok()) return s;
  }
  return {};
}

Status prepare_statements(File& file) {
  File::State& st = file.state();
  const FileDecl& decl = file.decl();
  sqlite3* db = st.db.get();
  std::string record = "\"main\"." + quoted(kRecordTable);
  std::string pos = quoted(kPosColumn);
  std::string params, sets;
  for (std::size_t i = 0; i < decl.fields.size(); ++i) {
    std::string p = "?" + std::to_string(i + 2);
    params += ", " + p;
    sets += std::string(i ? ", " : "") + quoted(decl.fields[i].name) + " = " + p;
  }
  struct {
    Stmt* stmt;
    std::string sql;
  } fixed[] = {
      {&st.get, "SELECT NULL, " + pos + ", " + pos + ", " + field_columns(decl) + " FROM " +
                    record + " WHERE " + pos + " = ?1"},
      {&st.insert, "INSERT INTO " + record + "(" + pos + ", " + field_columns(decl) +
                       ") VALUES (?1" + params + ")"},
      {&st.update, "UPDATE " + record + " SET " + sets + " WHERE " + pos + " = ?1"},
      {&st.erase, "DELETE FROM " + record + " WHERE " + pos + " = ?1"},
      {&st.lowest_free,
       "SELECT " + pos + " FROM \"main\"." + quoted(kFreeTable) + " ORDER BY " + pos + " LIMIT 1"},
      {&st.highest, "SELECT max(" + pos + ") FROM " + record},
      {&st.read_generation,
       "SELECT \"GENERATION\" FROM \"main\"." + quoted(kMetaTable) + " WHERE \"ID\" = 1"},
      {&st.begin, "BEGIN IMMEDIATE"},
      {&st.commit, "COMMIT"},
      {&st.rollback, "ROLLBACK"},
  };
  for (auto& f : fixed) {
    Status s = store::prepare(db, f.sql, f.stmt);
    if (!s.ok()) return s;
  }
  st.orders.resize(decl.keys.size() + 1);
  st.keys.resize(decl.keys.size());
  for (std::size_t o = 0; o < st.orders.size(); ++o) {
    Status s = prepare_order(db, decl, static_cast<int>(o), &st.orders[o]);
    if (!s.ok()) return s;
  }
  for (std::size_t k = 0; k < decl.keys.size(); ++k) {
    std::string table = quoted(key_schema(k)) + "." + quoted(kKeyTable);
    std::string meta = quoted(key_schema(k)) + "." + quoted(kMetaTable);
    KeyStatements& ks = st.keys[k];
    Status s = store::prepare(
        db, "INSERT INTO " + table + "(\"VALUE\", " + pos + ") VALUES (?1, ?2)", &ks.insert);
    if (s.ok())
      s = store::prepare(db, "DELETE FROM " + table + " WHERE \"VALUE\" = ?1 AND " + pos + " = ?2",
                         &ks.erase);
    if (s.ok())
      s = store::prepare(db, "UPDATE " + meta + " SET \"GENERATION\" = ?1 WHERE \"ID\" = 1",
                         &ks.stamp);
    if (!s.ok()) return s;
  }
  return {};
}

// --- making new files ------------------------------------------------------

// Makes a fresh database at `path` (replacing a leftover one) holding
// `schema`, without a journal: until it is renamed into place nothing depends
// on it. `fill` adds the rows.
template <class Fill>
Status make_database(const std::string& path, const std::vector<SchemaEntry>& schema, Fill fill) {
  unlink(path.c_str());
  // Made here rather than by SQLite, whose retry of a failed open loses the
  // errno (EACCES in a read-only directory would come back as ENOENT).
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return Status::error(store::code_from_errno(errno), "cannot make " + path);
  ::close(fd);
  store::Db db;
  Status s = db.open(path, kCreateFlags);
  if (!s.ok()) return s;
  sqlite3_busy_timeout(db.get(), kBusyMilliseconds);
  std::string ddl = "PRAGMA page_size = " + std::to_string(kPageSize) +
                    "; PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN; ";
  for (const SchemaEntry& e : schema) ddl += e.sql + "; ";
  if (!(s = store::exec(db.get(), ddl + "COMMIT")).ok()) return s;
  if (!(s = fill(db.get())).ok()) return s;
  db.close();
  return sync_file(path);
}

Status insert_meta(sqlite3* db, const std::string& file_id, const std::string& layout,
                   std::int64_t generation) {
  Stmt q;
  Status s = store::prepare(db,
                            "INSERT INTO " + quoted(kMetaTable) +
                                "(\"ID\", \"FILE_ID\", \"LAYOUT\", \"GENERATION\") "
                                "VALUES (1, ?1, ?2, ?3)",
                            &q);
  if (!s.ok()) return s;
  sqlite3_bind_blob(q.get(), 1, file_id.data(), static_cast<int>(file_id.size()), SQLITE_STATIC);
  sqlite3_bind_text(q.get(), 2, layout.data(), static_cast<int>(layout.size()), SQLITE_STATIC);
  sqlite3_bind_int64(q.get(), 3, generation);
  return store::run(q);
}

// Key file k of the data file at its current state, made under its temporary
// name from one read of the data file, so entries and stamp agree.
Status make_key_file(const FileDecl& decl, std::size_t k) {
  const FieldDecl& f = decl.fields[decl.keys[k].field];
  return make_database(tmp_path(key_path(decl, k)), key_file_schema(decl, k), [&](sqlite3* db) {
    Status s = register_key_function(db);
    if (!s.ok()) return s;
    Stmt attach;
    if (!(s = store::prepare(db, "ATTACH DATABASE ?1 AS \"data\"", &attach)).ok()) return s;
    std::string path = data_path(decl);
    sqlite3_bind_text(attach.get(), 1, path.c_str(), -1, SQLITE_TRANSIENT);
    if (!(s = store::run(attach)).ok()) return s;
    // The sort may use worker threads. The default page cache is kept on
    // purpose: it also sizes the sorter's runs, and SQLite merges runs of
    // that size faster than it sorts one large run in memory.
    if (!(s = store::exec(db, "PRAGMA threads = 4; BEGIN")).ok()) return s;
    Meta meta;
    bool found = false;
    if (!(s = read_meta(db, "data", &meta, &found)).ok()) return s;
    if (!found) return Status::error(kInvalidDataFile, "no stamp");
    std::string column = quoted(f.name);
    std::string value = f.type == FieldType::String
                            ? "cadenzo_key(" + column + ", " + std::to_string(f.width) + ")"
                            : column;
    std::string pos = quoted(kPosColumn);
    s = store::exec(db, "INSERT INTO " + quoted(kKeyTable) + "(\"VALUE\", " + pos + ") SELECT " +
                            value + ", " + pos + " FROM \"data\"." + quoted(kRecordTable) +
                            " ORDER BY 1, 2");
    if (!s.ok()) return s;
    if (!(s = insert_meta(db, meta.file_id, key_layout(decl, k), meta.generation)).ok()) return s;
    return store::exec(db, "COMMIT");
  });
}

// Renames the made files over their targets. A journal left beside a target
// by a crash belongs to the file being replaced and would be rolled back
// into the new one, so it goes first.
Status install(const std::vector<std::string>& targets) {
  for (const std::string& t : targets) {
    unlink((t + "-journal").c_str());
    if (rename(tmp_path(t).c_str(), t.c_str()) != 0)
      return Status::error(store::code_from_errno(errno), "rename " + t);
  }
  return sync_directory();
}

void remove_tmp(const std::vector<std::string>& targets) {
  for (const std::string& t : targets) unlink(tmp_path(t).c_str());
}

}  // namespace

Status open_file(File& file) {
  File::State& st = file.state();
  Status s = connect_data(file);
  for (std::size_t k = 0; s.ok() && k < file.decl().keys.size(); ++k) s = attach_key(file, k);
  if (s.ok()) s = prepare_statements(file);
  if (!s.ok()) {
    close_file(file);
    return s;
  }
  st.open = true;
  return {};
}

void close_file(File& file) {
  File::State& st = file.state();
  drop_cursor(st);
  st.orders.clear();
  st.keys.clear();
  for (Stmt* q : {&st.get, &st.insert, &st.update, &st.erase, &st.lowest_free, &st.highest,
                  &st.read_generation, &st.begin, &st.commit, &st.rollback})
    *q = Stmt();
  st.db.close();
  st.open = false;
  st.current = 0;
  st.seq = Sequence{};
}

void ensure_open(File& file, const char* service) {
  if (file.state().open) return;
  Status s = open_file(file);
  if (!s.ok()) fatal(file, service, s);
}

void fatal(const File& file, const char* service, const Status& s) {
  std::string op = std::string(service) + " " + file.decl().dos_name;
  fatal_error(op, s.code(), error_text(s.code()));
}

}  // namespace files_detail

using namespace files_detail;

void open(File& file) {
  if (file.state().open) return clear_error();
  post(open_file(file));
}

void create(File& file) {
  close_file(file);
  const FileDecl& decl = file.decl();
  std::string file_id(kFileIdBytes, '\0');
  sqlite3_randomness(kFileIdBytes, file_id.data());
  std::vector<std::string> targets;
  Status s;
  for (std::size_t k = 0; s.ok() && k < decl.keys.size(); ++k) {
    targets.push_back(key_path(decl, k));
    s = make_database(tmp_path(targets.back()), key_file_schema(decl, k), [&](sqlite3* db) {
      return insert_meta(db, file_id, key_layout(decl, k), 0);
    });
  }
  // The data file goes in last: until then an interrupted create leaves the
  // old data file, whose key files are then foreign (46), or none (2).
  if (s.ok()) {
    targets.push_back(data_path(decl));
    s = make_database(tmp_path(targets.back()), data_schema(decl),
                      [&](sqlite3* db) { return insert_meta(db, file_id, data_layout(decl), 0); });
  }
  if (s.ok()) s = install(targets);
  if (!s.ok()) remove_tmp(targets);
  post(s);
}

void build(File& file) {
  close_file(file);
  const FileDecl& decl = file.decl();
  // The data file must be sound before key files are made from it.
  Status s = connect_data(file);
  close_file(file);
  std::vector<std::string> targets;
  for (std::size_t k = 0; s.ok() && k < decl.keys.size(); ++k) {
    targets.push_back(key_path(decl, k));
    s = make_key_file(decl, k);
  }
  if (s.ok()) s = install(targets);
  if (!s.ok()) remove_tmp(targets);
  // A rebuilt file is left open, as open() would leave it.
  if (s.ok()) s = open_file(file);
  post(s);
}

void close(File& file) {
  close_file(file);
  clear_error();
}

std::string name(const File& file) {
  clear_error();
  return file.decl().dos_name;
}

}  // namespace cz
