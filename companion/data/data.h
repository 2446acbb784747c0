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
// data_csv.h (reading CSV), data_text.h (a field's value as CSV text).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "data/data_files.h"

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

// Opens the file as start-up does: key files that must be rebuilt are
// rebuilt (saying so on standard error as "cadenzo COMMAND: ..."). A missing
// data file is kMissing (nothing is made). Any other failure is said on
// standard error, naming the file: kFailed.
enum class Opened { kOpen, kMissing, kFailed };
Opened open_data_file(const DataFile& d, const char* command);

// What a companion command says of a file service that failed on `file`,
// from the error it posted: "cannot WHAT FILE.DAT: TEXT (error N)", as in
// "cannot open LOG.DAT: FILE IS LOCKED (error 32)".
std::string file_error(std::string_view what, const File& file);

// CSV as the commands write it, RFC 4180: fields joined by commas, each
// record ended by CR LF, a field quoted when it holds a comma, a quote, a CR
// or an LF, its quotes doubled. Appends one field, quoted only when it must be.
void append_csv_field(std::string_view text, std::string* out);
inline constexpr std::string_view kCsvRecordEnd = "\r\n";

}  // namespace cz::companion
