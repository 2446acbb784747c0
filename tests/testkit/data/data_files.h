// The program's five data files in the tests: a fresh data directory with
// the files a test needs, records put into them through the file services as
// the forms store them (one helper a file), and what the files hold.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "data/declarations.h"
#include "tests/testkit/screen_kit.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {

// A fresh empty directory made current, `files` created in it (and closed),
// their buffers cleared and the global variables as at start. At the end the
// files are closed and cleared again and GL is as at start.
class DataFiles {
 public:
  explicit DataFiles(std::initializer_list<File*> files = {&PERSON, &BIKE});
  ~DataFiles();
  std::string path(const std::string& name) const { return dir_.file(name); }

 private:
  TempDir dir_;
  ScopedCwd cwd_;
  std::vector<File*> files_;
};

// The fixture of the tests of screens over the data files: `Files` in a
// fresh data directory (DataFiles) and the in-process screen.
template <File*... Files>
class ScreenTest : public ::testing::Test {
 protected:
  DataFiles files{Files...};
  ScreenHarness h;
};

// Adds `record` to its file as a form stores it (add() from the buffer) and
// returns its record position; the buffer is cleared afterwards. The test
// fails when the add posts an error. REQUIRES: the file is created.
std::int32_t add_rider(const PersonRecord& record);
std::int32_t add_bicycle(const BikeRecord& record);
std::int32_t add_ride(const LogRecord& record);
std::int32_t add_set_up(const GearRecord& record);

// The records most tests add: a rider with a name and a previous mileage, a
// bicycle with a name and a serial number, the other fields blank or zero.
PersonRecord rider(std::string_view name, double prevmile = 0);
BikeRecord bicycle(std::string_view name, std::string_view serial = "");

// The trimmed names in key order; the buffer stays as it was.
std::vector<std::string> rider_names();
std::vector<std::string> bicycle_names();
std::vector<std::string> set_up_names();

// Prepares `file`'s buffer as a browse does before it calls its form for
// `request`: cleared for an add (1), the record at `position` read for a
// change (2) or a delete (3); GL.REQUEST set to `request`.
void prepare_request(File& file, int request, std::int32_t position = 0);

// Deletes the record at `position` behind the screens' back, as another
// program would, keeping the file's buffer as it was.
void delete_behind(File& file, std::int32_t position);

}  // namespace cz::testkit
