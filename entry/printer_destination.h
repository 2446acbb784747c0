// The printer destination as the user names it, by --printer DEST or the
// environment's CADENZO_PRINTER: the one place that knows how it is written.
// The runtime's printer takes it parsed (PrinterDestination,
// runtime/settings.h).
//
//   named as   kind       target
//   FILE       kFile      FILE; a relative path is taken from the directory
//                         cadenzo was started in (entry/paths.h)
//   |COMMAND   kCommand   COMMAND, as it is written, for /bin/sh -c
//   pdf:FILE   kPdf       FILE, placed as a file's
//
// Without either, printouts go to kDefaultPrinterFile in the data directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/settings.h"
#include "runtime/status.h"

namespace cz {

inline constexpr const char* kPrinterVariable = "CADENZO_PRINTER";

// What begins a command's destination, and a PDF's.
inline constexpr std::string_view kCommandMark = "|";
inline constexpr std::string_view kPdfMark = "pdf:";

// The destination `named` names, its kind and target as they are written,
// `named` its name. Nothing is checked: "|" is a command of no words.
PrinterDestination parse_printer_destination(std::string_view named);

// What is wrong with a destination as written: "|" without a command after
// it, "pdf:" without a file. The reason begins with `source`, what gave it
// ("option '--printer'", "CADENZO_PRINTER").
Status check_printer_destination(std::string_view named, std::string_view source);

// Where printouts go, or why they cannot go anywhere.
struct PrinterChoice {
  PrinterDestination destination;  // when status.ok()
  Status status;                   // one line, without "cadenzo: "
};

// The printer destination: `given` (checked already), else
// `from_environment` when it is set and not empty, else kDefaultPrinterFile
// in the data directory. A file (also the one after "pdf:") is placed by
// place_typed_path() from `start_dir`, and its name says the placed path
// ("pdf:/home/me/run.pdf"); a command stays as it is. Errors: a "|" or
// "pdf:" from the environment with no command or file after it, a
// relative path while `start_dir` is unknown, and a file that no output may
// be (forbidden_output(), runtime/output.h): a data, key or journal file of
// `data_dir` (entry/outputs.h), also through a link.
// REQUIRES: data_dir is absolute; start_dir is absolute, or empty when the
// directory cadenzo was started in has been removed.
PrinterChoice printer_destination_for(const std::optional<std::string>& given,
                                      const char* from_environment, const std::string& start_dir,
                                      const std::string& data_dir);

}  // namespace cz
