// Program-wide settings taken from the command line (frame/main.cpp) for the
// runtime's own services. The procedures never read them.
#pragma once

#include <string>

namespace cz {

// The file the printouts go to when no destination is chosen, in the data
// directory (the program's current directory).
inline constexpr const char* kDefaultPrinterFile = "PRINTER.TXT";

// Where printouts go, as the runtime's printer (runtime/report/printer.h)
// takes it: already told apart from the way the user names it (the syntax
// is the entry module's, entry/printer_destination.h).
struct PrinterDestination {
  enum class Kind {
    kFile,     // target: a file path, the bytes appended
    kCommand,  // target: a command for /bin/sh -c, each printout's bytes piped to it
    kPdf,      // target: a PDF file path, the run's printouts as its pages
  };
  Kind kind = Kind::kFile;
  std::string target;
  std::string named;  // as the user names it, for messages: "|lp -o raw", "pdf:/tmp/run.pdf"

  // A file, named by its path.
  static PrinterDestination file(std::string path);
};

// The destination of the printouts; the file kDefaultPrinterFile until set.
const PrinterDestination& printer_destination();
void set_printer_destination(PrinterDestination destination);

// The paper PDF pages are laid out for (runtime/report/pdf.h), as the user
// chose it (entry/paper.h): for the pdf: destination; kLetter until set.
enum class PaperSize { kLetter, kA4 };
PaperSize paper_size();
void set_paper_size(PaperSize paper);

}  // namespace cz
