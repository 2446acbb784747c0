// What the tests of the ride list and the ride form share: a fresh data
// directory with LOG in it, the rides they add, and what the file holds.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/testkit/data/data_files.h"
#include "tests/testkit/files/fault_vfs.h"
#include "tests/testkit/screen_kit.h"

namespace cz::testkit {

// DataFiles with LOG alone. With `faults`, LOG's connection goes through the
// fault-injecting VFS, all faults cleared (FaultVfsInUse).
class RideFiles {
 public:
  explicit RideFiles(bool faults = false) : faults_(faults) {}

 private:
  FaultVfsInUse faults_;
  DataFiles files_{&LOG_FILE};
};

// A ride on this date, of this mileage and time, the other fields blank or zero.
LogRecord ride_on(std::int32_t date, double mile, int hour = 1, int min = 0, int sec = 0);

// Every ride's mileage in hundredths, in LOG_BYDATE order, and their sum.
std::vector<std::int64_t> ride_miles();
std::int64_t file_total();

}  // namespace cz::testkit
