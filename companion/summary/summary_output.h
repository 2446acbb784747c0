// The two forms a summary is written in: a table for the terminal and CSV
// for other programs. docs/summary.md shows both.
//
// The table: a heading naming what was selected, the periods with rides in
// time order, the rides without a date, the total, then a line per bicycle;
// columns aligned, numbers right-aligned with a comma between groups of
// three integer digits as the program's own number pictures show them; UTF-8.
//
// CSV (RFC 4180: CRLF line ends, a field quoted when it holds a comma, a
// quote or a line end): one header row, then a row per line of the table,
// its first column telling the section: "period", "undated", "total" or
// "bike". Values as programs read them: dates as YYYY-MM-DD, distances with
// a point and two decimals, no grouping commas, riding time both in seconds
// and as h:mm:ss.
//
// Both show distances and speeds in the request's unit: miles and mph, or
// kilometres and km/h, each distance converted from the hundredths of a
// mile counted (1 mile is 1.609344 km exactly) and rounded to hundredths
// half away from zero; the heads and the CSV's column names say which.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "companion/summary/summary.h"
#include "companion/summary/summary_totals.h"

namespace cz::companion {

// What the request selected, for headings and titles: "all dates",
// "2026-01-01 to 2026-06-30", "from 2026-01-01", "to 2026-06-30", each
// followed by ", bike NAME" for a bicycle. UTF-8.
std::string selection_text(const SummaryRequest& request);

std::string summary_table(const Summary& summary);
std::string summary_csv(const Summary& summary);

// What a unit is called, in the words each place uses.
struct UnitWords {
  const char* option;     // the --units word and CADENZO_UNITS value: "miles", "km"
  const char* name;       // in the heads and the CSV's names: "Log miles", "total_km"
  const char* long_name;  // in sentences and the chart: "miles", "kilometres"
  const char* speed;      // "mph", "km/h"
  const char* csv_speed;  // "average_mph", "average_kmh"
  const char* csv_prev;   // the bicycles' previous distance: "prevmile", "prev_km"
};
const UnitWords& unit_words(Unit unit);
// The unit an --units word names; nothing for another word.
std::optional<Unit> unit_named(std::string_view option);
// Hundredths of a mile as hundredths of the unit, rounded half away from zero.
std::int64_t in_unit(Unit unit, std::int64_t mile_hundredths);
// The totals' distance in the unit over their riding time, per hour: the
// line's distance as shown, not a mean of the rides' averages. 0 when the
// time is 0.
double average_speed(Unit unit, const Totals& totals);

// The pieces both use and the chart's axis (miles_text() and time_text() are
// in companion/summary/summary.h, for import-rides too).
// A whole number, "1,234" or "1234".
std::string count_text(std::int64_t n, bool grouped);
// The word with its first letter in upper case: "Month", "Kilometres".
std::string capitalized(std::string word);
// A number to `decimals` decimals, rounded half up from its 14-digit text as
// the program's pictures round: "18.3", "1,250".
std::string number_text(double v, int decimals, bool grouped);

}  // namespace cz::companion
