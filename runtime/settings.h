// Program-wide settings taken from the command line (frame/main.cpp) for the
// runtime's own services. The procedures never read them.
#pragma once

#include <string>

namespace cz {

// The file the printouts go to when no destination is chosen, in the data
// directory (the program's current directory).
inline constexpr const char* kDefaultPrinterFile = "PRINTER.TXT";

// What begins a destination that is a PDF file: "pdf:/path/out.pdf".
inline constexpr const char* kPdfMark = "pdf:";

// Where printouts go: a file path (the bytes are appended), "|COMMAND"
// (each printout's bytes are piped to COMMAND) or "pdf:FILE" (the run's
// printouts as the pages of a PDF). kDefaultPrinterFile until set.
const std::string& printer_destination();
void set_printer_destination(std::string destination);

}  // namespace cz
