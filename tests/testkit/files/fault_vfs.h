// An SQLite VFS over the default one that fails on command, registered as
// "fault" (files_testing::use_vfs("fault") puts it under the file services):
//   - writes that would grow files by more than a byte budget fail with a
//     chosen code (SQLITE_FULL: a full disk; SQLITE_IOERR_WRITE: a failing
//     disk); writes within a file's size still succeed, as on a full disk;
//   - reads of the files whose names end in a suffix fail with
//     SQLITE_IOERR_READ;
//   - writes are held, as a disk's cache holds them, until their file is
//     synced; some reach the file earlier, at random and in any order, as a
//     cache writes back on its own. A process killed while it holds writes
//     loses them, as a power loss would: what its files then hold is what a
//     disk could hold after one;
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
  // From now on writes are held until their file's sync; `seed` chooses
  // which reach the file earlier.
  void hold_writes(unsigned seed);
  // The process ends (_exit(0)) when SQLite is about to empty or delete a
  // journal named "...suffix": a commit is then interrupted with the
  // database fully written and its journal beside it, still hot.
  void exit_at_commit_of(std::string journal_suffix);
  const std::string& exit_suffix() const { return exit_suffix_; }

  std::int64_t grown() const { return grown_; }

  // Used by the VFS methods.
  bool growth_allowed(std::int64_t bytes);
  int growth_code() const { return growth_code_; }
  bool read_fails(const std::string& path) const;

  // The cache of held writes, by file path.
  struct Held {
    std::int64_t offset;
    std::string bytes;
  };
  bool holding() const { return holding_; }
  std::vector<Held>& held(const std::string& path) { return held_[path]; }
  std::map<std::string, std::vector<Held>>& all_held() { return held_; }
  std::mt19937& rng() { return rng_; }

 private:
  FaultVfs() = default;
  std::int64_t budget_ = -1;  // -1: unlimited
  std::int64_t grown_ = 0;
  int growth_code_ = 0;
  std::string read_suffix_;
  std::string exit_suffix_;
  bool holding_ = false;
  std::map<std::string, std::vector<Held>> held_;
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
