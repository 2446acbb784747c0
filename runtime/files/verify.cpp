// Verifying a data file and its key files: every record read and every value
// checked as a read checks it, SQLite's check of the pages, and each key file
// compared entry by entry with the records, however far open would trust it.
// Nothing is written: the connection is the one open_to_read() makes, read-only,
// and everything is read in its one read transaction.
//
// The cost is reading each file twice, in the order its pages lie: SQLite's
// check of the pages (run without the CHECK constraints, whose every value
// the reading of the records checks again in the program), and one pass
// over the records and one over each key file's entries. The records' key
// values are gathered on the way and sorted in memory, so that the entries,
// which the key file keeps in that order, are compared with them as one
// merge rather than a lookup each.
#include <algorithm>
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
  Stmt q;
  Status s = store::prepare(db, quick_check_sql(schema), &q);
  if (!s.ok()) return s;
  int rc;
  while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(q.get(), 0));
    const std::string line = t ? t : "";
    if (line != "ok" && !about_a_value(line)) damage->push_back(line);
  }
  return store::from_sqlite(rc, db);
}

// One key's value and position of every record whose key field holds a
// sound value, sorted as the key file keeps its entries: by value (a string
// key's n upper-cased bytes compared as bytes, a number as a number), then
// by position.
class RecordKeys {
 public:
  explicit RecordKeys(const FieldDecl& field) : field_(field) {}

  // The record in `record` (its key field sound) at `pos`.
  void add(const unsigned char* record, std::int32_t pos) {
    key_value(field_, record, &key_);
    if (key_.is_text) {
      entries_.push_back({static_cast<std::int64_t>(text_.size()), pos});
      text_ += key_.bytes;
    } else {
      entries_.push_back({key_.number, pos});
    }
  }
  // The record at `pos`, whose key field is damaged: it has no key value
  // an entry could bear.
  void add_damaged(std::int32_t pos) { damaged_.push_back(pos); }

  // Compares the entries `q` steps through (VALUE, POS in the key file's
  // order) with the records; the positions each side has alone go into
  // *kf, in position order.
  Status compare(sqlite3_stmt* q, Verification::KeyFile* kf) {
    std::sort(entries_.begin(), entries_.end(),
              [&](const Entry& a, const Entry& b) { return order(a, b) < 0; });
    std::size_t next = 0;
    int rc;
    while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
      ++kf->entries;
      const auto pos = static_cast<std::int32_t>(sqlite3_column_int64(q, 1));
      if (!of_its_kind(q)) {
        kf->without_record.push_back(pos);
        continue;
      }
      int c = 1;
      while (next < entries_.size() && (c = against(q, entries_[next])) > 0)
        kf->without_entry.push_back(entries_[next++].pos);
      if (next < entries_.size() && c == 0)
        ++next;
      else
        kf->without_record.push_back(pos);
    }
    for (; next < entries_.size(); ++next) kf->without_entry.push_back(entries_[next].pos);
    kf->without_entry.insert(kf->without_entry.end(), damaged_.begin(), damaged_.end());
    std::sort(kf->without_entry.begin(), kf->without_entry.end());
    std::sort(kf->without_record.begin(), kf->without_record.end());
    return store::from_sqlite(rc, sqlite3_db_handle(q));
  }

 private:
  struct Entry {
    std::int64_t value;  // a number, or where a string key's bytes begin in text_
    std::int32_t pos;
  };

  static int sign(std::int64_t d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

  int order(const Entry& a, const Entry& b) const {
    int c = field_.type == FieldType::String
                ? std::memcmp(text_.data() + a.value, text_.data() + b.value, field_.width)
                : sign(a.value - b.value);
    return c != 0 ? c : sign(std::int64_t{a.pos} - b.pos);
  }

  // Whether the entry in `q` is of the type the key's values have, the only
  // type a record's value can equal: a BLOB for a string key, else an
  // INTEGER, and an INTEGER position.
  bool of_its_kind(sqlite3_stmt* q) const {
    const int wanted = field_.type == FieldType::String ? SQLITE_BLOB : SQLITE_INTEGER;
    return sqlite3_column_type(q, 0) == wanted && sqlite3_column_type(q, 1) == SQLITE_INTEGER;
  }

  // The entry in `q` against a record's, in the key file's order: a BLOB
  // as SQLite compares BLOBs, the shorter first where one begins the other.
  int against(sqlite3_stmt* q, const Entry& e) const {
    int c;
    if (field_.type == FieldType::String) {
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(q, 0));
      const auto n = static_cast<std::size_t>(sqlite3_column_bytes(q, 0));
      c = std::memcmp(bytes ? bytes : "", text_.data() + e.value,
                      std::min<std::size_t>(n, field_.width));
      if (c == 0) c = sign(static_cast<std::int64_t>(n) - field_.width);
    } else {
      const std::int64_t v = sqlite3_column_int64(q, 0);
      c = v < e.value ? -1 : v > e.value ? 1 : 0;
    }
    return c != 0 ? c : sign(sqlite3_column_int64(q, 1) - e.pos);
  }

  const FieldDecl& field_;
  KeyValue key_;  // reused from record to record
  std::vector<Entry> entries_;
  std::string text_;  // the string keys' bytes, one after the other
  std::vector<std::int32_t> damaged_;
};

// Every record in position order, every value checked; the key values of
// the records go to `keys`, one list a key (null: that key is not compared).
Status read_records(File& file, std::vector<RecordKeys*> keys, Verification* v) {
  const FileDecl& decl = file.decl();
  sqlite3* db = file.state().db.get();
  Stmt q;
  Status s = store::prepare(db, order_sql(decl, kPhysical, kForward, false), &q);
  if (!s.ok()) return s;
  std::vector<unsigned char> record(decl.record_size);
  std::vector<bool> sound(decl.fields.size());
  int rc;
  while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) {
    ++v->records;
    const auto pos = static_cast<std::int32_t>(sqlite3_column_int64(q.get(), kPosColumnIndex));
    for (std::size_t i = 0; i < decl.fields.size(); ++i) {
      const FieldDecl& f = decl.fields[i];
      sqlite3_value* value = sqlite3_column_value(q.get(), kFirstFieldColumn + static_cast<int>(i));
      const ValueFault fault = value_fault(f, value, record.data() + f.offset);
      sound[i] = fault == ValueFault::kNone;
      if (!sound[i]) v->bad_values.push_back({pos, f.name, fault_text(f, fault)});
    }
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (!keys[k]) continue;
      if (sound[decl.keys[k].field])
        keys[k]->add(record.data(), pos);
      else
        keys[k]->add_damaged(pos);
    }
  }
  return store::from_sqlite(rc, db);
}

// The entries of key file k (attached) against the records.
Status compare_entries(File& file, std::size_t k, RecordKeys& records, Verification::KeyFile* kf) {
  sqlite3* db = file.state().db.get();
  std::vector<std::string> damage;
  Status s = check_pages(db, key_schema(k), &damage);
  if (!s.ok()) return s;
  if (!damage.empty()) return Status::posting(kKeyFileMustBeRebuilt, "is damaged: " + damage[0]);
  Stmt q;
  s = store::prepare(db, key_entries_sql(k), &q);
  if (!s.ok()) return s;
  return records.compare(q.get(), kf);
}

Verification::KeyFile verify_key_file(File& file, std::size_t k, const KeyFileFound& found,
                                      bool in_use, RecordKeys* records) {
  Verification::KeyFile kf;
  kf.name = key_path(file.decl(), k);
  const Status& s = found.trust;
  // The key files of a file a running cadenzo writes stay unclosed until it
  // ends; it trusts them, as it made or checked them when it opened them.
  // This process, which has just closed the file, leaves none unclosed.
  if (!s.ok() && !(found.unclosed && in_use))
    kf.distrust = s.code() == kFileNotFound ? "is missing" : without_name(s.reason(), kf.name);
  if (!records) return kf;
  const Status compared = compare_entries(file, k, *records, &kf);
  if (compared.ok()) {
    kf.compared = true;
  } else {
    kf.entries = 0;
    kf.without_entry.clear();
    kf.without_record.clear();
    kf.distrust = compared.code() == kKeyFileMustBeRebuilt ? compared.reason()
                                                           : "cannot be read: " + compared.reason();
  }
  return kf;
}

void verify_connected(File& file, Format format, bool without_views,
                      const std::vector<KeyFileFound>& found, Verification* v) {
  const FileDecl& decl = file.decl();
  v->previous_format = format == Format::kPrevious;
  v->without_view = without_views;
  sqlite3* db = file.state().db.get();
  // SQLite's check of the pages leaves the values to the reading of the
  // records, which checks every one of them anyway.
  Status s = store::exec(db, bulk_settings(true));
  if (s.ok()) s = check_pages(db, "main", &v->damage);
  std::vector<RecordKeys> lists;
  lists.reserve(decl.keys.size());
  std::vector<RecordKeys*> keys;
  for (std::size_t k = 0; k < decl.keys.size(); ++k) {
    lists.emplace_back(decl.key_field(k));
    keys.push_back(found[k].comparable ? &lists.back() : nullptr);
  }
  if (s.ok()) s = read_records(file, keys, v);
  if (!s.ok()) {
    v->damage.push_back(s.reason());
    keys.assign(keys.size(), nullptr);  // records not all read: nothing to compare with
  }
  const bool in_use = data_directory_in_use(".");
  for (std::size_t k = 0; k < decl.keys.size(); ++k)
    v->keys.push_back(verify_key_file(file, k, found[k], in_use, keys[k]));
}

}  // namespace
}  // namespace files_detail

using namespace files_detail;

bool Verification::mended_by_build() const {
  if (unreadable == kUnfinishedWrite) return true;
  if (unreadable != 0) return false;
  if (previous_format || without_view) return true;
  for (const KeyFile& k : keys)
    if (!k.sound()) return true;
  return false;
}

bool Verification::sound() const {
  return unreadable == 0 && damage.empty() && bad_values.empty() && !mended_by_build();
}

Verification verify(File& file) {
  Verification v;
  close_file(file);
  Format format = Format::kCurrent;
  bool without_views = false;
  std::vector<KeyFileFound> found;
  Status s = connect_to_read(file, &format, &without_views, &found);
  if (s.ok()) {
    verify_connected(file, format, without_views, found, &v);
  } else {
    v.unreadable = s.code();
    v.unreadable_why = without_name(s.reason(), data_path(file.decl()));
  }
  close_file(file);
  clear_error();
  return v;
}

}  // namespace cz
