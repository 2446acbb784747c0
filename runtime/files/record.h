// A record buffer field by field, as the data and key files hold it: the
// conversions between the declared byte layout (runtime/values.h) and SQLite
// values, and the key values records are ordered by.
//
//   field type     column value                      key value
//   STRING(n)      TEXT, UTF-8 through code page      BLOB, the n bytes upper-cased
//                  437, trailing blanks removed       (cp437_upper), blanks kept
//   LONG           INTEGER                            INTEGER
//   DECIMAL(n,d)   INTEGER, the value times 10^d      INTEGER, the same
//
// Keeping the blanks in a string key makes byte order the order of the padded
// fields: "AB" (AB + blanks) sorts after "AB\x01" as it does in the buffer.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "runtime/files/files.h"
#include "runtime/files/store_sqlite.h"

namespace cz::files_detail {

// The numbers a LONG or DECIMAL field holds (a DECIMAL's scaled by 10^d):
// the 32 bits of a LONG, at most n digits either side of 0 for a
// DECIMAL(n,d). REQUIRES (all four): not a string.
struct NumberRange {
  std::int64_t lowest, highest;
  bool holds(std::int64_t v) const { return v >= lowest && v <= highest; }
};
NumberRange number_range(const FieldDecl& f);

// One field's numeric value: LONG as is, DECIMAL scaled; a DECIMAL in packed
// decimal, as Decimal<N, D> lays it out.
std::int64_t number_of(const FieldDecl& f, const unsigned char* record);
// Stores v into the field's bytes (`field`: record + f.offset).
// REQUIRES: number_range(f).holds(v).
void set_number(const FieldDecl& f, unsigned char* field, std::int64_t v);

// Sets every field by its type: kBlank blanks and zeros, kLowest 0x00 bytes
// and the lowest numbers, kHighest 0xFF bytes and the highest numbers.
void clear_record(const FileDecl& decl, unsigned char* record, int mode);

// Binds the record's fields, in declaration order, to the parameters from
// `first` on. `scratch` holds converted texts until the statement has run.
void bind_fields(sqlite3_stmt* stmt, int first, const FileDecl& decl, const unsigned char* record,
                 std::vector<std::string>* scratch);

// The rule for what a column may hold, the one the CHECK constraints of the
// data file state in SQL (runtime/files/layout.cpp): a STRING(n) is TEXT of
// valid UTF-8, at most n characters, each of them one of code page 437's; a
// LONG an INTEGER in its 32 bits; a DECIMAL(n,d) an INTEGER of at most n
// digits. A value that keeps it is written into `field` (the field's bytes in
// a record buffer) and true returned; else `field` may be spoilt and false
// returned.
bool decode_value(const FieldDecl& f, sqlite3_value* value, unsigned char* field);
// The same, saying which part of the rule a value breaks (kNone: it keeps
// it), and that in plain words: "holds a character code page 437 lacks",
// "is longer than 25 characters" ...
enum class ValueFault : std::uint8_t {
  kNone,
  kNotText,
  kNotUtf8,
  kNotInCodePage,
  kTooLong,
  kNotInteger,
  kOutOfRange
};
ValueFault value_fault(const FieldDecl& f, sqlite3_value* value, unsigned char* field);
std::string fault_text(const FieldDecl& f, ValueFault fault);

// Reads the fields from column `first` on into `record`. A value that breaks
// the rule above is damage: 36, and `record` is then unchanged.
Status read_fields(sqlite3_stmt* stmt, int first, const FileDecl& decl, unsigned char* record,
                   std::vector<unsigned char>* scratch);
// Reads decl.fields[i] for each i of `fields`, in that order, from the
// columns first, first + 1 ... of `stmt` straight into `record`. A value
// that breaks the rule is damage: 36, as read_fields() posts it, and that
// field and the ones after it are then left as they may be. For a scan of a few fields of every
// record, whose caller keeps the buffer it reads into.
Status read_some_fields(sqlite3_stmt* stmt, int first, const FileDecl& decl,
                        std::span<const std::size_t> fields, unsigned char* record);

// A key value, ordered as the key file orders it.
struct KeyValue {
  bool is_text = false;  // the bytes of a string key, else `number`
  std::string bytes;
  std::int64_t number = 0;
  friend bool operator==(const KeyValue&, const KeyValue&) = default;
};

// The key value of field `f` of `record`; reuses out's storage.
void key_value(const FieldDecl& f, const unsigned char* record, KeyValue* out);
// Binds a copy of it: the value may change while the statement runs.
void bind_key(sqlite3_stmt* stmt, int index, const KeyValue& v);
// Reads column `col` as a key value of the field's kind.
void read_key(sqlite3_stmt* stmt, int col, const FieldDecl& f, KeyValue* out);

// SQL function cadenzo_key(value, field): the key value of a column of field
// number `field` of `decl`, for making key files inside SQLite and for the
// key order of a file read without its key file; a value that breaks the
// rule above fails the statement with SQLITE_CORRUPT (36). Registered on
// `db`; `decl` must outlive it.
Status register_key_function(sqlite3* db, const FileDecl& decl);

}  // namespace cz::files_detail
