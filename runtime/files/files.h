// The file services: keyed data files whose records live in a record buffer of
// the declared byte layout (runtime/values.h). A data file is declared once by
// the data layer (a FileDecl and a record buffer); the procedures name it, one
// of its keys, or its fields, and these services act on its record buffer.
//
// Storage (docs/data-files.md): each data file is an SQLite database with one
// table of records, one column per field, the record position as the integer
// primary key; each key lives in a key file of its own (an SQLite database
// holding the upper-cased key value and the record position). Every add, put
// and delete is durable when the call returns: the change is on the disk, and
// a crash at any moment leaves either all of it or none. The key files are
// derived from the records and stamped with the data file's state; one that
// does not match it (after a crash, a restored backup, another tool's edit) is
// never read: open reports 46 and build makes it anew.
//
// Errors: a service that fails posts an error code and text (runtime/errors.h)
// that errorcode() and error() report; a service that succeeds clears them.
// The queries name, eof, bof and pointer succeed and clear it too, so
// errorcode() always speaks of the last service called; a procedure tests
// the error of an operation right after it. Errors that cannot
// be posted (a failed automatic open, a read failure, a damaged record found
// while reading) end the program through fatal_error() (runtime/program.h)
// with the report "cadenzo: NEXT LOG.DAT: error 90 FILE SYSTEM ERROR".
//
// Open and closed. A file is closed until open(), build() or its first set,
// add, cache or buffer opens it (create() leaves it closed); then it stays
// open until close(). On a closed file next, previous and skip post 33, get
// posts 35, put and del post 33, eof and bof are true and pointer is 0.
//
// Reading sequences. Each file has one sequence, in key order (set(key...)) or
// in physical order, which is position order (set(file)). After a set, next()
// reads the first record at or after the set point and previous() the last
// record at or before it; after a record was read, next() reads the one after
// it and previous() the one before it. After set(key) or set(file) without a
// value, next() reads the first record and previous() the last. Equal key
// values are ordered by record position. A read that finds nothing posts 33,
// leaves the buffer as it was and leaves the sequence at that end: a read the
// other way then delivers the record at the end (after previous() fell off the
// start, next() reads the first record). get() does not move the sequence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
  return {name,
          FieldTraits<T>::type,
          static_cast<std::uint16_t>(offset),
          static_cast<std::uint16_t>(sizeof(T)),
          static_cast<std::uint8_t>(FieldTraits<T>::digits),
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
  // The read-only SQL view beside the records that shows them as a person
  // reads them ("rides"); none when null. docs/data-files.md gives its columns.
  const char* view = nullptr;

  // The field key k is on. REQUIRES: k < keys.size().
  const FieldDecl& key_field(std::size_t k) const { return fields[keys[k].field]; }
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

  struct State;  // the connection, statements and sequence (runtime/files/internal.h)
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
// exist, 91 when it is a link to a file that does not exist, 5 when it may not
// be opened for writing, 36 when it is not a sound data file (not SQLite,
// empty, truncated, damaged), 47 when it is a database of another layout, 92
// when the journal beside it cannot be its own (it is left alone), 32 when
// another program holds it locked, and 46 when a key file is missing,
// damaged, of another layout or does not match the data file's records, or
// the data file is of the previous format; the file is then still closed.
// Never writes to the files (but SQLite rolls back what a crash left half
// done). Costs the same however many records the file holds. Opening an open
// file does nothing.
void open(File& file);
// Opens the data file for reading alone, for work that may write nothing
// (a read-only mount, files without write permission, a backup) or that
// reads while the program writes: the files are opened read-only and read
// in one read transaction, so that everything read until close() is one
// committed state of the data file and its key files, whatever a writer
// commits meanwhile (its commits wait for close(), a writer waiting as long
// as for any lock). Nothing is written, ever: no journal is rolled back or
// made, no key file rebuilt or marked. A key file open() would not trust
// (missing, damaged, stale, not closed) is not read: the order of its key
// is made from the records, sorted as the key file keeps its entries, which
// costs a sort at each start of a sequence (a set, a change of direction).
// A data file of the previous format, or made before its view, is read as
// it is. Posts what open() posts for the data file (2, 5, 32, 36, 47, 91,
// 92; never 46), and 93 when a crash cut a write short: its journal lies
// beside the data file, and only an open() rolls it back. The writing
// services post 5 on a file opened so; close() ends the reading, and the
// next automatic open is an open(). Opening an open file does nothing.
void open_to_read(File& file);
// Makes an empty data file and its key files, replacing any there were, with
// the permissions the umask leaves. The file stays closed; its first set,
// add, cache or buffer opens it.
void create(File& file);
// Rebuilds every key file of the file from its records, then opens the file;
// a data file of the previous format is brought to the current one first,
// every record kept. Posts what open() would for the data file (2, 5, 32, 36,
// 47, 91, 92), 36 when a record holds a value the declaration cannot, and 5,
// 39 or 90 when a file cannot be written; the file is then closed and the old
// files are as they were. After a build that succeeded, the next open()
// succeeds too. The new files get the data file's permissions.
void build(File& file);
// Takes back a create(): closes the file and removes its data file and key
// files (and SQLite's journals beside them) from the disk. For a command
// that made a file to fill it and then could not; posts 5 or 90 when a file
// cannot be removed.
void erase_files(File& file);
// Closes the file (the program's end does this; tests use it to reopen).
void close(File& file);
// The declared DOS name, e.g. "PERSON.DAT".
std::string name(const File& file);

// --- reading ---------------------------------------------------------------

// The set forms open a closed file; a failure to open ends the program.
// REQUIRES (set(key, value...)): both keys of the same file.
void set(Key key);             // key order, from the start
void set(Key key, Key value);  // key order, at the buffer's value of `value`'s field
void set(Key key, Key value, std::int32_t position);  // key order, at that value and position
void set(File& file);                                 // physical order, from the start
// Read the next or previous record of the sequence into the buffer and make
// it the current record; post 33 when there is none (or no sequence was set).
void next(File& file);
void previous(File& file);
bool eof(File& file);  // next() would find no record
bool bof(File& file);  // previous() would find no record
// Reads the record at `position` and makes it current; posts 35 when there is
// none (position 0 or less included), and the file then has no current
// record.
void get(File& file, std::int32_t position);
// The position of the record last read or added; 0 when there is none (after
// del, after a get that found nothing) or the file is not open.
std::int32_t pointer(File& file);
// Moves the sequence as n next() (negative: -n previous()) would, without
// filling the buffer or changing the current record. Posts 33 when the
// sequence ran out first; it is then left at that end.
void skip(File& file, std::int32_t n);

// Reads only the named fields of every record, in physical order: for each
// record in turn those fields of the buffer are filled, exactly as next()
// fills them and with the same checks of their values, and `each` is called;
// the other fields keep what they held. Costs what reading those columns
// costs, a fraction of next() for a few narrow fields. When it returns (or
// `each` throws) the buffer holds what it held before, and the current
// record and the sequence are left as they were. Opens a closed file; a
// failure to open, a failure while reading and a value its field cannot
// hold end the program ("cadenzo: SCAN LOG.DAT: error 36 INVALID DATA
// FILE"), as they would for next(). Nothing is written.
// REQUIRES: each of `fields` is the address of a field of file's record
// buffer, none twice.
void scan_in_physical_order(File& file, std::initializer_list<const void*> fields,
                            const std::function<void()>& each);

// Reads only the named fields of every record in the key's order, from the
// first record: for each record in turn those fields of the buffer are
// filled, exactly as next() after set(key) fills them and with the same
// checks, and `each` is called; when it returns false the scan stops there.
// Costs what reading those columns costs, a listing of a whole file that
// shows a few of its fields through a read buffer (buffer()) no more than
// that. Returns the position of the last record read, 0 when there was none.
// The buffer's named fields then hold that record's values and the others
// what they held before; the current record and the sequence are left as
// they were. Opens a closed file; a failure to open, a failure while reading
// and a value its field cannot hold end the program as they would for
// next() ("cadenzo: NEXT LOG.DAT: error 36 INVALID DATA FILE"). Nothing is
// written.
// REQUIRES: each of `fields` is the address of a field of the key's file's
// record buffer, none twice.
std::int32_t scan_in_key_order(Key key, std::span<const void* const> fields,
                               const std::function<bool()>& each);

// --- a total over the whole file ---------------------------------------------

// The sum, in double precision and physical order, of one numeric field over
// every record: what adding the field after each next() from set(file) would
// give, bit for bit, at the cost of reading that one field. The record
// buffer, the current record and the sequence are left as they were; `field`
// only names the field. Opens a closed file (a failure ends the program, as
// does a failure or a damaged value while reading).
// REQUIRES: `field` is a Long or Decimal field of file's record buffer.
double sum_in_physical_order(File& file, const void* field);

// --- writing ---------------------------------------------------------------

// A write that fails posts its code and changes nothing: the files, the
// buffer, the current record and the sequence are as they were. Codes: 32 a
// lock held by another program, 39 the disk (or the file) is full, 46 the
// records were changed behind the key files' back (by another program), 90
// any other failure of the disk.

// Stores the buffer as a new record at the lowest position a deleted record
// left free, else one past the highest; it becomes the current record. Opens
// a closed file (a failure to open ends the program).
void add(File& file);
// Adds many records as one change: `fill` puts each record in the buffer in
// turn and returns true, then false when there are no more. Each is stored as
// add() would store it, at the position add() would give it; all of them are
// on the disk when the call returns, or none is (a failure posts its code and
// leaves the files as they were). The last record added becomes current.
// Opens a closed file (a failure to open ends the program). When `fill`
// throws, nothing is written and the exception goes on to the caller.
void add_all(File& file, const std::function<bool()>& fill);
// As add_all, in the same one change after removing every record the file
// holds: positions start again at 1, and the file has no current record
// when `fill` gives none.
void replace_all(File& file, const std::function<bool()>& fill);
// Writes the buffer over the current record; posts 33 without one.
void put(File& file);
// Deletes the current record, which leaves the file without one; posts 33
// without one. Its position is reused by a later add.
void del(File& file);

// --- the record buffer -----------------------------------------------------

// Strings blank, numbers 0; kLowest: strings all 0x00, numbers their lowest
// value; kHighest: strings all 0xFF, numbers their highest value.
void clear(File& file, int mode = kBlank);

// A numeric field's value as an integer, for code that handles every field
// by its declaration (a STRING field is its n bytes at its offset): a LONG's
// number, a DECIMAL's value times 10^d, exactly.
// REQUIRES: `f` is a Long or Decimal field of the record at `record`.
std::int64_t field_number(const FieldDecl& f, const unsigned char* record);
// Stores such a value; false, and nothing stored, when the field cannot hold
// it (beyond 32 bits, or more than n digits).
bool set_field_number(const FieldDecl& f, unsigned char* record, std::int64_t v);

// --- speed only ------------------------------------------------------------

// Page cache for the data file (buffer) or a key file (cache) of up to the
// fraction of free memory, within fixed steps of 1 to 64 MiB; 0 gives the
// default. Both open a closed file. flush() returns the caches to the default
// and frees what they held.
void buffer(File& file, double fraction_of_free_memory);
void cache(Key key, double fraction_of_free_memory);
void flush(File& file);

// --- checking --------------------------------------------------------------

// What verify() found. A count of 0 and no problem everywhere: sound.
struct Verification {
  // Why the records cannot be read at all (the code open_to_read() posts
  // for the data file: 2 missing, 36 damaged, 47 another layout, 93 a write
  // cut short ...); 0 when they can.
  int unreadable = 0;
  std::string unreadable_why;       // what SQLite or the system said
  bool previous_format = false;     // the data file is of the previous format
  bool without_view = false;        // the data file was made before its view
  std::int64_t records = 0;         // records read
  std::vector<std::string> damage;  // what SQLite's check of the data file's pages found
  struct BadValue {
    std::int32_t position;
    const char* field;   // its name
    std::string reason;  // "holds a character code page 437 lacks"
  };
  std::vector<BadValue> bad_values;  // every value the record buffer could not take
  struct KeyFile {
    std::string name;  // "LOG.K01"
    // Why open does not trust it ("is missing", "does not match the
    // records" ...); empty when it does.
    std::string distrust;
    bool compared = false;  // its entries could be read and were compared
    std::int64_t entries = 0;
    std::vector<std::int32_t> without_entry;   // records with no entry of their own
    std::vector<std::int32_t> without_record;  // positions of entries with no such record
    bool sound() const {
      return distrust.empty() && without_entry.empty() && without_record.empty();
    }
  };
  std::vector<KeyFile> keys;
  // Whether build() would mend what is wrong: key files are, and a write a
  // crash cut short, which any open() that may write rolls back.
  bool mended_by_build() const;
  bool sound() const;
};

// Reads every record of the file, every value decoded and checked as a read
// would check it, has SQLite check the data file's pages, and compares every
// key file with the records (an entry for each record's key value and
// position, and no other), all in one read transaction as open_to_read()
// reads. Writes nothing, ever (a journal a crash left makes the file
// unreadable, 93, rather than rolled back) and leaves the file closed. A key
// file that is unclosed only because another process has the data directory
// (the current directory) and is writing it is trusted as that cadenzo
// trusts it. Holds each key's value and position of every record in memory while
// it compares: about 16 bytes a record for a numeric key.
Verification verify(File& file);

// --- errors ----------------------------------------------------------------

int errorcode();
std::string error();

// --- the data directory ----------------------------------------------------

// Takes the data directory for this process alone, without writing anything
// in it: kTaken (also when this process holds it already); kInUse when
// another process has it; kUnusable when it cannot be opened or locked at
// all. The reason says why it is not taken, naming the directory. A
// directory taken is also marked so that a reader can see it is, without
// taking anything (verify()).
enum class DirectoryLock { kTaken, kInUse, kUnusable };
struct DirectoryLockResult {
  DirectoryLock lock;
  std::string reason;  // empty when taken
};
DirectoryLockResult lock_data_directory(const std::string& dir);

}  // namespace cz
