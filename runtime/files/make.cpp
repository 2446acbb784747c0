// Making files: create and build, and bringing a data file of the previous
// format to the current one (which build does before it makes the key files).
//
// Each new file is made under a temporary name (NAME.tmp), without a journal,
// synced and renamed over the old one, so a crash leaves either the old file
// or the complete new one. Key files go in place before the data file: a
// crash in between leaves new key files beside the old data file, which they
// do not match (46).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "runtime/errors.h"
#include "runtime/files/disk.h"
#include "runtime/files/files.h"
#include "runtime/files/internal.h"
#include "runtime/files/layout.h"
#include "runtime/files/record.h"

namespace cz {

using store::Stmt;

namespace files_detail {
namespace {

constexpr int kCreateFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
constexpr int kFileIdBytes = 16;
// Files create makes: what the umask leaves of read and write for everyone.
constexpr mode_t kCreateMode = 0666;

std::string tmp_path(const std::string& path) {
  return path + ".tmp";
}

std::string random_bytes(int n) {
  std::string s(static_cast<std::size_t>(n), '\0');
  sqlite3_randomness(n, s.data());
  return s;
}

// The files SQLite keeps beside a database.
void remove_companions(const std::string& path) {
  for (const char* suffix : {"-journal", "-wal", "-shm"}) unlink((path + suffix).c_str());
}

// The permissions new files take: as the umask leaves kCreateMode, or
// exactly those of an existing file.
struct Mode {
  mode_t bits = kCreateMode;
  bool exact = false;
};

Status exec_each(sqlite3* db, const std::vector<SchemaEntry>& entries) {
  std::string sql = "BEGIN; ";
  for (const SchemaEntry& e : entries) sql += e.sql + "; ";
  return store::exec(db, sql + "COMMIT");
}

// Makes a fresh database at `path` (replacing a leftover one) holding
// `schema`, without a journal: until it is renamed into place nothing depends
// on it. `fill` adds the rows before the triggers are made. The file is
// synced.
template <class Fill>
Status make_database(const std::string& path, Mode mode, const Schema& schema, Fill fill) {
  unlink(path.c_str());
  remove_companions(path);
  // Made here rather than by SQLite, whose retry of a failed open loses the
  // errno (EACCES in a read-only directory would come back as ENOENT), and
  // which would not give the file the data file's permissions.
  Status s = make_file(path, mode.bits, mode.exact);
  if (!s.ok()) return s;
  store::Db db;
  s = db.open(path, kCreateFlags);
  if (!s.ok()) return s;
  sqlite3_busy_timeout(db.get(), lock_wait_milliseconds());
  s = store::exec(db.get(), new_file_settings());
  if (!s.ok()) return s;
  s = exec_each(db.get(), schema.tables);
  if (!s.ok()) return s;
  s = exec_each(db.get(), schema.views);
  if (!s.ok()) return s;
  s = fill(db.get());
  if (!s.ok()) return s;
  s = exec_each(db.get(), schema.triggers);
  if (!s.ok()) return s;
  db.close();
  return sync_file(path);
}

Status insert_meta(sqlite3* db, bool key_file, const std::string& file_id,
                   const std::string& layout, const std::string& stamp) {
  Stmt q;
  Status s = store::prepare(db, insert_meta_sql(key_file), &q);
  if (!s.ok()) return s;
  sqlite3_bind_blob(q.get(), 1, file_id.data(), static_cast<int>(file_id.size()), SQLITE_STATIC);
  sqlite3_bind_text(q.get(), 2, layout.data(), static_cast<int>(layout.size()), SQLITE_STATIC);
  sqlite3_bind_blob(q.get(), 3, stamp.data(), static_cast<int>(stamp.size()), SQLITE_STATIC);
  return store::run(q);
}

// Fills a new file (the connection's main) from the data file at `source`
// of `format`, attached as "source", in one read of it so that the rows and
// the stamp agree: `copy` copies the rows, and the META row gets the
// source's FILE_ID, `layout` and `stamp`, or the source's stamp when `stamp`
// is empty.
Status fill_from(sqlite3* db, const std::string& source, Format format, const std::string& copy,
                 bool key_file, const std::string& layout, const std::string& stamp) {
  Status s = attach(db, source, "source");
  if (!s.ok()) return s;
  s = store::exec(db, "BEGIN");
  if (!s.ok()) return s;
  Meta meta;
  bool found = false;
  s = read_meta(db, "source", format, &meta, &found);
  if (!s.ok()) return s;
  if (!found) return Status::posting(kInvalidDataFile, "no stamp");
  s = store::exec(db, copy);
  if (!s.ok()) return s;
  s = insert_meta(db, key_file, meta.file_id, layout, stamp.empty() ? meta.stamp : stamp);
  if (!s.ok()) return s;
  s = store::exec(db, "COMMIT");
  if (!s.ok()) return s;
  return store::exec(db, detach_sql("source"));
}

// Key file k of the data file at `source`, made under its temporary name.
Status make_key_file(const FileDecl& decl, std::size_t k, const std::string& source, Mode mode) {
  return make_database(
      tmp_path(key_path(decl, k)), mode, key_file_schema(decl, k), [&](sqlite3* db) {
        Status s = register_key_function(db, decl);
        if (!s.ok()) return s;
        s = store::exec(db, sort_settings());
        if (!s.ok()) return s;
        return fill_from(db, source, Format::kCurrent, fill_key_sql(decl, k, "source"), true,
                         key_layout(decl, k), "");
      });
}

// The data file, of the previous format or made before its view, copied
// under its temporary name into one of the current format: the same id,
// records and free positions, a new stamp. A record the new CHECK
// constraints refuse fails the copy (36).
Status make_current_data_file(const FileDecl& decl, Format format, const std::string& target,
                              Mode mode) {
  return make_database(tmp_path(target), mode, data_schema(decl), [&](sqlite3* db) {
    return fill_from(db, data_path(decl), format,
                     copy_records_sql(decl, "source") + "; " + copy_free_sql("source"), false,
                     data_layout(decl), random_bytes(kStampBytes));
  });
}

// Puts the made files in place and syncs their directories. A key file is
// removed before its log and journal, which belong to it (they would be read
// into the new file), so a crash in between leaves no key file (46) rather
// than one without its log. A data file is replaced in one rename, after the
// journal that belonged to the old one.
Status install(const std::vector<std::string>& key_files, const std::string& data_file) {
  std::set<std::string> directories;
  auto put_in_place = [&](const std::string& target) {
    directories.insert(directory_of(target));
    return rename_file(tmp_path(target), target);
  };
  for (const std::string& t : key_files) {
    unlink(t.c_str());
    remove_companions(t);
    Status s = put_in_place(t);
    if (!s.ok()) return s;
  }
  if (!data_file.empty()) {
    remove_companions(data_file);
    Status s = put_in_place(data_file);
    if (!s.ok()) return s;
  }
  for (const std::string& d : directories) {
    Status s = sync_directory(d);
    if (!s.ok()) return s;
  }
  return {};
}

void remove_tmp(const std::vector<std::string>& key_files, const std::string& data_file) {
  for (const std::string& t : key_files) unlink(tmp_path(t).c_str());
  if (!data_file.empty()) unlink(tmp_path(data_file).c_str());
}

Status make_empty_files(const FileDecl& decl, std::vector<std::string>* key_files,
                        std::string* data_file) {
  std::string file_id = random_bytes(kFileIdBytes), stamp = random_bytes(kStampBytes);
  for (std::size_t k = 0; k < decl.keys.size(); ++k) {
    key_files->push_back(key_path(decl, k));
    Status s = make_database(
        tmp_path(key_files->back()), Mode{}, key_file_schema(decl, k),
        [&](sqlite3* db) { return insert_meta(db, true, file_id, key_layout(decl, k), stamp); });
    if (!s.ok()) return s;
  }
  *data_file = data_path(decl);
  Status s = make_database(tmp_path(*data_file), Mode{}, data_schema(decl), [&](sqlite3* db) {
    return insert_meta(db, false, file_id, data_layout(decl), stamp);
  });
  if (!s.ok()) return s;
  return install(*key_files, *data_file);
}

// The key files made from the data file, which is first brought to the
// current format when it is of the previous one or has no view yet (a copy
// is the one way to change a data file that a crash cannot leave half done).
// The new files take the data file's permissions; an upgraded data file is
// made beside the file a link points to, where the rename replaces it.
Status make_derived_files(const FileDecl& decl, Format format, bool without_views,
                          std::vector<std::string>* key_files, std::string* data_file) {
  Mode mode{permissions(data_path(decl)), true};
  std::string source = data_path(decl);
  if (format == Format::kPrevious || without_views) {
    *data_file = resolved(data_path(decl));
    Status s = make_current_data_file(decl, format, *data_file, mode);
    if (!s.ok()) return s;
    source = tmp_path(*data_file);
  }
  for (std::size_t k = 0; k < decl.keys.size(); ++k) {
    key_files->push_back(key_path(decl, k));
    Status s = make_key_file(decl, k, source, mode);
    if (!s.ok()) return s;
  }
  return install(*key_files, *data_file);
}

}  // namespace
}  // namespace files_detail

using namespace files_detail;

void create(File& file) {
  close_file(file);
  std::vector<std::string> key_files;
  std::string data_file;
  Status s = make_empty_files(file.decl(), &key_files, &data_file);
  if (!s.ok()) remove_tmp(key_files, data_file);
  post(s);
}

void erase_files(File& file) {
  close_file(file);
  std::vector<std::string> paths = {data_path(file.decl())};
  for (std::size_t k = 0; k < file.decl().keys.size(); ++k)
    paths.push_back(key_path(file.decl(), k));
  for (const std::string& path : paths) {
    remove_companions(path);
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
      return post(Status::posting(store::code_from_errno(errno), "cannot remove " + path));
  }
  clear_error();
}

void build(File& file) {
  close_file(file);
  // The data file must be sound before anything is made from it.
  Format format = Format::kCurrent;
  bool without_views = false;
  Status s = connect_data(file, &format, &without_views);
  if (!s.ok()) return post(s);
  std::vector<std::string> key_files;
  std::string data_file;
  s = make_derived_files(file.decl(), format, without_views, &key_files, &data_file);
  if (!s.ok()) {
    remove_tmp(key_files, data_file);
    return post(s);
  }
  // A rebuilt file is left open, as open() would leave it.
  post(open_file(file));
}

}  // namespace cz
