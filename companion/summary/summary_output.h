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
// "bike". Values as programs read them: dates as YYYY-MM-DD, miles with a
// point and two decimals, no grouping commas, riding time both in seconds
// and as h:mm:ss.
#pragma once

#include <cstdint>
#include <string>

#include "companion/summary/summary.h"
#include "companion/summary/summary_totals.h"

namespace cz::companion {

// What the request selected, for headings and titles: "all dates",
// "2026-01-01 to 2026-06-30", "from 2026-01-01", "to 2026-06-30", each
// followed by ", bike NAME" for a bicycle. UTF-8.
std::string selection_text(const SummaryRequest& request);

std::string summary_table(const Summary& summary);
std::string summary_csv(const Summary& summary);

// The pieces both use and the chart's axis (miles_text() and time_text() are
// in companion/summary/summary.h, for import-rides too).
// A whole number, "1,234" or "1234".
std::string count_text(std::int64_t n, bool grouped);
// A number to `decimals` decimals, rounded half up from its 14-digit text as
// the program's pictures round: "18.3", "1,250".
std::string number_text(double v, int decimals, bool grouped);

}  // namespace cz::companion
