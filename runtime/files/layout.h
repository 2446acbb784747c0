// What a data file and its key files look like to SQLite, made from a
// FileDecl: their names, their schema, the layout text they are stamped with
// and the text of every statement the services run on them; elsewhere in the
// file services only BEGIN and COMMIT are written out. docs/data-files.md
// describes the result for a reader of the files.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/files/files.h"

namespace cz::files_detail {

// The page size of every file made.
inline constexpr int kPageSize = 4096;

// The format a file carries in its header's user_version. Files made before
// the format was numbered carry 0: their data files are taken up by build,
// their key files are made anew.
inline constexpr int kFormat = 2;
inline constexpr int kPreviousFormat = 0;
enum class Format { kCurrent, kPrevious };

// Table and column names. Field columns are named after their fields.
inline constexpr const char* kRecordTable = "RECORD";  // data file: one row per record
inline constexpr const char* kFreeTable = "FREE";      // data file: positions to reuse
inline constexpr const char* kMetaTable = "META";      // both: the single stamp row
inline constexpr const char* kKeyTable = "KEY";        // key file: (VALUE, POS)
inline constexpr const char* kPosColumn = "POS";       // the record position

// The stamp: random bytes that every change to the records (or to a key
// file's entries) replaces, so that two files carry the same stamp only when
// they come from the same history. A key file's META also says whether its
// last writer closed it (CLOSED): while it is open for writing, its writes
// are not synced.
inline constexpr int kStampBytes = 16;

// One row of sqlite_schema.
struct SchemaEntry {
  std::string type, name, sql;
  friend bool operator==(const SchemaEntry&, const SchemaEntry&) = default;
  friend bool operator<(const SchemaEntry& a, const SchemaEntry& b) { return a.name < b.name; }
};

// A file's schema: the tables and views, and the triggers, which a new file
// gets only once its rows are in, so that filling it fires none.
struct Schema {
  std::vector<SchemaEntry> tables, views, triggers;
  // All of them, ordered by name, exactly as sqlite_schema holds them.
  std::vector<SchemaEntry> all() const;
};

std::string data_path(const FileDecl& decl);                // "PERSON.DAT"
std::string key_path(const FileDecl& decl, std::size_t k);  // "PERSON.K01" for k = 0
std::string key_schema(std::size_t k);                      // "k1": its name when attached

// The layout texts stamped into META, e.g. "PERSON.DAT 122: NAME S25@0, ...".
std::string data_layout(const FileDecl& decl);
std::string key_layout(const FileDecl& decl, std::size_t k);

// A data file's schema. In the current format it has the view of the records
// as a person reads them (FileDecl::view), which reads RECORD and nothing
// else, so that no statement the services run and no stamp depends on it:
//   STRING  the text, trailing blanks removed (rtrim)
//   LONG    a day number: the date as YYYY-MM-DD, NULL for 0, "#" and the
//           number for any other value that is no date
//   DECIMAL the scaled integer as its decimal text, worked out in integers
//           ("12.50", "-3.25", "0.00"); with no decimals the integer itself
// A file of the current format made before the view was part of it has all
// of the rest (data_schema_without_views): open takes it for one whose key
// files must be made anew (46), and build adds the view.
Schema data_schema(const FileDecl& decl, Format format = Format::kCurrent);
Schema data_schema_without_views(const FileDecl& decl);
Schema key_file_schema(const FileDecl& decl, std::size_t k);

// --- the statements of an open file ------------------------------------------

// The fixed statements on the data file. Their parameters and columns:
enum Statement : int {
  kGet,         // ?1 pos; the reading columns (runtime/files/internal.h)
  kInsert,      // ?1 pos, then the fields
  kUpdate,      // ?1 pos, then the fields
  kErase,       // ?1 pos
  kLowestFree,  // the lowest reusable position, if any
  kHighest,     // the highest position in use, NULL when none
  kReadStamp,   // the data file's stamp
  kUnfree,      // ?1 pos: no longer free (what RECORD_ADDED does)
  kNewStamp,    // a new stamp for the data file (what every record trigger does)
  kBegin,
  kCommit,
  kRollback,
  kStatementCount
};
std::string statement_sql(const FileDecl& decl, Statement s);

// The fixed statements on key file k.
enum KeyStatement : int {
  kKeyInsert,      // ?1 value, ?2 pos
  kKeyErase,       // ?1 value, ?2 pos
  kKeyReadStamp,   // the key file's stamp
  kKeyWriteStamp,  // ?1 the stamp
  kKeyStatementCount
};
std::string key_statement_sql(const FileDecl& decl, std::size_t k, KeyStatement s);

// The reading statements of an order (0 physical, k + 1 key k), by direction
// (0 forward, 1 backward): from the first (last) record, or after (before)
// ?1 = value, ?2 = pos.
std::string order_sql(const FileDecl& decl, int order, int direction, bool beyond);
// The same for key k of a file opened for reading whose key file is not
// trusted: the order made from the records themselves, each key value
// computed by cadenzo_key() (runtime/files/record.h) and sorted as the key
// file would keep it, at the cost of a sort at every start of the
// statement.
std::string order_from_records_sql(const FileDecl& decl, std::size_t k, int direction, bool beyond);

// Some fields of every record in physical order: the columns of
// decl.fields[i] for each i of `fields`, in that order (the position alone
// when there is none).
std::string fields_scan_sql(const FileDecl& decl, std::span<const std::size_t> fields);
// Some fields of every record in key k's order, forward: the record's
// position (NULL for a key entry without its record), then the columns of
// decl.fields[i] for each i of `fields`, in that order. `from_records`: the
// order made from the records, as order_from_records_sql() makes it, for a
// file opened for reading whose key file is not trusted.
std::string key_scan_sql(const FileDecl& decl, std::size_t k, bool from_records,
                         std::span<const std::size_t> fields);
// One row: `aggregate` (a function of the column and the field's index) over
// the column of decl.fields[field] of every record, stepped in the table's own order, the
// position (its rowid).
std::string field_aggregate_sql(const FileDecl& decl, std::size_t field,
                                std::string_view aggregate);

// Removes every record, every free position and every entry of every
// attached key file: what a replacement of all the records starts with.
std::string erase_all_sql(const FileDecl& decl);

// --- verifying ---------------------------------------------------------------

// Every entry of attached key file k, VALUE and POS, in the order the file
// keeps them.
std::string key_entries_sql(std::size_t k);
// SQLite's check of a file's pages and b-trees ("ok", or what is wrong).
std::string quick_check_sql(const std::string& schema);

// A bulk change (add_all, replace_all) runs with the triggers off and does
// their work itself, and without the CHECK constraints: every value it
// stores comes from a record buffer, which cannot hold one they refuse
// (runtime/files/record.h). They cost more than the rest of an add.
std::string bulk_settings(bool on);

// The pragmas a connection runs for the data file (schema "main") and for
// each attached key file.
std::string data_settings(int cache_kib);
std::string key_settings(std::size_t k, int cache_kib);
// Sets CLOSED of attached key file k, in a transaction of its own that is on
// the disk when it returns.
std::string mark_key_file_sql(std::size_t k, bool closed);
// A page cache size for one schema: "main" or key_schema(k).
std::string cache_setting(const std::string& schema, int kib);

// --- checking and making files ---------------------------------------------------

// ATTACH ?1 (the path) AS `schema`, and DETACH it.
std::string attach_sql(const std::string& schema);
std::string detach_sql(const std::string& schema);
// The rows of `schema`'s sqlite_schema (type, name, sql) ordered by name.
std::string read_schema_sql(const std::string& schema);
// The format in `schema`'s header (user_version).
std::string read_format_sql(const std::string& schema);
// The settings of a new file while it is made: its page size and format, no
// journal and no sync (nothing depends on it before it is synced and put in
// place).
std::string new_file_settings();
// The settings of a rebuild's sort.
std::string sort_settings();

// The META row of `schema`: FILE_ID, LAYOUT, STAMP (GENERATION in the
// previous format); of a key file, CLOSED too.
std::string read_meta_sql(const std::string& schema, Format format = Format::kCurrent);
std::string read_key_meta_sql(const std::string& schema);
// The data file's FILE_ID, in either format.
std::string file_id_sql();
// Inserts the META row of a new file: ?1 file id, ?2 layout, ?3 stamp; a key
// file's is CLOSED.
std::string insert_meta_sql(bool key_file);
// Fills a new key file k (the connection's main) from the RECORD table of the
// attached schema `source`, through the SQL function cadenzo_key(), which
// refuses a value the record could not hold (runtime/files/record.h).
std::string fill_key_sql(const FileDecl& decl, std::size_t k, const std::string& source);
// Copy the records and the free positions of the data file attached as
// `source` into a new data file (the connection's main). Free positions that
// are in use or out of range are left behind.
std::string copy_records_sql(const FileDecl& decl, const std::string& source);
std::string copy_free_sql(const std::string& source);

}  // namespace cz::files_detail
