// The inside of an open file, shared by runtime/files/*.cpp: its connection,
// its statements and its reading sequence.
//
// Reading sequence. A sequence is an order (physical, or key k) and two
// bounds: next() reads the first record beyond `forward`, previous() the last
// record before `backward`, where a bound is
//
//   kAll     no limit: next() reads the first record, previous() the last
//   kBeyond  a point (value, pos): strictly after (before) it in the order
//   kNone    nothing is left on that side
//
// Transitions, with R = (value, pos) of a record in the order:
//
//   set(key) / set(file)          forward kAll            backward kAll
//   set at value v                forward (v, 0)          backward (v, +inf)
//   set at v and position p       forward (v, p - 1)      backward (v, p + 1)
//   next() or previous() read R   forward R               backward R
//   next() found nothing          forward kNone           backward kAll
//   previous() found nothing      forward kAll            backward kNone
//   skip(n)                       as |n| reads, without filling the buffer
//
// so after a set next() reads the first record at or after the point and
// previous() the last at or before it, and a read that falls off one end
// leaves the sequence there: the next read in the other direction delivers
// the record at that end again.
//
// Live cursor. Reading walks one stepping statement per direction, so a scan
// costs one step per record. The cursor is valid while nothing else moved the
// sequence: set, a change of direction and every write invalidate it, and it
// is restarted from the bound. eof() and bof() step it ahead by one record and
// keep that row for the next read ("peeked").
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/files/files.h"
#include "runtime/files/record.h"
#include "runtime/files/store_sqlite.h"

namespace cz {
namespace files_detail {

enum Direction : int { kForward = 0, kBackward = 1 };

struct Bound {
  enum Kind : std::uint8_t { kAll, kBeyond, kNone };
  Kind kind = kAll;
  KeyValue value;  // key order only
  std::int64_t pos = 0;
};

// Page cache per database file while no buffer() or cache() asks for more, in
// KiB. Small, because a scan reads each page once: the memory a scan takes
// stays flat however large the file.
inline constexpr int kDefaultCacheKiB = 1024;

inline constexpr int kNoOrder = -1;
inline constexpr int kPhysical = 0;  // order index; key k has order k + 1

struct Sequence {
  int order = kNoOrder;
  Bound forward, backward;
};

// Columns of every reading statement: the key value (NULL in physical
// order), the position, the data row's position (NULL when a key entry has
// no record: a damaged key file), then the fields.
inline constexpr int kValueColumn = 0;
inline constexpr int kPosColumnIndex = 1;
inline constexpr int kRowPosColumn = 2;
inline constexpr int kFirstFieldColumn = 3;

struct OrderStatements {
  std::array<store::Stmt, 2> all;     // [direction] from the first (last) record
  std::array<store::Stmt, 2> beyond;  // [direction] after (before) ?1 = value, ?2 = pos
};

struct KeyStatements {
  store::Stmt insert;  // ?1 value, ?2 pos
  store::Stmt erase;   // ?1 value, ?2 pos
  store::Stmt stamp;   // ?1 generation
};

struct Cursor {
  bool live = false;  // stmt continues the sequence in direction `dir`
  Direction dir = kForward;
  sqlite3_stmt* stmt = nullptr;  // null: the bound was kNone, nothing to read
  bool stepped = false;          // stmt has been stepped past the last record read
  bool row = false;              // ... and that step found a record (the peeked row)
};

}  // namespace files_detail

struct File::State {
  store::Db db;
  bool open = false;
  std::string file_id;          // the random stamp of the data file
  std::int64_t generation = 0;  // the data file's generation the key files match
  std::int32_t current = 0;     // position of the record last read or added; 0 none

  files_detail::Sequence seq;
  files_detail::Cursor cursor;

  std::vector<files_detail::OrderStatements> orders;  // [kPhysical], then one per key
  std::vector<files_detail::KeyStatements> keys;
  store::Stmt get;          // ?1 pos; reading columns
  store::Stmt insert;       // ?1 pos, then the fields
  store::Stmt update;       // ?1 pos, then the fields
  store::Stmt erase;        // ?1 pos
  store::Stmt lowest_free;  // the lowest reusable position, if any
  store::Stmt highest;      // the highest position in use, NULL when none
  store::Stmt read_generation;
  store::Stmt begin, commit, rollback;

  // Reused storage, so reading and writing allocate nothing per record.
  std::vector<std::string> texts;
  std::vector<unsigned char> record_scratch;
  std::vector<unsigned char> old_record;
  std::vector<files_detail::KeyValue> old_keys, new_keys;
};

namespace files_detail {

// The error state of errorcode() and error().
void post(int code);
void clear_error();
// Posts the status's code (0 clears).
void post(const store::Status& s);

// Opens the file fully (data and key files checked); on failure the file
// stays closed.
store::Status open_file(File& file);
void close_file(File& file);

// Opens a file that is not open, for a service that opens files by itself
// (set, add, cache, buffer); a failure ends the program naming `service`.
void ensure_open(File& file, const char* service);

// Ends the program for a failure of `service` that cannot be posted.
[[noreturn]] void fatal(const File& file, const char* service, const store::Status& s);

// Forgets the live cursor (before a write, a set, a close).
void drop_cursor(File::State& st);

}  // namespace files_detail
}  // namespace cz
