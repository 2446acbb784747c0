// What a data file and its key files look like on disk, made from a FileDecl:
// their names, their SQLite schema, the layout text they are stamped with,
// and the header check open runs before SQLite reads a byte.
// docs/data-files.md describes the result for a reader of the files.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "runtime/files/files.h"
#include "runtime/files/store_sqlite.h"

namespace cz::files_detail {

// Table and column names. Field columns are named after their fields.
inline constexpr const char* kRecordTable = "RECORD";  // data file: one row per record
inline constexpr const char* kFreeTable = "FREE";      // data file: positions to reuse
inline constexpr const char* kMetaTable = "META";      // both: the single stamp row
inline constexpr const char* kKeyTable = "KEY";        // key file: (VALUE, POS)
inline constexpr const char* kPosColumn = "POS";       // the record position

// One row of sqlite_schema.
struct SchemaEntry {
  std::string type, name, sql;
  friend bool operator==(const SchemaEntry&, const SchemaEntry&) = default;
  friend bool operator<(const SchemaEntry& a, const SchemaEntry& b) { return a.name < b.name; }
};

std::string data_path(const FileDecl& decl);                // "PERSON.DAT"
std::string key_path(const FileDecl& decl, std::size_t k);  // "PERSON.K01" for k = 0
std::string key_schema(std::size_t k);                      // "k1": its name when attached

// The layout texts stamped into META, e.g. "PERSON.DAT 122: NAME S25@0, ...".
std::string data_layout(const FileDecl& decl);
std::string key_layout(const FileDecl& decl, std::size_t k);

// The schema, ordered by name, exactly as sqlite_schema holds it.
std::vector<SchemaEntry> data_schema(const FileDecl& decl);
std::vector<SchemaEntry> key_file_schema(const FileDecl& decl, std::size_t k);

// "NAME", "ADDR", ... : the field columns in declaration order, with `prefix`
// before each ("r." gives r."NAME").
std::string field_columns(const FileDecl& decl, const std::string& prefix = "");

// Checks the first bytes of an existing file without SQLite, so that a file
// that is not a database of ours is refused before anything could touch it:
//   - it cannot be opened for writing: the errno's code (2, 5, ...)
//   - not a regular file, empty, not an SQLite 3 header, a page size SQLite
//     never writes, WAL mode, or shorter than its header's page count:
//     `damaged_code`
// The size checks are left to SQLite while a hot journal lies beside the
// file: until SQLite rolls it back the header may describe pages not yet
// written.
store::Status probe_database(const std::string& path, int damaged_code);

// fsync of a file by name, and of the current directory (the data directory).
store::Status sync_file(const std::string& path);
store::Status sync_directory();

}  // namespace cz::files_detail
