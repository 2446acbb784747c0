// The file services: keyed data files whose records live in a record buffer of
// the declared byte layout (runtime/values.h). A data file is declared once by
// the data layer (a FileDecl and a record buffer); the procedures name it, one
// of its keys, or its fields, and these services act on its record buffer.
//
// Storage (docs/data-files.md): each data file is an SQLite database with one
// table of records, one column per field, the record position as the integer
// primary key; each key lives in a key file of its own (an SQLite database
// holding the upper-cased key value and the record position). Every add, put
// and delete is one durable transaction over the data file and all its key
// files.
//
// Errors: a service that fails posts an error code and text (runtime/errors.h)
// that errorcode() and error() report until the next service call; a service
// that succeeds clears them. Errors that cannot be posted (a failed automatic
// open, a read failure, a damaged record found while reading) end the program
// through fatal_error() (runtime/program.h).
//
// Reading sequences. Each file has one sequence, in key order (set(key...)) or
// in physical order, which is position order (set(file)). After a set, next()
// reads the first record at or after the set point and previous() the last
// record at or before it; after a record was read, next() reads the one after
// it and previous() the one before it. After set(key) or set(file) without a
// value, next() reads the first record and previous() the last. Equal key
// values are ordered by record position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "runtime/values.h"

namespace cz {

enum class FieldType : std::uint8_t { String, Long, Decimal };

struct FieldDecl {
  const char* name;  // the field's name without its prefix: "NAME" for PER:NAME
  FieldType type;
  std::uint16_t offset;   // byte offset in the record
  std::uint16_t width;    // bytes
  std::uint8_t digits;    // Decimal: n of DECIMAL(n,d)
  std::uint8_t decimals;  // Decimal: d
};

template <class T>
struct FieldTraits;
template <std::size_t N>
struct FieldTraits<Str<N>> {
  static constexpr FieldType type = FieldType::String;
  static constexpr int digits = 0, decimals = 0;
};
template <>
struct FieldTraits<Long> {
  static constexpr FieldType type = FieldType::Long;
  static constexpr int digits = 0, decimals = 0;
};
template <int N, int D>
struct FieldTraits<Decimal<N, D>> {
  static constexpr FieldType type = FieldType::Decimal;
  static constexpr int digits = N, decimals = D;
};

template <class T>
constexpr FieldDecl field_decl(const char* name, std::size_t offset) {
  return {name, FieldTraits<T>::type, static_cast<std::uint16_t>(offset),
          static_cast<std::uint16_t>(sizeof(T)), static_cast<std::uint8_t>(FieldTraits<T>::digits),
          static_cast<std::uint8_t>(FieldTraits<T>::decimals)};
}

// One row of a field table, taken from the record struct itself.
#define CZ_FIELD(Record, Field) \
  ::cz::field_decl<decltype(Record::Field)>(#Field, offsetof(Record, Field))

struct KeyDecl {
  const char* name;    // without prefix: "BYNAME" for PER:BYNAME
  std::uint8_t field;  // index into FileDecl::fields of the key's only component
};

struct FileDecl {
  const char* dos_name;  // "PERSON.DAT"; key i lives in "PERSON.K0<i+1>"
  const char* prefix;    // "PER"
  std::uint16_t record_size;
  std::span<const FieldDecl> fields;
  std::span<const KeyDecl> keys;
};

// A data file: its declaration, its record buffer and, once opened, its
// connection and reading sequence. Declared once per file by the data layer.
class File {
 public:
  // REQUIRES: `record` points to decl.record_size bytes that outlive the File.
  File(const FileDecl& decl, void* record);
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  const FileDecl& decl() const { return decl_; }
  unsigned char* record() const { return record_; }

  struct State;  // the connection, statements and sequence (files.cpp)
  State& state() { return *state_; }

 private:
  const FileDecl& decl_;
  unsigned char* record_;
  std::unique_ptr<State> state_;
};

// One key of a file: key `index` of file.decl().keys.
struct Key {
  File& file;
  int index;
};

// --- opening ---------------------------------------------------------------

// Opens the data file and its key files. Posts 2 when the data file does not
// exist, 5 when it may not be opened, 46 when a key file is missing, damaged,
// of another layout or does not match the data file, and another code for
// a data file that cannot be used (runtime/errors.h). Opening an open file
// does nothing.
void open(File& file);
// Makes an empty data file and its key files. The file stays closed; its
// first set, add or cache opens it.
void create(File& file);
// Rebuilds every key file of the file from its records.
void build(File& file);
// Closes the file (the program's end does this; tests use it to reopen).
void close(File& file);
// The declared DOS name, e.g. "PERSON.DAT".
std::string name(const File& file);

// --- reading ---------------------------------------------------------------

void set(Key key);                      // key order, from the start
void set(Key key, Key value);           // key order, at the buffer's value of `value`'s field
void set(Key key, Key value, std::int32_t position);  // key order, at that value and position
void set(File& file);                   // physical order, from the start
void next(File& file);      // posts 33 when there is no next record
void previous(File& file);  // posts 33 when there is no previous record
bool eof(File& file);       // next() would find no record
bool bof(File& file);       // previous() would find no record
// Reads the record at `position`; posts 35 when there is none (position 0 or
// less included), and the file then has no current record.
void get(File& file, std::int32_t position);
// The position of the record last read or added; 0 when there is none or the
// file is not open.
std::int32_t pointer(File& file);
// Passes over n records of the sequence without reading them (negative: back).
void skip(File& file, std::int32_t n);

// --- writing ---------------------------------------------------------------

void add(File& file);  // the buffer as a new record; it becomes the current record
void put(File& file);  // the buffer over the current record; posts 33 without one
void del(File& file);  // deletes the current record; posts 33 without one

// --- the record buffer -----------------------------------------------------

// Strings blank, numbers 0; kLowest: strings all 0x00, numbers their lowest
// value; kHighest: strings all 0xFF, numbers their highest value.
void clear(File& file, int mode = kBlank);

// --- speed only ------------------------------------------------------------

void buffer(File& file, double fraction_of_free_memory);
void cache(Key key, double fraction_of_free_memory);
void flush(File& file);

// --- errors ----------------------------------------------------------------

int errorcode();
std::string error();

// --- the data directory ----------------------------------------------------

// Takes the data directory for this process alone, without writing anything
// in it; false (with the reason in *why) when another process has it.
bool lock_data_directory(const std::string& dir, std::string* why);

}  // namespace cz
