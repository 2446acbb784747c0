// cadenzo pdf PRINTER_FILE PDF_FILE: a saved printer stream (what a file
// destination such as PRINTER.TXT holds, or a pipe) laid out as the pages
// the pdf: destination makes, through the same code (write_pdf()), up to
// kPrinterStreamLimit of it. PDF_FILE is an output as runtime/output.h
// tells: never a file of the data directory, nor PRINTER_FILE itself.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "companion/data/data.h"
#include "entry/messages.h"
#include "entry/paths.h"
#include "runtime/owned.h"
#include "runtime/report/report.h"
#include "runtime/status.h"

namespace cz::companion {
namespace {

constexpr const char* kCommand = "pdf";

struct Arguments {
  std::string input, output;  // as typed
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
  const Status written = write_pdf(from.get(), *output);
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
  sub.footer(
      "Pages of 66 lines and 80 columns on US Letter, as a line printer lays them out:\n"
      "a new page at each form feed and after 66 lines, longer lines wrapped.\n");
  return [args] { return run(*args); };
}

}  // namespace cz::companion
