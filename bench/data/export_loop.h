// The floor of `cadenzo export LOG`: a C loop over SQLite's C API that
// writes the same CSV. The values are read as the data file's view `rides`
// reads them (its own column expressions, taken from the file), the rides in
// key order (LOG.K01's entries joined to the records by position, through a
// page cache as large as export's read buffer); each line is the values
// joined by commas, each quoted as export quotes it (the CSV rule of
// companion/data/data.h), and ended with CR LF, after a header of the
// column names. The file is then made durable, as export makes its own.
#pragma once

#include <string>

namespace cz::bench {

// Writes LOG.DAT's rides in `dir` as CSV into `csv` (made anew); the rides
// written. Ends the benchmark (die) on a failure.
long export_loop(const std::string& dir, const std::string& csv, int cache_kib);

}  // namespace cz::bench
