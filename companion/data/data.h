// Data in and out: the companion commands that move records between the data
// files and CSV, check the files, and lay saved printer bytes out as PDF
// pages; and the little the other companion commands take from them.
//
//   command                 file        what it does
//   export NAME [--out F]   export.cpp  a data file as CSV, in key order
//   import NAME FILE        import.cpp  the records of a CSV file added, all or none
//   check [--repair]        check.cpp   every record and key file read and checked
//   pdf PRINTER_FILE PDF    pdf.cpp     a saved printer stream laid out as pages
//
// Inside the folder: data_files.h (a data file named on the command line),
// data_csv.cpp (reading CSV), data_text.h (a field's value as CSV text),
// data_output.cpp (the outputs a user names).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_files.h"
#include "runtime/output.h"
#include "runtime/status.h"

namespace CLI {
class App;
}

namespace cz::companion {

// Each declares its command's options and arguments on `sub` and returns
// what runs the command once they are parsed: true when it did its work,
// false after saying why not on standard error.
std::function<bool()> define_export(CLI::App& sub);
std::function<bool()> define_import(CLI::App& sub);
std::function<bool()> define_check(CLI::App& sub);
std::function<bool()> define_pdf(CLI::App& sub);

// Opens the file as start-up does, for a command that writes: key files that
// must be rebuilt are rebuilt (saying so on standard error as "cadenzo
// COMMAND: ..."). A missing data file is kMissing (nothing is made). Any
// other failure is said on standard error, naming the file: kFailed.
enum class Opened { kOpen, kMissing, kFailed };
Opened open_data_file(const DataFile& d, const char* command);
// Opens the file for a command that only reads (open_to_read(),
// runtime/files/files.h): nothing is written, the files are read as they
// are, as one committed state, while the program may be writing them. What
// comes of it as for open_data_file().
Opened read_data_file(const DataFile& d, const char* command);

// What a companion command says of a file service that failed on `file`,
// from the error it posted: "cannot WHAT FILE.DAT: TEXT (error N)", as in
// "cannot open LOG.DAT: FILE IS LOCKED (error 32)".
std::string file_error(std::string_view what, const File& file);

// The output a command writes where the user said (--out, --plot, a PDF):
// `typed` as it was typed ("" or "-": standard output), placed from the
// directory cadenzo was started in (entry/paths.h) and opened as
// runtime/output.h tells, none of the data directory's files allowed
// (entry/outputs.h), nor `input` when given (the command's own input, and
// what it is called). Nothing when it cannot be opened, after saying why
// (output_failure()). A refusal ends the command there with exit code 2, a
// bad command line, and nothing touched: "cadenzo COMMAND: cannot write
// 'TYPED': it is a data file of the data directory".
std::optional<OutputFile> open_output(std::string_view command, const std::string& typed,
                                      const ForbiddenOutput* input = nullptr);
// What a command says of an output that failed: "cannot write 'TYPED': WHY"
// (WHY the system's words for the call that failed, else the reason).
std::string output_failure(const std::string& typed, const Status& failure);

// CSV as the commands write it, RFC 4180: fields joined by commas, each
// record ended by CR LF, a field quoted when it holds a comma, a quote, a CR
// or an LF, its quotes doubled. Appends one field, quoted only when it must be.
void append_csv_field(std::string_view text, std::string* out);
inline constexpr std::string_view kCsvRecordEnd = "\r\n";

// CSV in, for the data commands and the rides' export index (out is
// append_csv_field() above). Reading is libcsv's strict parser, which takes
// RFC 4180 and also lines ended by LF alone; a UTF-8 byte order mark at the
// start is skipped, blank lines are passed over, and blanks around a field
// are kept (libcsv would drop them).

// A record of a CSV file: its fields and the line it starts on (1 for the
// first; a field holding line breaks makes the next record start further on).
struct CsvRecord {
  std::int64_t line = 0;
  std::vector<std::string> fields;
};

// Reads the records of a CSV file one after the other.
class CsvReader {
 public:
  // REQUIRES: `in` open for reading; it stays the caller's. A record longer
  // than `max_record_bytes` (0: no limit) is refused, so that input that
  // never ends a record (/dev/zero) is not gathered without end.
  explicit CsvReader(std::FILE* in, std::size_t max_record_bytes = 0);
  ~CsvReader();
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // The next record into *out; false at the end of the file or when the
  // file cannot be read on or is no valid CSV: status() then says which.
  bool next(CsvRecord* out);
  // Ok at the end of a sound file; else what is wrong ("not valid CSV: a
  // quoted field is not closed", "cannot be read: Input/output error", "a
  // record longer than 4096 bytes"), and the line where it is found (where
  // the record starts; 0 when no line is to blame).
  const Status& status() const { return status_; }
  std::int64_t error_line() const { return error_line_; }

  struct Parse;  // libcsv's parser and the records it has ended

 private:
  bool feed();

  bool too_long();

  std::FILE* in_;
  std::unique_ptr<Parse> parse_;
  Status status_;
  std::int64_t error_line_ = 0;
};

}  // namespace cz::companion
