// The ride log as import-rides adds to it: a ride's record made of an
// activity, the rides already there, the new ones stored in batches, and
// the bicycles BIKE.DAT knows.
//
// A ride's record: LOG.DATE the local date of its start (in the time zone
// the program's today() uses, the machine's or TZ's), LOG.MILE its distance,
// LOG.HOUR/MIN/SEC its riding time rounded to the second, LOG.TTEMP the
// average as the ride form keeps it, LOG.BIKE the bicycle, LOG.C1 the
// activity's name (or the one the caller gives). A ride whose date, miles
// and riding time are those of a ride in the log, or of one waiting to be
// added, is already there.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "companion/rides/activity.h"
#include "data/declarations.h"
#include "runtime/status.h"

namespace cz::companion {

inline constexpr const char* kImportRides = "import-rides";

// The record of `activity` in *r, or why the log cannot hold it. `name` is
// the comment line when the activity has no name of its own; `bike` the
// bicycle, in code page 437.
// REQUIRES: `bike` fits LOG.BIKE.
Status make_record(const Activity& activity, std::string_view name, std::string_view bike,
                   LogRecord* r);

// A name as a comment line: blanks and line breaks as one blank, in code
// page 437 with '?' for what it lacks, at most 25 characters.
std::string comment_line(std::string_view name);

// "ride of 2024-05-03, 12.34 miles, 0:45:30".
std::string ride_text(const LogRecord& r);

class RideLog {
 public:
  // Thrown when the log cannot be opened (said on standard error).
  struct Unusable {};

  // Whether the log or the rides waiting hold a ride of r's date, miles and
  // riding time. The first call opens the log as start-up would: new key
  // files when they do not match it, a new empty log when there is none.
  bool holds(const LogRecord& r);
  // `r` waits to be added by the next store().
  void wait(const LogRecord& r);
  std::size_t waiting() const { return waiting_.size(); }
  // Adds the rides waiting as one change; false (the error posted) when
  // they could not be stored, and then none is. No ride waits afterwards.
  bool store();

 private:
  using Key = std::tuple<std::int32_t, std::int64_t, std::int64_t>;  // date, miles, seconds
  static Key key_of(const LogRecord& r);
  bool in_log(const LogRecord& r);

  bool open_ = false;
  std::vector<LogRecord> waiting_;
  std::set<Key> waiting_keys_;
};

// The bicycles of BIKE.DAT, read when first asked about.
class BikeNames {
 public:
  // Whether BIKE.DAT holds a bicycle of that name (letter case ignored, as
  // its key does); false when it has no bicycles or there is no BIKE.DAT.
  bool holds(std::string_view bike);

 private:
  bool read_ = false;
  std::set<std::string> names_;  // upper-cased as the key compares, blanks at the end left out
};

}  // namespace cz::companion
