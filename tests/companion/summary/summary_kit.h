// What the summary's tests share: a data directory of their own with LOG
// and BIKE in it, rides and bicycles added through the file services, and
// `cadenzo summary ...` run in this process with its output caught
// (tests/companion/data/data_kit.h).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "companion/summary/summary_periods.h"
#include "data/declarations.h"
#include "runtime/errors.h"
#include "runtime/files/files.h"
#include "tests/companion/data/data_kit.h"
#include "tests/testkit/data/data_files.h"

namespace cz::testkit {

// Runs `cadenzo summary ARGS...` on the current directory.
inline Ran run_summary(std::vector<std::string> args) {
  args.insert(args.begin(), "summary");
  return cadenzo(std::filesystem::current_path().string(), args);
}

// Runs `cadenzo ARGS...` on the current directory with CADENZO_UNITS set to
// `units`, and unset again afterwards.
inline Ran run_with_units(const std::string& units, const std::vector<std::string>& args) {
  setenv("CADENZO_UNITS", units.c_str(), 1);
  Ran r = cadenzo(std::filesystem::current_path().string(), args);
  unsetenv("CADENZO_UNITS");
  return r;
}

// A fresh data directory made current, with empty LOG and BIKE files
// (DataFiles).
class SummaryDir : public DataFiles {
 public:
  SummaryDir() : DataFiles{&LOG_FILE, &BIKE} {}
};

// Rides as the summary's tests give them, one a line of four fields parted
// by '|': the date (YYYY-MM-DD; empty for a ride without one), the miles,
// the riding time (H:MM:SS) and the bicycle as the ride form stored it,
// blanks and all. Each is added with add_ride.
inline void add_rides(const std::vector<std::string>& rides) {
  for (const std::string& line : rides) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string v; f.size() < 3 && std::getline(fields, v, '|');) f.push_back(v);
    std::getline(fields, f.emplace_back());  // the bicycle: the rest, '|' or not
    ASSERT_EQ(f.size(), 4u) << line;
    int hours = 0, minutes = 0, seconds = 0;
    ASSERT_EQ(std::sscanf(f[2].c_str(), "%d:%d:%d", &hours, &minutes, &seconds), 3) << line;
    LogRecord ride;
    ride.DATE = f[0].empty() ? 0 : companion::parse_iso_date(f[0]).value();
    ride.MILE = std::stod(f[1]);
    ride.HOUR = hours;
    ride.MIN = minutes;
    ride.SEC = seconds;
    ride.BIKE = f[3];
    add_ride(ride);
  }
}

// Bicycles with a name and a previous mileage, each added with add_bicycle.
struct SummaryBicycle {
  std::string name;
  double prevmile;
};
inline void add_bicycles(const std::vector<SummaryBicycle>& bicycles) {
  for (const SummaryBicycle& b : bicycles) {
    BikeRecord bike = bicycle(b.name);
    bike.PREVMILE = b.prevmile;
    add_bicycle(bike);
  }
}

}  // namespace cz::testkit
