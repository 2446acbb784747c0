// The floor of the log book printout: the least a C program does to write the
// bytes PRTLOG writes. One statement reads the rides in key order (LOG.K01's
// entries joined to LOG.DAT's rows by position, the file services' own plan,
// with a page cache as large as the program's read buffer); each ride's
// 163-byte detail is its template with the fields written in, numbers
// worked out in integers (the average by the rule of 14 significant digits,
// rounded half up, taken from the double where it tells, as the program
// takes it); pages of seven rides with their header and footer; one stdio
// stream with a large buffer.
#pragma once

#include <string>

namespace cz::bench {

enum class FloorOutput {
  kLogBook,      // the whole printout, byte for byte PRTLOG's
  kDetailsOnly,  // only the rides' 163-byte details, one after another
};

// Writes the log book of LOG.DAT and LOG.K01 in the working directory into
// `path` (made anew), `rider` (its first 25 bytes, blank-padded) in the page
// headers, LOG.DAT's page cache `cache_kib` KiB. Returns the rides written;
// ends the benchmark (die) when a file cannot be read or written.
long write_log_book_floor(const std::string& path, const std::string& rider, int cache_kib,
                          FloorOutput output);

}  // namespace cz::bench
