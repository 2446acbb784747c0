// An SQLite VFS over the default one that fails on command, registered as
// "fault" (files_testing::use_vfs("fault") puts it under the file services):
//   - writes that would grow files by more than a byte budget fail with a
//     chosen code (SQLITE_FULL: a full disk; SQLITE_IOERR_WRITE: a failing
//     disk); writes within a file's size still succeed, as on a full disk;
//   - reads of the files whose names end in a suffix fail with
//     SQLITE_IOERR_READ;
//   - writes and truncations are held, as a disk's cache holds them, until
//     their file is synced; some writes reach the file earlier, at random and
//     in any order, as a cache writes back on its own (a truncation held
//     before them reaches it first). The renames the file services make
//     beside SQLite are held until their directory is synced. A process
//     killed while it holds writes loses them, as a power loss would: what
//     its files then hold is what a disk could hold after one. A process
//     that loses power (lose_power) also has its held renames undone; a
//     process killed keeps them;
//   - the process can lose power at a chosen step of its work on files;
//   - the process can end just before a commit empties its journal.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/testkit/testkit.h"

namespace cz::testkit {

class FaultVfs {
 public:
  static constexpr const char* kName = "fault";
  // Registers the VFS (once) and clears every fault.
  static FaultVfs& instance();

  void reset();
  // From now on, growing files by more than `bytes` in all fails with `code`.
  void fail_growth_after(std::int64_t bytes, int code);
  // Reads of files named "...suffix" fail; "" stops it.
  void fail_reads_of(std::string suffix);
  // From now on writes and truncations are held until their file's sync, and
  // the file services' renames until their directory's sync; `seed` chooses
  // which writes reach the file earlier.
  void hold_writes(unsigned seed);
  // With writes held: the process loses power (lose_power(kPowerLost)) as it
  // comes to step `step` of its work on files, 0 the first. A step is where
  // the order of what reaches the disk is decided: a truncation, sync or
  // delete through the VFS, or a rename or sync the file services make
  // beside SQLite. Of the writes made since the step before, the cache has
  // written back some, at random.
  static constexpr int kPowerLost = 97;
  void lose_power_at(int step);
  // What a power loss leaves: every held rename undone, the latest first, the
  // file it replaced back in its place; then the process ends (_exit(code))
  // and its held writes and truncations go with it.
  [[noreturn]] void lose_power(int code);
  // The process ends (_exit(0)) when SQLite is about to empty or delete a
  // journal named "...suffix": a commit is then interrupted with the
  // database fully written and its journal beside it, still hot.
  void exit_at_commit_of(std::string journal_suffix);
  const std::string& exit_suffix() const { return exit_suffix_; }

  std::int64_t grown() const { return grown_; }

  // Used by the VFS methods and the file services' calls.
  bool growth_allowed(std::int64_t bytes);
  int growth_code() const { return growth_code_; }
  bool read_fails(const std::string& path) const;
  // Counts a step of the work on files; at the chosen one, loses power.
  void step();

  // What a file's cache holds that the file does not, by file path: the
  // lowest size a held truncation cut it to (-1: none), and the held writes
  // in the order they were made.
  struct Held {
    std::int64_t offset;
    std::string bytes;
  };
  struct Cache {
    std::int64_t cut = -1;
    std::vector<Held> writes;
  };
  bool holding() const { return holding_; }
  Cache& cache(const std::string& path) { return caches_[path]; }
  std::map<std::string, Cache>& caches() { return caches_; }
  std::mt19937& rng() { return rng_; }
  // A rename not yet on the disk: the file it replaced at `to` is kept under
  // the name `replaced` ("" when there was none) until it is.
  struct Rename {
    std::string from, to, replaced;
  };
  std::vector<Rename>& renames() { return renames_; }

 private:
  FaultVfs() = default;
  std::int64_t budget_ = -1;  // -1: unlimited
  std::int64_t grown_ = 0;
  int growth_code_ = 0;
  std::string read_suffix_;
  std::string exit_suffix_;
  bool holding_ = false;
  int steps_ = 0;
  int power_lost_at_ = -1;  // -1: never
  std::map<std::string, Cache> caches_;
  std::vector<Rename> renames_;
  std::mt19937 rng_;
};

// For the object's life the file services open their files through the fault
// VFS (when `in_use`), every fault cleared as it starts and as it ends.
class FaultVfsInUse : Uncopyable {
 public:
  explicit FaultVfsInUse(bool in_use = true);
  ~FaultVfsInUse();

 private:
  bool in_use_;
};

}  // namespace cz::testkit
