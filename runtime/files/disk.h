// What the file services do to files with plain system calls, beside SQLite:
// the checks open makes before SQLite reads a byte of a file (its header, and
// the journals a crash may have left beside it), making a file with the right
// permissions, putting it in place, and fsync. The renames and syncs go
// through the calls a test may put under them (runtime/files/testing.h).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/files/store_sqlite.h"

namespace cz::files_detail {

// The journal format a database header records for rollback-journal mode
// (write-ahead mode is 2).
inline constexpr int kRollbackJournal = 1;

// How a file is opened to be checked: for reading and writing, as the
// program's work needs it, or for reading alone (open_to_read()).
enum class OpenFor { kWriting, kReading };

// Checks an existing file without SQLite, so that a file that is not a
// database of ours is refused before anything could touch it:
//   - a link to nothing: 91
//   - it cannot be opened as `open_for` says: the errno's code (2, 5, ...)
//   - not a regular file, empty, not an SQLite 3 header, a page size SQLite
//     never writes, another journal format than `journal_format`, or shorter
//     than its header's page count: `damaged_code`
// The size checks are left to SQLite when `journal_pending` (a journal or
// write-ahead log with content lies beside the file: has_journal_content,
// which the caller has asked already): until it is rolled back or in, the
// header may describe pages not yet written.
Status probe_database(const std::string& path, int journal_format, int damaged_code,
                      bool journal_pending, OpenFor open_for = OpenFor::kWriting);

// The size checks of probe_database on a file's first kHeaderSize bytes
// and its size in bytes.
inline constexpr std::size_t kHeaderSize = 100;
Status check_database_size(const unsigned char* header, std::uint64_t size, const std::string& path,
                           int damaged_code);

// 92 when a write-ahead log with content lies beside the data file at
// `path`: the data file is never written ahead, so it is another file's, and
// SQLite would read the data file through it.
Status check_write_ahead_log(const std::string& path);

// The rollback journal beside the data file at `path`, when SQLite would roll
// it back into the file: 92 when it cannot be the file's own (it was left
// beside a backup put in the file's place, or copied from another file), told
// from the page size, the original size, the first page it holds and, when
// `file_id` is known, whether a page it holds bears it (every write changes
// the META row, so the journal of every write holds its page). A journal that
// cannot be told apart is left to SQLite.
Status check_journal(const std::string& path, const std::string& file_id);

// Whether SQLite's rollback journal or write-ahead log beside `path` holds
// anything: a write under way, or one a crash interrupted.
bool has_journal_content(const std::string& path);

// The path with symbolic links resolved, where SQLite keeps the file's
// journals; `path` itself when it cannot be resolved.
std::string resolved(const std::string& path);

// The permission bits of an existing file, 0 when it cannot be read.
mode_t permissions(const std::string& path);

// Makes a new empty file at `path` (which must not exist) with `mode` as the
// umask leaves it, or exactly `mode` when `exact`.
Status make_file(const std::string& path, mode_t mode, bool exact);

// The directory a file lies in: "." for a bare name.
std::string directory_of(const std::string& path);

// rename(2): the file at `from` put in place at `to`.
Status rename_file(const std::string& from, const std::string& to);

// fsync of a file, and of a directory, by name.
Status sync_file(const std::string& path);
Status sync_directory(const std::string& dir);

}  // namespace cz::files_detail
