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
#include "runtime/files/layout.h"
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
// order), the record's position (the data row's own: NULL when a key entry
// has no record, a damaged key file), then the fields. Each column is read for
// every record of a scan, so none is there twice.
inline constexpr int kValueColumn = 0;
inline constexpr int kPosColumnIndex = 1;
inline constexpr int kFirstFieldColumn = 2;

// The reading statements of one order, [direction][0 from the end, 1 beyond
// a point] (runtime/files/layout.h: order_sql).
using OrderStatements = std::array<std::array<store::Stmt, 2>, 2>;
using KeyStatements = std::array<store::Stmt, kKeyStatementCount>;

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
  // Opened by open_to_read(): the connection is read-only and holds one read
  // transaction from open to close; the writing services post 5.
  bool reading = false;
  // Which key files are attached: all of them, but for a file opened for
  // reading, whose missing or unreadable ones are not (their order is read
  // from the records).
  std::vector<bool> key_attached;
  // Per key: its order is read from the records, as for a file opened for
  // reading whose key file is not trusted.
  std::vector<bool> order_from_records;
  std::string file_id;  // the random id of the data file
  std::string stamp;    // the data file's stamp the key files were found to match
  // How many key files, from the first, are marked open for writing (not
  // CLOSED); writes may go on only when all of them are.
  std::size_t marked_for_writing = 0;
  std::int32_t current = 0;  // position of the record last read or added; 0 none

  files_detail::Sequence seq;
  files_detail::Cursor cursor;

  // Every statement of the open file, made by open and finalized by close,
  // each list driven by its enumeration in runtime/files/layout.h.
  std::array<store::Stmt, files_detail::kStatementCount> stmts;
  std::vector<files_detail::KeyStatements> keys;      // one per key
  std::vector<files_detail::OrderStatements> orders;  // [kPhysical], then one per key

  const store::Stmt& stmt(files_detail::Statement s) const { return stmts[s]; }

  // Reused storage, so reading and writing allocate nothing per record.
  std::vector<std::string> texts;
  std::vector<unsigned char> record_scratch;
  std::vector<unsigned char> old_record;
  std::vector<files_detail::KeyValue> old_keys, new_keys;
};

namespace files_detail {

// The aggregate of sum_in_physical_order() (runtime/files/scan.cpp),
// cadenzo_total(column, field index), registered once on each connection of
// an open file: a function cannot be registered or dropped while another
// statement of the connection (a reading sequence's) is part way through.
inline constexpr const char* kTotalFunction = "cadenzo_total";
Status register_total_function(sqlite3* db, const FileDecl& decl);

// The error state of errorcode() and error().
void post(int code);
void clear_error();
// Posts the status's code (0 clears).
void post(const Status& s);

// A lock another program holds is waited for this long before 32 is posted:
// long enough for a companion command that reads a file of a million rides
// (a few seconds) to finish with it, so that a ride is never refused because
// an export or a summary ran at that moment.
inline constexpr int kLockWaitMilliseconds = 5000;
// kLockWaitMilliseconds, or what a test set (files_testing::set_lock_wait()).
int lock_wait_milliseconds();

// The META row of a data or key file.
struct Meta {
  std::string file_id, layout;
  std::string stamp;    // the previous format's generation as its digits' text: never compared
  bool closed = false;  // a key file's CLOSED
};
// Reads the META row of the data file or key file attached as `schema`;
// *found is false when there is none or it has the wrong types.
Status read_meta(sqlite3* db, const std::string& schema, Format format, Meta* meta, bool* found);
Status read_key_meta(sqlite3* db, const std::string& schema, Meta* meta, bool* found);

// Attaches the database at `path` to `db` as `schema`.
Status attach(sqlite3* db, const std::string& path, const std::string& schema);

// The connection to the data file (left in file.state().db, without the key
// files and statements), checked to be a data file of this declaration: 36
// when it is not a sound SQLite database, 47 when it is one of another
// layout. `format` tells the current format from the previous one;
// *without_views is set for a file of the current format made before its
// view was part of it. close_file() ends it.
Status connect(File& file, Format* format, bool* without_views);
// Checks the data file as connect does and closes it again: what build needs
// to know before it makes anything from it.
Status connect_data(File& file, Format* format, bool* without_views);
// Whether key file k of a connected data file can be trusted
// (runtime/files/open.cpp says when), attaching it as key_schema(k) on the
// way. *comparable is set once it is attached as a key file of this data
// file and key, so that its entries can be read, trusted or not.
Status check_key_file(File& file, std::size_t k, bool* comparable);

// What a connection for reading found of a key file.
struct KeyFileFound {
  Status trust;             // ok when open would trust it; else why not
  bool comparable = false;  // attached as a key file of this data file and key
  // Trusted but for its CLOSED mark: 0, as a writer that has it open leaves
  // it (or one that died before it closed the file).
  bool unclosed = false;
};

// The connection for reading alone (open_to_read()): the data file and its
// key files opened read-only, checked as connect and check_key_file check
// them, inside one read transaction that lasts until close_file(), so that
// every read sees the same committed state of all of them. Posts what
// connect posts, and 93 when the data file has a hot journal (a crash cut a
// write short: only a connection that may write rolls it back), 92 when that
// journal cannot be its own; *keys says what was found of each key file.
// Writes nothing, not even a journal.
Status connect_to_read(File& file, Format* format, bool* without_views,
                       std::vector<KeyFileFound>* keys);

// Whether another process has the data directory `dir`
// (lock_data_directory()), asked without taking anything, so that asking
// never turns one away; false when this process has it.
bool data_directory_in_use(const std::string& dir);

// Opens the file fully (data and key files checked); on failure the file
// stays closed.
Status open_file(File& file);
// Opens the file for reading alone (open_to_read()); on failure it stays
// closed.
Status open_file_to_read(File& file);
// Before the first write of an open file: its key files are marked open for
// writing, which their next open will not trust unless close marked them
// CLOSED again.
Status begin_writing(File& file);
// Closes the file, marking its key files CLOSED once what they hold is on
// the disk.
void close_file(File& file);

// Opens a file that is not open, for a service that opens files by itself
// (set, add, cache, buffer); a failure ends the program naming `service`.
void ensure_open(File& file, const char* service);

// Ends the program for a failure of `service` that cannot be posted.
[[noreturn]] void fatal(const File& file, const char* service, const Status& s);

// Forgets the live cursor (before a write, a set, a close).
void drop_cursor(File::State& st);

}  // namespace files_detail
}  // namespace cz
