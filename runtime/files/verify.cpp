// Verifying a data file and its key files: every record read and every value
// checked as a read checks it, SQLite's check of the pages, and each key file
// compared entry by entry with the records, however far open would trust it.
// Nothing is written: the connection is the one open makes, and only reads.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/errors.h"
#include "runtime/files/files.h"
#include "runtime/files/internal.h"
#include "runtime/files/layout.h"
#include "runtime/files/record.h"

namespace cz {

using store::Stmt;

namespace files_detail {
namespace {

// A detail that begins with the file's name ("LOG.K01 is not an SQLite 3
// database", "LOG.K01: Permission denied"), without it; one that names
// another file first ("LOG.DAT-journal cannot be ...") as it is.
std::string without_name(const std::string& detail, const std::string& name) {
  for (const std::string_view after : {": ", " "}) {
    if (detail.size() > name.size() && detail.compare(0, name.size(), name) == 0 &&
        std::string_view(detail).substr(name.size(), after.size()) == after)
      return detail.substr(name.size() + after.size());
  }
  return detail;
}

// The rows of a one-column query, each as a text.
Status texts_of(sqlite3* db, const std::string& sql, std::vector<std::string>* out) {
  Stmt q;
  Status s = store::prepare(db, sql, &q);
  if (!s.ok()) return s;
  int rc;
  while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(q.get(), 0));
    out->push_back(t ? t : "");
  }
  return store::from_sqlite(rc, db);
}

Status positions_of(sqlite3* db, const std::string& sql, std::vector<std::int32_t>* out) {
  Stmt q;
  Status s = store::prepare(db, sql, &q);
  if (!s.ok()) return s;
  int rc;
  while ((rc = sqlite3_step(q.get())) == SQLITE_ROW)
    out->push_back(static_cast<std::int32_t>(sqlite3_column_int64(q.get(), 0)));
  return store::from_sqlite(rc, db);
}

// Whether a line of SQLite's check speaks of a value a constraint refuses
// ("CHECK constraint failed in RECORD", "NULL value in ...", "non-INTEGER
// value in ..."): the reading of the records names each such value with
// its record and field.
bool about_a_value(const std::string& line) {
  return line.rfind("CHECK constraint failed", 0) == 0 || line.rfind("NULL value in", 0) == 0 ||
         line.rfind("non-", 0) == 0;
}

// What SQLite's check finds wrong in `schema`'s pages; nothing when it says
// "ok".
Status check_pages(sqlite3* db, const std::string& schema, std::vector<std::string>* damage) {
  std::vector<std::string> lines;
  Status s = texts_of(db, quick_check_sql(schema), &lines);
  if (!s.ok()) return s;
  for (const std::string& line : lines)
    if (line != "ok" && !about_a_value(line)) damage->push_back(line);
  return {};
}

// Every record in position order, every value checked.
Status read_records(File& file, Verification* v) {
  const FileDecl& decl = file.decl();
  sqlite3* db = file.state().db.get();
  Stmt q;
  Status s = store::prepare(db, order_sql(decl, kPhysical, kForward, false), &q);
  if (!s.ok()) return s;
  std::vector<unsigned char> record(decl.record_size);
  int rc;
  while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) {
    ++v->records;
    const auto pos = static_cast<std::int32_t>(sqlite3_column_int64(q.get(), kPosColumnIndex));
    for (std::size_t i = 0; i < decl.fields.size(); ++i) {
      const FieldDecl& f = decl.fields[i];
      sqlite3_value* value = sqlite3_column_value(q.get(), kFirstFieldColumn + static_cast<int>(i));
      ValueFault fault = value_fault(f, value, record.data() + f.offset);
      if (fault != ValueFault::kNone) v->bad_values.push_back({pos, f.name, fault_text(f, fault)});
    }
  }
  return store::from_sqlite(rc, db);
}

// The entries of key file k (attached) against the records.
Status compare_entries(File& file, std::size_t k, Verification::KeyFile* kf) {
  const FileDecl& decl = file.decl();
  sqlite3* db = file.state().db.get();
  std::vector<std::string> damage;
  Status s = check_pages(db, key_schema(k), &damage);
  if (!s.ok()) return s;
  if (!damage.empty()) return Status::posting(kKeyFileMustBeRebuilt, "is damaged: " + damage[0]);
  std::vector<std::string> count;
  s = texts_of(db, key_count_sql(k), &count);
  if (!s.ok()) return s;
  kf->entries = count.empty() ? 0 : std::stoll(count[0]);
  s = positions_of(db, records_without_entry_sql(decl, k), &kf->without_entry);
  if (!s.ok()) return s;
  return positions_of(db, entries_without_record_sql(decl, k), &kf->without_record);
}

Verification::KeyFile verify_key_file(File& file, std::size_t k) {
  Verification::KeyFile kf;
  kf.name = key_path(file.decl(), k);
  bool comparable = false;
  Status s = check_key_file(file, k, &comparable);
  if (!s.ok())
    kf.distrust = s.code() == kFileNotFound ? "is missing" : without_name(s.reason(), kf.name);
  if (!comparable) return kf;
  s = compare_entries(file, k, &kf);
  if (s.ok()) {
    kf.compared = true;
  } else {
    kf.without_entry.clear();
    kf.without_record.clear();
    kf.distrust = s.code() == kKeyFileMustBeRebuilt ? s.reason() : "cannot be read: " + s.reason();
  }
  return kf;
}

void verify_connected(File& file, Format format, bool without_views, Verification* v) {
  v->previous_format = format == Format::kPrevious;
  v->without_view = without_views;
  sqlite3* db = file.state().db.get();
  Status s = check_pages(db, "main", &v->damage);
  if (s.ok()) s = read_records(file, v);
  if (!s.ok()) v->damage.push_back(s.reason());
  s = register_key_function(db, file.decl());
  if (!s.ok()) {
    v->damage.push_back(s.reason());
    return;
  }
  for (std::size_t k = 0; k < file.decl().keys.size(); ++k)
    v->keys.push_back(verify_key_file(file, k));
}

}  // namespace
}  // namespace files_detail

using namespace files_detail;

bool Verification::keys_wrong() const {
  if (unreadable != 0) return false;
  if (previous_format || without_view) return true;
  for (const KeyFile& k : keys)
    if (!k.sound()) return true;
  return false;
}

bool Verification::sound() const {
  return unreadable == 0 && damage.empty() && bad_values.empty() && !keys_wrong();
}

Verification verify(File& file) {
  Verification v;
  close_file(file);
  Format format = Format::kCurrent;
  bool without_views = false;
  Status s = connect(file, &format, &without_views);
  if (s.ok()) {
    verify_connected(file, format, without_views, &v);
  } else {
    v.unreadable = s.code();
    v.unreadable_why = without_name(s.reason(), data_path(file.decl()));
  }
  close_file(file);
  clear_error();
  return v;
}

}  // namespace cz
