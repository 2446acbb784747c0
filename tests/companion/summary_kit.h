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
#include "tests/testkit/data/data_files.h"

namespace cz::testkit {

// Runs `cadenzo summary ARGS...` on the current directory.
inline Ran run_summary(std::vector<std::string> args) {
  args.insert(args.begin(), "summary");
  return cadenzo(std::filesystem::current_path().string(), args);
}

// A fresh data directory made current, with empty LOG and BIKE files
// (DataFiles).
class SummaryDir : public DataFiles {
 public:
  SummaryDir() : DataFiles{&LOG_FILE, &BIKE} {}
};

// Rides and bicycles as the summary's tests give them, added with add_ride
// and add_bicycle. A ride's `date` is YYYY-MM-DD, or "" for a ride without
// a date.
struct SummaryRide {
  std::string date;
  double miles;
  int hours, minutes, seconds;
  std::string bike;
};
inline void add_rides(const std::vector<SummaryRide>& rides) {
  for (const SummaryRide& r : rides) {
    LogRecord ride;
    ride.DATE = r.date.empty() ? 0 : companion::parse_iso_date(r.date).value();
    ride.MILE = r.miles;
    ride.HOUR = r.hours;
    ride.MIN = r.minutes;
    ride.SEC = r.seconds;
    ride.BIKE = r.bike;
    add_ride(ride);
  }
}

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
