// What the tests of the ride list and the ride form share: a fresh data
// directory with LOG in it, rides put straight into the file, and what the
// file holds.
#pragma once

#include <cstdint>
#include <vector>

#include "data/declarations.h"
#include "tests/records/small_screens.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {

// A fresh empty directory made current, LOG created in it (closed), the LOG
// buffer cleared and the global variables as at start. With `faults`, LOG's
// connection goes through the fault-injecting VFS
// (tests/testkit/files/fault_vfs.h), all faults cleared. LOG is closed again at the end.
class RideFiles {
 public:
  explicit RideFiles(bool faults = false);
  ~RideFiles();

 private:
  TempDir dir_;
  ScopedCwd cwd_;
  bool faults_;
};

// Adds a ride (the other fields blank or zero); returns its record position.
// The test fails when the add fails.
std::int32_t add_ride(std::int32_t date, double mile, int hour = 1, int min = 0, int sec = 0);

// Every ride's mileage in hundredths, in LOG_BYDATE order, and their sum.
std::vector<std::int64_t> ride_miles();
std::int64_t file_total();

// Number fields typed afresh, each completed with Enter: Ctrl-Home first
// blanks what the field showed ("0.00", the slashes of no date), so that the
// text fits in insert mode.
std::vector<Stroke> typed(const std::vector<const char*>& texts);

}  // namespace cz::testkit
