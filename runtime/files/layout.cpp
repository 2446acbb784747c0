#include "runtime/files/layout.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "runtime/cp437.h"
#include "runtime/dates.h"
#include "runtime/files/record.h"
#include "runtime/files/store_sqlite.h"

namespace cz::files_detail {
namespace {

using store::quoted;

// The position column, quoted. A function's static, so that it is there
// whenever a statement is made, at the program's end too.
const std::string& pos() {
  static const std::string quoted_pos = quoted(kPosColumn);
  return quoted_pos;
}

std::string table(const std::string& schema, const char* name) {
  return quoted(schema) + "." + quoted(name);
}

std::string base_name(const FileDecl& decl) {
  std::string name = decl.dos_name;
  std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string type_text(const FieldDecl& f) {
  char buf[32];
  switch (f.type) {
    case FieldType::String:
      std::snprintf(buf, sizeof buf, "S%u", unsigned(f.width));
      break;
    case FieldType::Long:
      std::snprintf(buf, sizeof buf, "L%u", unsigned(f.width));
      break;
    case FieldType::Decimal:
      std::snprintf(buf, sizeof buf, "D%u.%u", unsigned(f.digits), unsigned(f.decimals));
      break;
  }
  return buf;
}

// The 256 characters of code page 437 as an SQL string literal, the printable
// ASCII ones first: trim() looks a character up from the start of the set.
const std::string& cp437_literal() {
  static const std::string literal = [] {
    std::string s = "'";
    auto add = [&](int b) {
      char32_t cp = cp437_to_unicode(static_cast<unsigned char>(b));
      if (cp == U'\'') s += '\'';
      append_utf8(s, cp);
    };
    for (int b = 0x20; b < 0x7F; ++b) add(b);
    for (int b = 0; b < 256; ++b)
      if (b < 0x20 || b >= 0x7F) add(b);
    return s + "'";
  }();
  return literal;
}

// One field's column: typed, never NULL, and checked to hold only what the
// field can (runtime/files/record.h states the same rule for the program), so
// that another SQLite tool cannot store a value the record buffer could not
// take back. A text is at most n characters, every one of them in code page
// 437: trim() by the whole code page leaves nothing, and it sees past an
// embedded NUL, which length() would stop at.
std::string column_definition(const FieldDecl& f, Format format) {
  const std::string name = quoted(f.name);
  if (f.type == FieldType::String) {
    std::string c =
        name + " TEXT NOT NULL CHECK(length(" + name + ") <= " + std::to_string(f.width);
    if (format == Format::kCurrent) c += " AND trim(" + name + ", " + cp437_literal() + ") = ''";
    return c + ")";
  }
  const NumberRange r = number_range(f);
  return name + " INTEGER NOT NULL CHECK(" + name + " BETWEEN " + std::to_string(r.lowest) +
         " AND " + std::to_string(r.highest) + ")";
}

const char* stamp_column(Format format) {
  return format == Format::kCurrent ? "STAMP" : "GENERATION";
}

// The META table; a key file's has the column CLOSED too.
std::string meta_table_sql(Format format, bool key_file = false) {
  return "CREATE TABLE " + quoted(kMetaTable) + "(\"ID\" INTEGER PRIMARY KEY CHECK(\"ID\" = 1), " +
         "\"FILE_ID\" BLOB NOT NULL, \"LAYOUT\" TEXT NOT NULL, " + quoted(stamp_column(format)) +
         (format == Format::kCurrent ? " BLOB" : " INTEGER") + " NOT NULL" +
         (key_file ? ", \"CLOSED\" INTEGER NOT NULL CHECK(\"CLOSED\" IN (0, 1))" : "") + ") STRICT";
}

std::string position_check() {
  return "CHECK(" + pos() + " BETWEEN 1 AND 2147483647)";
}

// Every change to the rows, by this program or any other SQLite tool, gives
// the file a new stamp, so key files stamped with an older one are seen to be
// stale (the previous format counted changes instead, which a restored
// backup could count up to again).
std::string new_stamp(Format format) {
  if (format == Format::kPrevious)
    return "UPDATE " + quoted(kMetaTable) + " SET \"GENERATION\" = \"GENERATION\" + 1; ";
  return "UPDATE " + quoted(kMetaTable) + " SET \"STAMP\" = randomblob(" +
         std::to_string(kStampBytes) + "); ";
}

std::string trigger(const char* name, const std::string& when, const std::string& body) {
  return "CREATE TRIGGER " + quoted(name) + " " + when + " BEGIN " + body + "END";
}

// The record triggers also keep FREE in step: a deleted position becomes
// free, a used one is no longer. FREE refuses a position in use, which an add
// would fail to take.
std::vector<SchemaEntry> data_triggers(Format format) {
  std::string on = " ON " + quoted(kRecordTable);
  std::string unfree =
      "DELETE FROM " + quoted(kFreeTable) + " WHERE " + pos() + " = NEW." + pos() + "; ";
  std::string insert_free = "INSERT OR IGNORE INTO " + quoted(kFreeTable) + "(" + pos() + ") ";
  std::string old_pos = "OLD." + pos();
  std::vector<SchemaEntry> t = {
      {"trigger", "RECORD_ADDED",
       trigger("RECORD_ADDED", "AFTER INSERT" + on, unfree + new_stamp(format))},
      {"trigger", "RECORD_CHANGED",
       trigger("RECORD_CHANGED", "AFTER UPDATE" + on,
               unfree + insert_free + "SELECT " + old_pos + " WHERE " + old_pos + " <> NEW." +
                   pos() + "; " + new_stamp(format))},
      {"trigger", "RECORD_DELETED",
       trigger("RECORD_DELETED", "AFTER DELETE" + on,
               insert_free + "VALUES (" + old_pos + "); " + new_stamp(format))},
  };
  if (format == Format::kCurrent) {
    std::string in_use = " ON " + quoted(kFreeTable) + " WHEN EXISTS (SELECT 1 FROM " +
                         quoted(kRecordTable) + " WHERE " + pos() + " = NEW." + pos() + ")";
    std::string refuse = "SELECT RAISE(ABORT, 'the position is in use'); ";
    t.push_back({"trigger", "FREE_ADDED", trigger("FREE_ADDED", "BEFORE INSERT" + in_use, refuse)});
    t.push_back(
        {"trigger", "FREE_CHANGED", trigger("FREE_CHANGED", "BEFORE UPDATE" + in_use, refuse)});
  }
  return t;
}

std::string field_columns(const FileDecl& decl, const std::string& prefix = "") {
  std::string s;
  for (std::size_t i = 0; i < decl.fields.size(); ++i) {
    if (i > 0) s += ", ";
    s += prefix + quoted(decl.fields[i].name);
  }
  return s;
}

// Day 0 of the day numbers, for SQLite's date(): day 4 is 1801-01-01.
constexpr const char* kDayZero = "1800-12-28";

// One field's column of the view, as a person reads it (layout.h).
std::string view_column(const FieldDecl& f) {
  const std::string c = quoted(f.name);
  switch (f.type) {
    case FieldType::String:
      return "rtrim(" + c + ")";
    case FieldType::Long:
      return "CASE WHEN " + c + " = 0 THEN NULL WHEN " + c + " BETWEEN " +
             std::to_string(kFirstDay) + " AND " + std::to_string(kLastDay) + " THEN date('" +
             kDayZero + "', '+' || " + c + " || ' days') ELSE '#' || " + c + " END";
    case FieldType::Decimal: {
      if (f.decimals == 0) return c;
      const std::string scale = std::to_string(pow10(f.decimals));
      const std::string zeros(f.decimals, '0');
      return "CASE WHEN " + c + " < 0 THEN '-' ELSE '' END || (abs(" + c + ") / " + scale +
             ") || '.' || substr('" + zeros + "' || (abs(" + c + ") % " + scale + "), -" +
             std::to_string(f.decimals) + ")";
    }
  }
  return c;
}

std::vector<SchemaEntry> data_views(const FileDecl& decl) {
  if (decl.view == nullptr) return {};
  std::string columns;
  for (const FieldDecl& f : decl.fields)
    columns += (columns.empty() ? "" : ", ") + view_column(f) + " AS " + quoted(f.name);
  return {{"view", decl.view,
           "CREATE VIEW " + quoted(decl.view) + " AS SELECT " + columns + " FROM " +
               quoted(kRecordTable)}};
}

// The reading columns of the physical order and of get.
std::string select_records(const FileDecl& decl) {
  return "SELECT NULL, " + pos() + ", " + field_columns(decl) + " FROM " +
         table("main", kRecordTable);
}

}  // namespace

std::vector<SchemaEntry> Schema::all() const {
  std::vector<SchemaEntry> s = tables;
  s.insert(s.end(), views.begin(), views.end());
  s.insert(s.end(), triggers.begin(), triggers.end());
  std::sort(s.begin(), s.end());
  return s;
}

std::string data_path(const FileDecl& decl) {
  return decl.dos_name;
}

std::string key_path(const FileDecl& decl, std::size_t k) {
  char ext[16];
  std::snprintf(ext, sizeof ext, ".K%02u", unsigned(k + 1));
  return base_name(decl) + ext;
}

std::string key_schema(std::size_t k) {
  return "k" + std::to_string(k + 1);
}

std::string data_layout(const FileDecl& decl) {
  std::string s = std::string(decl.dos_name) + " " + std::to_string(decl.record_size) + ":";
  for (std::size_t i = 0; i < decl.fields.size(); ++i) {
    const FieldDecl& f = decl.fields[i];
    s += i == 0 ? " " : ", ";
    s += std::string(f.name) + " " + type_text(f) + "@" + std::to_string(f.offset);
  }
  return s;
}

std::string key_layout(const FileDecl& decl, std::size_t k) {
  const FieldDecl& f = decl.key_field(k);
  return key_path(decl, k) + ": " + decl.prefix + ":" + decl.keys[k].name + " on " + f.name + " " +
         type_text(f) + (f.type == FieldType::String ? " upper-cased" : "");
}

Schema data_schema(const FileDecl& decl, Format format) {
  std::string record = "CREATE TABLE " + quoted(kRecordTable) + "(" + pos() +
                       " INTEGER PRIMARY KEY " + position_check();
  for (const FieldDecl& f : decl.fields) record += ", " + column_definition(f, format);
  record += ") STRICT";
  std::string free = "CREATE TABLE " + quoted(kFreeTable) + "(" + pos() + " INTEGER PRIMARY KEY" +
                     (format == Format::kCurrent ? " " + position_check() : "") + ") STRICT";
  return {{{"table", kFreeTable, free},
           {"table", kMetaTable, meta_table_sql(format)},
           {"table", kRecordTable, record}},
          format == Format::kCurrent ? data_views(decl) : std::vector<SchemaEntry>{},
          data_triggers(format)};
}

Schema data_schema_without_views(const FileDecl& decl) {
  Schema s = data_schema(decl);
  s.views.clear();
  return s;
}

// A key file's entries carry the stamp too: a row another tool adds, changes
// or deletes gives it a new one, which no longer matches the data file's.
Schema key_file_schema(const FileDecl& decl, std::size_t k) {
  const FieldDecl& f = decl.key_field(k);
  std::string key = "CREATE TABLE " + quoted(kKeyTable) + "(\"VALUE\" " +
                    (f.type == FieldType::String ? "BLOB" : "INTEGER") + " NOT NULL, " + pos() +
                    " INTEGER NOT NULL, PRIMARY KEY(\"VALUE\", " + pos() +
                    ")) WITHOUT ROWID, STRICT";
  std::string on = " ON " + quoted(kKeyTable);
  std::string stamp = new_stamp(Format::kCurrent);
  return {
      {{"table", kKeyTable, key}, {"table", kMetaTable, meta_table_sql(Format::kCurrent, true)}},
      {},
      {{"trigger", "KEY_ADDED", trigger("KEY_ADDED", "AFTER INSERT" + on, stamp)},
       {"trigger", "KEY_CHANGED", trigger("KEY_CHANGED", "AFTER UPDATE" + on, stamp)},
       {"trigger", "KEY_DELETED", trigger("KEY_DELETED", "AFTER DELETE" + on, stamp)}}};
}

std::string statement_sql(const FileDecl& decl, Statement s) {
  std::string record = table("main", kRecordTable);
  std::string params, sets;
  for (std::size_t i = 0; i < decl.fields.size(); ++i) {
    std::string p = "?" + std::to_string(i + 2);
    params += ", " + p;
    sets += std::string(i ? ", " : "") + quoted(decl.fields[i].name) + " = " + p;
  }
  switch (s) {
    case kGet:
      return select_records(decl) + " WHERE " + pos() + " = ?1";
    case kInsert:
      return "INSERT INTO " + record + "(" + pos() + ", " + field_columns(decl) + ") VALUES (?1" +
             params + ")";
    case kUpdate:
      return "UPDATE " + record + " SET " + sets + " WHERE " + pos() + " = ?1";
    case kErase:
      return "DELETE FROM " + record + " WHERE " + pos() + " = ?1";
    case kLowestFree:
      return "SELECT " + pos() + " FROM " + table("main", kFreeTable) + " ORDER BY " + pos() +
             " LIMIT 1";
    case kHighest:
      return "SELECT max(" + pos() + ") FROM " + record;
    case kUnfree:
      return "DELETE FROM " + table("main", kFreeTable) + " WHERE " + pos() + " = ?1";
    case kNewStamp:
      return "UPDATE " + table("main", kMetaTable) + " SET \"STAMP\" = randomblob(" +
             std::to_string(kStampBytes) + ")";
    case kReadStamp:
      return "SELECT \"STAMP\" FROM " + table("main", kMetaTable) + " WHERE \"ID\" = 1";
    case kBegin:
      return "BEGIN IMMEDIATE";
    case kCommit:
      return "COMMIT";
    case kRollback:
      return "ROLLBACK";
    case kStatementCount:
      break;
  }
  return "";
}

std::string key_statement_sql(const FileDecl&, std::size_t k, KeyStatement s) {
  std::string keys = table(key_schema(k), kKeyTable);
  std::string meta = table(key_schema(k), kMetaTable);
  switch (s) {
    case kKeyInsert:
      return "INSERT INTO " + keys + "(\"VALUE\", " + pos() + ") VALUES (?1, ?2)";
    case kKeyErase:
      return "DELETE FROM " + keys + " WHERE \"VALUE\" = ?1 AND " + pos() + " = ?2";
    case kKeyReadStamp:
      return "SELECT \"STAMP\" FROM " + meta + " WHERE \"ID\" = 1";
    case kKeyWriteStamp:
      return "UPDATE " + meta + " SET \"STAMP\" = ?1 WHERE \"ID\" = 1";
    case kKeyStatementCount:
      break;
  }
  return "";
}

namespace {

// The bound and the order of a key order's reading statement over the
// columns `value` and `position`: after (before) ?1, ?2 when `beyond`.
std::string key_order(const std::string& value, const std::string& position, int direction,
                      bool beyond) {
  const char* cmp = direction == 0 ? " > " : " < ";
  const char* dir = direction == 0 ? " ASC" : " DESC";
  std::string sql = beyond ? " WHERE (" + value + ", " + position + ")" + cmp + "(?1, ?2)" : "";
  return sql + " ORDER BY " + value + dir + ", " + position + dir;
}

}  // namespace

std::string order_sql(const FileDecl& decl, int order, int direction, bool beyond) {
  if (order == 0)
    return select_records(decl) +
           (beyond ? " WHERE " + pos() + (direction == 0 ? " > " : " < ") + "?2" : "") +
           " ORDER BY " + pos() + (direction == 0 ? " ASC" : " DESC");
  return "SELECT k.\"VALUE\", r." + pos() + ", " + field_columns(decl, "r.") + " FROM " +
         table(key_schema(static_cast<std::size_t>(order - 1)), kKeyTable) + " AS k LEFT JOIN " +
         table("main", kRecordTable) + " AS r ON r." + pos() + " = k." + pos() +
         key_order("k.\"VALUE\"", "k." + pos(), direction, beyond);
}

std::string order_from_records_sql(const FileDecl& decl, std::size_t k, int direction,
                                   bool beyond) {
  const std::size_t field = decl.keys[k].field;
  const std::string keyed = "SELECT cadenzo_key(" + quoted(decl.fields[field].name) + ", " +
                            std::to_string(field) + ") AS \"VALUE\", " + pos() + ", " +
                            field_columns(decl) + " FROM " + table("main", kRecordTable);
  return "SELECT \"VALUE\", " + pos() + ", " + field_columns(decl) + " FROM (" + keyed + ")" +
         key_order("\"VALUE\"", pos(), direction, beyond);
}

std::string fields_scan_sql(const FileDecl& decl, std::span<const std::size_t> fields) {
  std::string columns;
  for (std::size_t f : fields)
    columns += (columns.empty() ? "" : ", ") + quoted(decl.fields[f].name);
  if (columns.empty()) columns = pos();
  return "SELECT " + columns + " FROM " + table("main", kRecordTable) + " ORDER BY " + pos();
}

std::string key_scan_sql(const FileDecl& decl, std::size_t k, bool from_records,
                         std::span<const std::size_t> fields) {
  const std::string prefix = from_records ? "" : "r.";
  std::string columns = prefix + pos();
  for (std::size_t f : fields) columns += ", " + prefix + quoted(decl.fields[f].name);
  if (from_records) {
    const std::size_t field = decl.keys[k].field;
    return "SELECT " + columns + " FROM " + table("main", kRecordTable) + " ORDER BY cadenzo_key(" +
           quoted(decl.fields[field].name) + ", " + std::to_string(field) + "), " + pos();
  }
  return "SELECT " + columns + " FROM " + table(key_schema(k), kKeyTable) + " AS k LEFT JOIN " +
         table("main", kRecordTable) + " AS r ON r." + pos() + " = k." + pos() +
         key_order("k.\"VALUE\"", "k." + pos(), 0, false);
}

std::string field_aggregate_sql(const FileDecl& decl, std::size_t field,
                                std::string_view aggregate) {
  return "SELECT " + std::string(aggregate) + "(" + quoted(decl.fields[field].name) + ", " +
         std::to_string(field) + ") FROM " + table("main", kRecordTable);
}

std::string erase_all_sql(const FileDecl& decl) {
  std::string sql =
      "DELETE FROM " + table("main", kRecordTable) + "; DELETE FROM " + table("main", kFreeTable);
  for (std::size_t k = 0; k < decl.keys.size(); ++k)
    sql += "; DELETE FROM " + table(key_schema(k), kKeyTable);
  return sql;
}

std::string key_entries_sql(std::size_t k) {
  return "SELECT \"VALUE\", " + pos() + " FROM " + table(key_schema(k), kKeyTable) +
         " ORDER BY \"VALUE\", " + pos();
}

std::string quick_check_sql(const std::string& schema) {
  return "PRAGMA " + quoted(schema) + ".quick_check";
}

// The data file's rollback journal is synced fully, and a commit ends in
// emptying it and syncing that, so a commit that returned is on the disk. The
// journal is kept from one commit to the next rather than deleted: its name
// is then on the disk already (runtime/files/store_sqlite.cpp). A key file
// keeps its journal in memory, enough to roll a failed write back, and is not
// synced while it is open for writing (runtime/files/open.cpp says why that
// is safe).
std::string data_settings(int cache_kib) {
  return "PRAGMA \"main\".journal_mode = TRUNCATE; PRAGMA \"main\".synchronous = FULL; " +
         cache_setting("main", cache_kib);
}

std::string key_settings(std::size_t k, int cache_kib) {
  std::string s = quoted(key_schema(k));
  return "PRAGMA " + s + ".journal_mode = MEMORY; PRAGMA " + s + ".synchronous = OFF; " +
         cache_setting(key_schema(k), cache_kib);
}

// The change of CLOSED is the one write to a key file that is synced, with
// a journal on the disk: 0 must be there before any unsynced write, and 1
// must follow the file's content there.
std::string mark_key_file_sql(std::size_t k, bool closed) {
  std::string s = quoted(key_schema(k));
  return "PRAGMA " + s + ".journal_mode = DELETE; PRAGMA " + s + ".synchronous = FULL; UPDATE " +
         table(key_schema(k), kMetaTable) + " SET \"CLOSED\" = " + (closed ? "1" : "0") +
         "; PRAGMA " + s + ".synchronous = OFF; PRAGMA " + s + ".journal_mode = MEMORY";
}

std::string bulk_settings(bool on) {
  return std::string("PRAGMA ignore_check_constraints = ") + (on ? "1" : "0");
}

std::string cache_setting(const std::string& schema, int kib) {
  return "PRAGMA " + quoted(schema) + ".cache_size = " + std::to_string(-kib);
}

std::string attach_sql(const std::string& schema) {
  return "ATTACH DATABASE ?1 AS " + quoted(schema);
}

std::string detach_sql(const std::string& schema) {
  return "DETACH DATABASE " + quoted(schema);
}

std::string read_schema_sql(const std::string& schema) {
  return "SELECT type, name, sql FROM " + quoted(schema) + ".sqlite_schema ORDER BY name";
}

std::string read_format_sql(const std::string& schema) {
  return "PRAGMA " + quoted(schema) + ".user_version";
}

std::string new_file_settings() {
  return "PRAGMA main.page_size = " + std::to_string(kPageSize) +
         "; PRAGMA main.journal_mode = OFF; PRAGMA main.synchronous = OFF; "
         "PRAGMA main.user_version = " +
         std::to_string(kFormat);
}

// The sort may use worker threads. The default page cache is kept on
// purpose: it also sizes the sorter's runs, and SQLite merges runs of that
// size faster than it sorts one large run in memory.
std::string sort_settings() {
  return "PRAGMA threads = 4";
}

std::string read_meta_sql(const std::string& schema, Format format) {
  return std::string("SELECT \"FILE_ID\", \"LAYOUT\", ") + quoted(stamp_column(format)) + " FROM " +
         table(schema, kMetaTable) + " WHERE \"ID\" = 1";
}

std::string file_id_sql() {
  return "SELECT \"FILE_ID\" FROM " + table("main", kMetaTable) + " WHERE \"ID\" = 1";
}

std::string read_key_meta_sql(const std::string& schema) {
  return "SELECT \"FILE_ID\", \"LAYOUT\", \"STAMP\", \"CLOSED\" FROM " + table(schema, kMetaTable) +
         " WHERE \"ID\" = 1";
}

std::string insert_meta_sql(bool key_file) {
  return "INSERT INTO " + table("main", kMetaTable) +
         "(\"ID\", \"FILE_ID\", \"LAYOUT\", \"STAMP\"" +
         (key_file ? ", \"CLOSED\") VALUES (1, ?1, ?2, ?3, 1)" : ") VALUES (1, ?1, ?2, ?3)");
}

std::string fill_key_sql(const FileDecl& decl, std::size_t k, const std::string& source) {
  std::size_t field = decl.keys[k].field;
  return "INSERT INTO " + table("main", kKeyTable) + "(\"VALUE\", " + pos() +
         ") SELECT cadenzo_key(" + quoted(decl.fields[field].name) + ", " + std::to_string(field) +
         "), " + pos() + " FROM " + table(source, kRecordTable) + " ORDER BY 1, 2";
}

std::string copy_records_sql(const FileDecl& decl, const std::string& source) {
  std::string columns = pos() + ", " + field_columns(decl);
  return "INSERT INTO " + table("main", kRecordTable) + "(" + columns + ") SELECT " + columns +
         " FROM " + table(source, kRecordTable);
}

std::string copy_free_sql(const std::string& source) {
  return "INSERT INTO " + table("main", kFreeTable) + "(" + pos() + ") SELECT " + pos() + " FROM " +
         table(source, kFreeTable) + " WHERE " + pos() + " BETWEEN 1 AND 2147483647 AND " + pos() +
         " NOT IN (SELECT " + pos() + " FROM " + table(source, kRecordTable) + ")";
}

}  // namespace cz::files_detail
