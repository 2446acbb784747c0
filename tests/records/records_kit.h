// What the tests of the browses and forms share: a fresh data directory with
// the program's files, records put straight into them, and what a file holds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/declarations.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {

// A fresh empty directory made current, PERSON and BIKE created in it (and
// closed), the record buffers cleared and the global variables as at start.
// The files are closed again at the end.
class DataFiles {
 public:
  DataFiles();
  ~DataFiles();
  std::string path(const std::string& name) const { return dir_.file(name); }

 private:
  TempDir dir_;
  ScopedCwd cwd_;
};

// Adds a rider with this name and previous mileage (the other fields blank
// or zero); returns its record position. The test fails when the add fails.
std::int32_t add_rider(std::string_view name, double prevmile = 0);
std::int32_t add_bicycle(std::string_view name, std::string_view serial = "");

// The trimmed names in key order.
std::vector<std::string> rider_names();
std::vector<std::string> bicycle_names();

// Deletes the record at `position` behind the screens' back, as another
// program would, keeping the record buffer as it was.
void delete_rider(std::int32_t position);

}  // namespace cz::testkit
