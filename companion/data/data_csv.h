// CSV in for the data commands (out is append_csv_field(),
// companion/data/data.h). Reading is libcsv's strict parser, which takes
// RFC 4180 and also lines ended by LF alone; a UTF-8 byte order mark at the
// start is skipped, blank lines are passed over, and blanks around a field
// are kept (libcsv would drop them).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "companion/data/data.h"
#include "runtime/status.h"

namespace cz::companion {

// A record of a CSV file: its fields and the line it starts on (1 for the
// first; a field holding line breaks makes the next record start further on).
struct CsvRecord {
  std::int64_t line = 0;
  std::vector<std::string> fields;
};

// Reads the records of a CSV file one after the other.
class CsvReader {
 public:
  // REQUIRES: `in` open for reading; it stays the caller's.
  explicit CsvReader(std::FILE* in);
  ~CsvReader();
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // The next record into *out; false at the end of the file or when the
  // file cannot be read on or is no valid CSV: status() then says which.
  bool next(CsvRecord* out);
  // Ok at the end of a sound file; else what is wrong ("not valid CSV: a
  // quoted field is not closed", "cannot be read: Input/output error"), and
  // the line where it is found (0 when no line is to blame).
  const Status& status() const { return status_; }
  std::int64_t error_line() const { return error_line_; }

  struct Parse;  // libcsv's parser and the records it has ended

 private:
  bool feed();

  std::FILE* in_;
  std::unique_ptr<Parse> parse_;
  Status status_;
  std::int64_t error_line_ = 0;
};

}  // namespace cz::companion
