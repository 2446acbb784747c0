// An SQLite VFS over the default one that fails on command, registered as
// "fault" (files_testing::use_vfs("fault") puts it under the file services):
//   - writes that would grow files by more than a byte budget fail with a
//     chosen code (SQLITE_FULL: a full disk; SQLITE_IOERR_WRITE: a failing
//     disk); writes within a file's size still succeed, as on a full disk;
//   - reads of the files whose names end in a suffix fail with
//     SQLITE_IOERR_READ.
#pragma once

#include <cstdint>
#include <string>

namespace cz::testing {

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

  std::int64_t grown() const { return grown_; }

  // Used by the VFS methods.
  bool growth_allowed(std::int64_t bytes);
  int growth_code() const { return growth_code_; }
  bool read_fails(const std::string& path) const;

 private:
  FaultVfs() = default;
  std::int64_t budget_ = -1;  // -1: unlimited
  std::int64_t grown_ = 0;
  int growth_code_ = 0;
  std::string read_suffix_;
};

}  // namespace cz::testing
