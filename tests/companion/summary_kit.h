// What the summary's tests share: a data directory of their own with LOG
// and BIKE in it, rides and bicycles added through the file services, and
// `cadenzo summary ...` run in this process with its output caught
// (tests/companion/data_kit.h).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "companion/summary_periods.h"
#include "data/declarations.h"
#include "runtime/errors.h"
#include "runtime/files/files.h"
#include "tests/companion/data_kit.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {

// Runs `cadenzo summary ARGS...` on the current directory.
inline Ran run_summary(std::vector<std::string> args) {
  args.insert(args.begin(), "summary");
  return cadenzo(std::filesystem::current_path().string(), args);
}

// A fresh data directory made current, with empty LOG and BIKE files; both
// closed again at the end.
class SummaryDir {
 public:
  SummaryDir() : cwd_(dir_.path()) {
    create(LOG_FILE);
    create(BIKE);
  }
  ~SummaryDir() {
    close(LOG_FILE);
    close(BIKE);
  }
  std::string path(const std::string& name) const { return dir_.file(name); }

 private:
  testkit::TempDir dir_;
  testkit::ScopedCwd cwd_;
};

// `date` as YYYY-MM-DD, or "" for a ride without a date.
inline void add_ride(const std::string& date, double miles, int hours, int minutes, int seconds,
                     const std::string& bike) {
  clear(LOG_FILE);
  LOG.DATE = date.empty() ? 0 : companion::parse_iso_date(date).value();
  LOG.MILE = miles;
  LOG.HOUR = hours;
  LOG.MIN = minutes;
  LOG.SEC = seconds;
  LOG.BIKE = bike;
  add(LOG_FILE);
  ASSERT_EQ(errorcode(), 0) << error();
}

inline void add_bicycle(const std::string& name, double prevmile) {
  clear(BIKE);
  BIK.NAME = name;
  BIK.PREVMILE = prevmile;
  add(BIKE);
  ASSERT_EQ(errorcode(), 0) << error();
}

}  // namespace cz::testkit
