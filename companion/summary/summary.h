// Summaries: cadenzo summary, the rides, miles, riding time and longest ride
// per week, month or year and per bicycle, as a table, CSV or a bar chart
// (docs/summary.md); and the texts import-rides writes as the summary does.
//
// Inside the folder: summary.cpp (the command: its options, reading the
// files), summary_periods.h (weeks, months and years), summary_totals.h
// (what is counted), summary_output.h (the table and the CSV),
// summary_plot.h (the chart).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "runtime/dates.h"

namespace CLI {
class App;
}

namespace cz::companion {

// Declares the command's options on `sub` and returns what runs it once
// they are parsed: true when the summary was written, false after saying
// why not.
std::function<bool()> define_summary(CLI::App& sub);

// Miles of hundredths, "1,234.50" (grouped) or "1234.50".
std::string miles_text(std::int64_t hundredths, bool grouped);
// Seconds as h:mm:ss, the hours as many as there are: "26:03:09", "-0:00:05".
std::string time_text(std::int64_t seconds);

// A day as ISO 8601 "YYYY-MM-DD". REQUIRES: valid_day_number(day).
std::string iso_date(std::int32_t day);
// Any calendar date so, also one a day number cannot hold ("1700-05-03").
std::string iso_date(const CivilDate& date);

}  // namespace cz::companion
