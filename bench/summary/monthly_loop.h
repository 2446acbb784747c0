// The floor of the monthly summary: a C loop that reads LOG.DAT and BIKE.DAT
// through SQLite's C API (only the columns the summary needs, in position
// order) and works out what `cadenzo summary` shows, in integers: for every
// month, for the rides without a date, for every bicycle (names told apart
// as the summary tells them: blanks at either end and letter case ignored)
// and for all the rides, the rides, the miles, the riding time and the
// longest ride (of equally long ones the earliest, dated before undated).
#pragma once

#include <string>

namespace cz::bench {

// Works it out over the files in `dir` and prints it on the standard output:
// a line "YYYY-MM|rides|hundredths|seconds|longest hundredths" a month, in
// time order (the lines of the yardstick's GROUP BY query), then "undated|...",
// "bike NAME|...|prevmile hundredths" a bicycle and "all|...". The child's
// main(): 0, or 2 when a file cannot be read.
int monthly_loop(const std::string& dir);

}  // namespace cz::bench
