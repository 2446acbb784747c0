// Opening and closing data files.
//
// Open reads a fixed handful of pages whatever the file holds (the header,
// the schema, the META rows), so it costs the same at a million records as at
// none, and never writes: the only write SQLite may make during open is the
// rollback of a hot journal left by a crash, which is how an interrupted
// transaction is undone.
//
// Why the key files need no sync of their own. The data file commits with a
// rollback journal and syncs fully: a change that returned is on the disk.
// The key files are derived data, changed in the same transaction with their
// journals in memory (enough to roll back a write that failed) and never
// synced while open for writing. They are trusted by open only when all of
// this holds:
//   - CLOSED is 1. Before its first write a key file is marked 0 in a synced
//     transaction of its own, and closing marks it 1 in another, whose sync
//     also puts every earlier write on the disk. A crash, a kill or a power
//     loss in between leaves 0 (or a journal beside the file, next point),
//     and what the file holds may be older than the records or torn;
//   - nothing lies in a journal beside it: a half-done mark, or another
//     program's write that did not finish;
//   - its stamp is the data file's. Every change to the records gives the
//     data file a new random stamp (its triggers do it for other programs
//     too), and every change to a key file's entries gives the key file one:
//     equal stamps mean the same history, and a key file stamped in the
//     transaction that wrote the records lists exactly them.
// Otherwise open reports 46 and build makes the key files from the records.
#include <cctype>
#include <cerrno>
#include <string>

#include "runtime/errors.h"
#include "runtime/files/disk.h"
#include "runtime/files/files.h"
#include "runtime/files/internal.h"
#include "runtime/files/layout.h"
#include "runtime/files/record.h"
#include "runtime/program.h"

namespace cz {

using store::Stmt;

File::File(const FileDecl& decl, void* record)
    : decl_(decl),
      record_(static_cast<unsigned char*>(record)),
      state_(std::make_unique<State>()) {}

File::~File() {
  files_detail::close_file(*this);
}

namespace files_detail {
namespace {

constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
constexpr int kReadFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;

Status read_schema(sqlite3* db, const std::string& schema, std::vector<SchemaEntry>* out) {
  Stmt q;
  Status s = store::prepare(db, read_schema_sql(schema), &q);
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

}  // namespace

namespace {

// The META row read by `sql`, whose stamp column has type `stamp_type` and
// which has a CLOSED column when `closed_column`.
Status read_meta_row(sqlite3* db, const std::string& sql, int stamp_type, bool closed_column,
                     Meta* meta, bool* found) {
  Stmt q;
  Status s = store::prepare(db, sql, &q);
  if (!s.ok()) return s;
  sqlite3_stmt* r = q.get();
  int rc = sqlite3_step(r);
  *found = rc == SQLITE_ROW && sqlite3_column_type(r, 0) == SQLITE_BLOB &&
           sqlite3_column_type(r, 1) == SQLITE_TEXT && sqlite3_column_type(r, 2) == stamp_type &&
           (!closed_column || sqlite3_column_type(r, 3) == SQLITE_INTEGER);
  if (*found) {
    auto blob = [&](int c) {
      const void* b = sqlite3_column_blob(r, c);
      return std::string(static_cast<const char*>(b ? b : ""),
                         static_cast<std::size_t>(sqlite3_column_bytes(r, c)));
    };
    meta->file_id = blob(0);
    meta->layout = reinterpret_cast<const char*>(sqlite3_column_text(r, 1));
    meta->stamp = blob(2);
    meta->closed = closed_column && sqlite3_column_int64(r, 3) == 1;
  }
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? Status() : store::from_sqlite(rc, db);
}

}  // namespace

Status read_meta(sqlite3* db, const std::string& schema, Format format, Meta* meta, bool* found) {
  int stamp_type = format == Format::kCurrent ? SQLITE_BLOB : SQLITE_INTEGER;
  return read_meta_row(db, read_meta_sql(schema, format), stamp_type, false, meta, found);
}

Status read_key_meta(sqlite3* db, const std::string& schema, Meta* meta, bool* found) {
  return read_meta_row(db, read_key_meta_sql(schema), SQLITE_BLOB, true, meta, found);
}

Status attach(sqlite3* db, const std::string& path, const std::string& schema) {
  Stmt q;
  Status s = store::prepare(db, attach_sql(schema), &q);
  if (!s.ok()) return s;
  sqlite3_bind_text(q.get(), 1, path.c_str(), -1, SQLITE_TRANSIENT);
  return store::run(q);
}

namespace {

// The format a schema's header says it has.
Status read_version(sqlite3* db, const std::string& schema, std::int64_t* out) {
  Stmt q;
  Status s = store::prepare(db, read_format_sql(schema), &q);
  if (!s.ok()) return s;
  int rc = sqlite3_step(q.get());
  *out = rc == SQLITE_ROW ? sqlite3_column_int64(q.get(), 0) : -1;
  return store::from_sqlite(rc, db);
}

// An SQLite URI for a path: everything but the plainest characters escaped.
std::string file_uri(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

// The data file's id, read as the file is, without rolling back the journal
// beside it (an immutable connection ignores journals); "" when it cannot be
// read, which a file a crash left half written may be.
std::string file_id_as_it_is(const std::string& path) {
  store::Db db;
  if (!db.open(file_uri(path) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI).ok())
    return "";
  Stmt q;
  if (!store::prepare(db.get(), file_id_sql(), &q).ok() || sqlite3_step(q.get()) != SQLITE_ROW ||
      sqlite3_column_type(q.get(), 0) != SQLITE_BLOB)
    return "";
  const void* b = sqlite3_column_blob(q.get(), 0);
  return std::string(static_cast<const char*>(b),
                     static_cast<std::size_t>(sqlite3_column_bytes(q.get(), 0)));
}

}  // namespace

namespace {

// The data file connected as "main" against the declaration: its schema,
// format and META row (connect's steps after the connection is made).
Status check_data_file(File& file, Format* format, bool* without_views) {
  File::State& st = file.state();
  const FileDecl& decl = file.decl();
  const std::string path = data_path(decl);
  sqlite3* db = st.db.get();
  std::vector<SchemaEntry> schema;
  Status s = read_schema(db, "main", &schema);
  if (!s.ok()) return s;
  std::int64_t version = 0;
  s = read_version(db, "main", &version);
  if (!s.ok()) return s;
  *without_views = false;
  if (version == kFormat && schema == data_schema(decl).all()) {
    *format = Format::kCurrent;
  } else if (version == kFormat && schema == data_schema_without_views(decl).all()) {
    *format = Format::kCurrent;
    *without_views = true;
  } else if (version == kPreviousFormat && schema == data_schema(decl, Format::kPrevious).all()) {
    *format = Format::kPrevious;
  } else {
    return Status::posting(kInvalidRecordLayout, path + " has other tables than the declaration");
  }
  Meta meta;
  bool found = false;
  s = read_meta(db, "main", *format, &meta, &found);
  if (!s.ok()) return s;
  if (!found) return Status::posting(kInvalidDataFile, path + " has no stamp");
  if (meta.layout != data_layout(decl))
    return Status::posting(kInvalidRecordLayout, path + " is stamped " + meta.layout);
  st.file_id = meta.file_id;
  st.stamp = meta.stamp;
  return {};
}

// A key file's journal with content: a write to it that a crash cut short,
// or another program's under way.
Status key_journal() {
  return Status::posting(kKeyFileMustBeRebuilt,
                         "has a journal beside it: a write to it was cut short");
}

// Key file k, attached, against the data file: *found says whether it is a
// key file of this data file and key (comparable) and whether open would
// trust it. The stamp is asked before the CLOSED mark, so that a file
// unclosed but of these very records is told from a stale one.
void check_attached_key(File& file, std::size_t k, KeyFileFound* found) {
  File::State& st = file.state();
  const FileDecl& decl = file.decl();
  const std::string schema = key_schema(k);
  found->comparable = false;
  found->unclosed = false;
  std::vector<SchemaEntry> entries;
  found->trust = read_schema(st.db.get(), schema, &entries);
  if (!found->trust.ok()) return;
  std::int64_t version = 0;
  found->trust = read_version(st.db.get(), schema, &version);
  if (!found->trust.ok()) return;
  if (version != kFormat || entries != key_file_schema(decl, k).all()) {
    found->trust =
        Status::posting(kKeyFileMustBeRebuilt, "is not a key file of this format and key");
    return;
  }
  Meta meta;
  bool in_meta = false;
  found->trust = read_key_meta(st.db.get(), schema, &meta, &in_meta);
  if (!found->trust.ok()) return;
  if (!in_meta || meta.file_id != st.file_id || meta.layout != key_layout(decl, k)) {
    found->trust = Status::posting(kKeyFileMustBeRebuilt, "belongs to another data file");
    return;
  }
  found->comparable = true;
  if (meta.stamp != st.stamp) {
    found->trust = Status::posting(kKeyFileMustBeRebuilt,
                                   "is stamped for other records than the data file holds");
  } else if (!meta.closed) {
    found->unclosed = true;
    found->trust =
        Status::posting(kKeyFileMustBeRebuilt, "was not closed by the program that last wrote it");
  }
}

}  // namespace

Status connect(File& file, Format* format, bool* without_views) {
  File::State& st = file.state();
  const FileDecl& decl = file.decl();
  std::string path = data_path(decl);
  // Without a journal or log beside the file there is nothing to check.
  const bool journal_pending = has_journal_content(path);
  Status s = probe_database(path, kRollbackJournal, kInvalidDataFile, journal_pending);
  if (!s.ok()) return s;
  if (journal_pending) s = check_journal(path, file_id_as_it_is(path));
  if (!s.ok()) return s;
  s = st.db.open(path, kOpenFlags);
  if (!s.ok()) return s;
  sqlite3* db = st.db.get();
  sqlite3_busy_timeout(db, lock_wait_milliseconds());
  s = store::exec(db, data_settings(kDefaultCacheKiB));
  if (!s.ok()) return s;
  return check_data_file(file, format, without_views);
}

Status check_key_file(File& file, std::size_t k, bool* comparable) {
  *comparable = false;
  File::State& st = file.state();
  const FileDecl& decl = file.decl();
  std::string path = key_path(decl, k), schema = key_schema(k);
  if (has_journal_content(path)) return key_journal();
  Status s = probe_database(path, kRollbackJournal, kKeyFileMustBeRebuilt, false);
  if (!s.ok()) return s;
  s = attach(st.db.get(), path, schema);
  if (!s.ok()) return s;
  s = store::exec(st.db.get(), key_settings(k, kDefaultCacheKiB));
  if (!s.ok()) return s;
  KeyFileFound found;
  check_attached_key(file, k, &found);
  *comparable = found.comparable;
  return found.trust;
}

// ---- reading alone ----------------------------------------------------------
//
// A connection for reading alone must never write, and may meet a writer at
// work: the program, or another cadenzo command, changing the same files. So
// it leaves every journal to SQLite, which tells a hot one (a crash's, that a
// reader cannot roll back) from the journal of a write under way (whose
// writer holds the file's reserved lock); and it checks a file's size only
// while it holds the shared lock, when no writer can be midway through
// writing its pages. The key files are attached first (ATTACH cannot run in
// a transaction), then the one read transaction begins, in which every
// check and every read is made: a writer commits the data file and its key
// files holding all their exclusive locks, so a reader that holds the shared
// lock of the data file sees either all of a commit or none of it.

namespace {

// What SQLite says of a file whose journal a reader would have to roll back.
bool hot_journal(sqlite3* db) {
  return sqlite3_extended_errcode(db) == SQLITE_READONLY_ROLLBACK;
}

// What SQLite found damaged in a file as it began to read it, said as
// the check of its size says it when that finds more ("is truncated": SQLite
// calls a file shorter than its header's page count malformed).
Status explained(const Status& s, const std::string& path, int damaged_code) {
  if (s.code() != kInvalidDataFile) return s;
  const Status sized =
      probe_database(path, kRollbackJournal, damaged_code, false, OpenFor::kReading);
  return sized.ok() ? s : sized;
}

// Attaches key file k for reading: its header checked, the file attached
// read-only, its cache set. Not ok when it cannot be attached.
Status attach_to_read(File& file, std::size_t k) {
  File::State& st = file.state();
  const std::string path = key_path(file.decl(), k);
  Status s = probe_database(path, kRollbackJournal, kKeyFileMustBeRebuilt, true, OpenFor::kReading);
  if (s.ok()) s = attach(st.db.get(), path, key_schema(k));
  if (s.ok()) s = store::exec(st.db.get(), cache_setting(key_schema(k), kDefaultCacheKiB));
  if (!s.ok() && hot_journal(st.db.get())) return key_journal();
  return explained(s, path, kKeyFileMustBeRebuilt);
}

// Takes the shared lock of `schema` in the read transaction, by reading its
// header; then, as no writer can be writing its pages, checks its size.
// Through SQLite's own handle of the file: a descriptor of the file opened
// and closed here would end the lock, which belongs to the process and the
// file, and any close of the file in the process releases it.
Status lock_to_read(sqlite3* db, const std::string& schema, const std::string& path,
                    int damaged_code) {
  std::int64_t version = 0;
  Status s = read_version(db, schema, &version);
  if (!s.ok()) return s;
  sqlite3_file* f = nullptr;
  if (sqlite3_file_control(db, schema.c_str(), SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f ||
      !f->pMethods)
    return Status::posting(kFileSystemError, path + ": no file under the connection");
  unsigned char header[kHeaderSize];
  sqlite3_int64 size = 0;
  int rc = f->pMethods->xRead(f, header, sizeof header, 0);
  if (rc == SQLITE_OK) rc = f->pMethods->xFileSize(f, &size);
  if (rc != SQLITE_OK) return store::from_sqlite(rc, nullptr);
  return check_database_size(header, static_cast<std::uint64_t>(size), path, damaged_code);
}

// The data file's journal, which SQLite found hot: not its own (92), or a
// write a crash cut short (93).
Status unfinished_write(const std::string& path) {
  Status s = check_journal(path, file_id_as_it_is(path));
  if (!s.ok()) return s;
  return Status::posting(kUnfinishedWrite,
                         path + " has a journal beside it: a write to it was cut short");
}

}  // namespace

Status connect_to_read(File& file, Format* format, bool* without_views,
                       std::vector<KeyFileFound>* keys) {
  File::State& st = file.state();
  const FileDecl& decl = file.decl();
  const std::string path = data_path(decl);
  Status s = probe_database(path, kRollbackJournal, kInvalidDataFile, true, OpenFor::kReading);
  if (s.ok()) s = check_write_ahead_log(path);
  if (s.ok()) s = st.db.open(path, kReadFlags);
  if (!s.ok()) return s;
  sqlite3* db = st.db.get();
  sqlite3_busy_timeout(db, lock_wait_milliseconds());
  s = store::exec(db, cache_setting("main", kDefaultCacheKiB));
  if (!s.ok())
    return hot_journal(db) ? unfinished_write(path) : explained(s, path, kInvalidDataFile);
  keys->assign(decl.keys.size(), KeyFileFound{});
  st.key_attached.assign(decl.keys.size(), false);
  for (std::size_t k = 0; k < decl.keys.size(); ++k) {
    (*keys)[k].trust = attach_to_read(file, k);
    st.key_attached[k] = (*keys)[k].trust.ok();
  }
  s = store::exec(db, "BEGIN");
  if (s.ok()) s = lock_to_read(db, "main", path, kInvalidDataFile);
  if (!s.ok())
    return hot_journal(db) ? unfinished_write(path) : explained(s, path, kInvalidDataFile);
  s = check_data_file(file, format, without_views);
  if (!s.ok()) return s;
  for (std::size_t k = 0; k < decl.keys.size(); ++k) {
    if (!st.key_attached[k]) continue;
    KeyFileFound& found = (*keys)[k];
    const std::string key = key_path(decl, k);
    found.trust = lock_to_read(db, key_schema(k), key, kKeyFileMustBeRebuilt);
    if (!found.trust.ok())
      found.trust =
          hot_journal(db) ? key_journal() : explained(found.trust, key, kKeyFileMustBeRebuilt);
    if (found.trust.ok()) check_attached_key(file, k, &found);
  }
  return {};
}

namespace {

// Every failure but a lock or memory is 46: the cure for a key file that is
// missing, damaged, foreign or stale is the same rebuild.
Status attach_key(File& file, std::size_t k) {
  bool comparable = false;
  Status s = check_key_file(file, k, &comparable);
  if (s.ok() || s.code() == kFileLocked || s.code() == kInsufficientMemory) return s;
  return Status::posting(kKeyFileMustBeRebuilt, key_path(file.decl(), k) + ": " + s.reason());
}

// The reading statements of every order, each made by sql(order, direction,
// beyond).
template <class Sql>
Status prepare_orders(File& file, Sql sql) {
  File::State& st = file.state();
  st.orders.resize(file.decl().keys.size() + 1);
  for (std::size_t o = 0; o < st.orders.size(); ++o) {
    for (int d = 0; d < 2; ++d) {
      for (int beyond = 0; beyond < 2; ++beyond) {
        Status s =
            store::prepare(st.db.get(), sql(int(o), d, beyond == 1), &st.orders[o][d][beyond]);
        if (!s.ok()) return s;
      }
    }
  }
  return {};
}

Status prepare_statements(File& file) {
  File::State& st = file.state();
  const FileDecl& decl = file.decl();
  sqlite3* db = st.db.get();
  Status total = register_total_function(db, decl);
  if (!total.ok()) return total;
  for (int i = 0; i < kStatementCount; ++i) {
    Status s = store::prepare(db, statement_sql(decl, Statement(i)), &st.stmts[i]);
    if (!s.ok()) return s;
  }
  st.keys.resize(decl.keys.size());
  st.key_attached.assign(decl.keys.size(), true);
  st.order_from_records.assign(decl.keys.size(), false);
  for (std::size_t k = 0; k < decl.keys.size(); ++k) {
    for (int i = 0; i < kKeyStatementCount; ++i) {
      Status s = store::prepare(db, key_statement_sql(decl, k, KeyStatement(i)), &st.keys[k][i]);
      if (!s.ok()) return s;
    }
  }
  return prepare_orders(
      file, [&](int order, int d, bool beyond) { return order_sql(decl, order, d, beyond); });
}

// A file opened for reading reads by position and in every order, a key
// whose key file is not trusted in the order made from the records; it has
// no writing statements.
Status prepare_reading_statements(File& file, const std::vector<KeyFileFound>& keys) {
  File::State& st = file.state();
  const FileDecl& decl = file.decl();
  Status s = register_key_function(st.db.get(), decl);
  if (s.ok()) s = register_total_function(st.db.get(), decl);
  if (s.ok()) s = store::prepare(st.db.get(), statement_sql(decl, kGet), &st.stmts[kGet]);
  if (!s.ok()) return s;
  st.order_from_records.assign(decl.keys.size(), false);
  for (std::size_t k = 0; k < decl.keys.size(); ++k) st.order_from_records[k] = !keys[k].trust.ok();
  return prepare_orders(file, [&](int order, int d, bool beyond) {
    const auto k = static_cast<std::size_t>(order - 1);
    return order == kPhysical || keys[k].trust.ok() ? order_sql(decl, order, d, beyond)
                                                    : order_from_records_sql(decl, k, d, beyond);
  });
}

Status open_connection(File& file) {
  Format format = Format::kCurrent;
  bool without_views = false;
  Status s = connect(file, &format, &without_views);
  if (!s.ok()) return s;
  if (format == Format::kPrevious)
    return Status::posting(kKeyFileMustBeRebuilt, "a data file of the previous format");
  if (without_views)
    return Status::posting(kKeyFileMustBeRebuilt, "a data file made before its view");
  for (std::size_t k = 0; k < file.decl().keys.size(); ++k) {
    s = attach_key(file, k);
    if (!s.ok()) return s;
  }
  return prepare_statements(file);
}

}  // namespace

Status connect_data(File& file, Format* format, bool* without_views) {
  Status s = connect(file, format, without_views);
  close_file(file);
  return s;
}

Status open_file(File& file) {
  Status s = open_connection(file);
  if (!s.ok()) {
    close_file(file);
    return s;
  }
  file.state().open = true;
  return {};
}

Status open_file_to_read(File& file) {
  Format format = Format::kCurrent;
  bool without_views = false;
  std::vector<KeyFileFound> keys;
  Status s = connect_to_read(file, &format, &without_views, &keys);
  if (s.ok()) s = prepare_reading_statements(file, keys);
  if (!s.ok()) {
    close_file(file);
    return s;
  }
  file.state().open = true;
  file.state().reading = true;
  return {};
}

Status begin_writing(File& file) {
  File::State& st = file.state();
  // A mark that failed (a full disk) is tried again by the next write; the
  // ones already made are undone by close either way.
  for (std::size_t& k = st.marked_for_writing; k < file.decl().keys.size(); ++k) {
    Status s = store::exec(st.db.get(), mark_key_file_sql(k, false));
    if (!s.ok()) return s;
  }
  return {};
}

void close_file(File& file) {
  File::State& st = file.state();
  drop_cursor(st);
  // A key file that cannot be marked stays unclosed, and the next start
  // makes it anew.
  for (std::size_t k = 0; k < st.marked_for_writing; ++k)
    (void)store::exec(st.db.get(), mark_key_file_sql(k, true));
  st.marked_for_writing = 0;
  st.reading = false;
  st.key_attached.clear();
  st.order_from_records.clear();
  st.orders.clear();
  st.keys.clear();
  st.stmts = {};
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

void open_to_read(File& file) {
  if (file.state().open) return clear_error();
  post(open_file_to_read(file));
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
