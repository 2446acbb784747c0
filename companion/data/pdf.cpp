// cadenzo pdf [--paper SIZE] PRINTER_FILE PDF_FILE: a saved printer stream
// (what a file destination such as PRINTER.TXT holds, or a pipe) laid out as
// the pages the pdf: destination makes, through the same code (write_pdf()),
// on the paper the program would choose (entry/paper.h), up to
// kPrinterStreamLimit of it. PDF_FILE is an output as runtime/output.h
// tells: never a file of the data directory, nor PRINTER_FILE itself.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "companion/data/data.h"
#include "entry/messages.h"
#include "entry/options.h"
#include "entry/paper.h"
#include "entry/paths.h"
#include "runtime/owned.h"
#include "runtime/report/report.h"
#include "runtime/status.h"

namespace cz::companion {
namespace {

constexpr const char* kCommand = "pdf";

struct Arguments {
  std::string input, output;         // as typed
  std::optional<std::string> paper;  // a paper's name, checked
};

bool cannot_read(const std::string& typed, int err) {
  say(kCommand, "cannot read '" + typed + "': " + std::strerror(err));
  return false;
}

bool run(const Arguments& args) {
  const PlacedPath input = from_start_directory(args.input);
  if (!input.status.ok()) {
    say(kCommand, "cannot read '" + args.input + "': " + input.status.reason());
    return false;
  }
  const UniqueFd from(::open(input.path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!from) return cannot_read(args.input, errno);
  struct stat st {};
  if (fstat(from.get(), &st) == 0 && S_ISDIR(st.st_mode)) return cannot_read(args.input, EISDIR);
  const ForbiddenOutput itself{input.path, "the printer file being read"};
  std::optional<OutputFile> output = open_output(kCommand, args.output, &itself);
  if (!output) return false;
  const PaperSize paper = paper_for(args.paper, std::getenv(kPaperVariable), kSystemPaperFile);
  const Status written = write_pdf(from.get(), *output, paper);
  if (!written.ok()) say(kCommand, output_failure(args.output, written));
  return written.ok();
}

}  // namespace

std::function<bool()> define_pdf(CLI::App& sub) {
  auto args = std::make_shared<Arguments>();
  sub.add_option("PRINTER_FILE", args->input,
                 "the printer bytes, e.g. a file destination's PRINTER.TXT")
      ->required();
  sub.add_option("PDF_FILE", args->output,
                 "the PDF to write: an existing file is replaced, a device or FIFO written")
      ->required();
  sub.add_option(program_option(ProgramOption::kPaper).name, args->paper,
                 "the paper: letter or a4 (default: $PAPERSIZE, else /etc/papersize, else letter)")
      ->type_name("SIZE")
      ->check([](const std::string& name) { return check_paper(name, "the paper").reason(); });
  sub.footer(
      "Pages of 66 lines and 80 columns inside margins of at least 0.4 inch, as a line\n"
      "printer lays them out: a new page at each form feed and after 66 lines, longer\n"
      "lines wrapped.\n");
  return [args] { return run(*args); };
}

}  // namespace cz::companion
