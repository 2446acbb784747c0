// What `cadenzo summary` counts: rides, miles, riding time and the longest
// ride per period, in all, and per bicycle, over the rides a request selects.
//
// Miles are kept exactly, as the hundredths LOG.MILE holds, and riding time
// as whole seconds (LOG.HOUR, LOG.MIN and LOG.SEC as stored, whatever their
// range), so totals over a million rides lose nothing. A ride whose date is
// not a date (0, or a number no date has) is a ride without a date.
//
// Bicycles are told apart by name as the keys compare names: letter case
// ignored (code page 437's, as cp437_upper), and here blanks at either end
// ignored too. A line per name: the bicycles of BIKE (their PREVMILEs added
// when several records share a name) and every name the log's rides give.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "companion/summary/summary_periods.h"

namespace cz::companion {

struct Totals {
  std::int64_t rides = 0;
  std::int64_t hundredths = 0;    // miles x 100
  std::int64_t seconds = 0;       // riding time
  std::int64_t longest = 0;       // the longest ride's miles x 100 (when rides > 0)
  std::int32_t longest_date = 0;  // its date; of equally long rides the earliest, dated first

  void add(std::int32_t date, std::int64_t ride_hundredths, std::int64_t ride_seconds);
};

struct PeriodTotals {
  std::int32_t start;  // the period's first day (companion/summary_periods.h)
  Totals totals;
};

struct BikeTotals {
  std::string name;           // code page 437, blanks at either end removed
  int records = 0;            // bicycles of BIKE with this name; 0: a name only the log has
  std::int64_t prevmile = 0;  // their BIK.PREVMILE x 100, added
  Totals totals;              // the selected rides of this bicycle
};

// The unit distances and speeds are shown in: the log's miles, or
// kilometres. What is counted is the log's hundredths of a mile either way.
enum class Unit { kMiles, kKilometres };

struct SummaryRequest {
  PeriodKind by = PeriodKind::kMonth;
  Unit unit = Unit::kMiles;
  std::int32_t from = 0, to = 0;    // day numbers, inclusive; 0: no limit
  std::optional<std::string> bike;  // code page 437: only this bicycle's rides
  bool has_range() const { return from != 0 || to != 0; }
};

struct Summary {
  SummaryRequest request;
  std::vector<PeriodTotals> periods;  // only periods with rides, in time order
  Totals undated;                     // rides without a date (none when a range is given)
  Totals total;                       // every selected ride
  std::int64_t undated_left_out = 0;  // rides without a date that a range left out
  std::vector<BikeTotals> bikes;      // by name, letter case ignored
};

// The name without blanks at its ends, and as bicycle names are compared:
// that, in upper case.
std::string_view without_blanks(std::string_view name);
std::string bike_key(std::string_view name);

// Builds a Summary from the bicycles and rides it is given, in any order.
class SummaryBuilder {
 public:
  explicit SummaryBuilder(SummaryRequest request);

  // A record of BIKE: its NAME (code page 437) and PREVMILE x 100.
  void add_bicycle(std::string_view name, std::int64_t prevmile);
  // A ride of LOG: DATE, MILE x 100, riding time in seconds, BIKE (the
  // field's code page 437 bytes, blanks and all).
  void add_ride(std::int32_t date, std::int64_t hundredths, std::int64_t seconds,
                std::string_view bike);

  Summary finish() &&;

 private:
  // The line of a name (a new one when there is none yet); -1 when the
  // request leaves that bicycle out.
  int bike_line(std::string_view name);
  int ride_line(std::string_view bike_field);

  Summary summary_;
  std::optional<std::string> wanted_;  // bike_key of the request's bicycle
  std::unordered_map<std::int32_t, Totals> periods_;
  std::map<std::string, int, std::less<>> lines_;    // bike_key -> index in summary_.bikes
  std::map<std::string, int, std::less<>> spelled_;  // a BIKE field's bytes -> its line
  bool has_last_ = false;  // last_field_ was looked up, and its line is last_line_
  std::string last_field_;
  int last_line_ = -1;
};

}  // namespace cz::companion
