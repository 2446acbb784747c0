// What the summary's tests share: a data directory of their own with LOG
// and BIKE in it, rides and bicycles added through the file services, and
// `cadenzo summary ...` run through the companion dispatcher with its
// output caught.
#pragma once

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "companion/companion.h"
#include "companion/summary_periods.h"
#include "data/declarations.h"
#include "runtime/errors.h"
#include "runtime/files/files.h"
#include "tests/testkit/testkit.h"

namespace cz::testing {

struct CommandRun {
  int code = -1;
  std::string out, err;
};

// Runs `cadenzo summary ARGS...` in the current directory.
inline CommandRun run_summary(std::vector<std::string> args) {
  args.insert(args.begin(), "summary");
  std::ostringstream out, err;
  std::streambuf* old_out = std::cout.rdbuf(out.rdbuf());
  std::streambuf* old_err = std::cerr.rdbuf(err.rdbuf());
  CommandRun r;
  r.code = run_companion(args, [](const std::string&) { return 0; });
  std::cout.rdbuf(old_out);
  std::cerr.rdbuf(old_err);
  r.out = out.str();
  r.err = err.str();
  return r;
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

}  // namespace cz::testing
