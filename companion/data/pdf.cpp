// cadenzo pdf PRINTER_FILE PDF_FILE: a saved printer stream (what a file
// destination such as PRINTER.TXT holds) laid out as the pages the pdf:
// destination makes, through the same code (write_pdf()).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <memory>

#include "companion/data/data.h"
#include "entry/messages.h"
#include "entry/paths.h"
#include "runtime/owned.h"
#include "runtime/report/report.h"
#include "runtime/status.h"

namespace cz::companion {
namespace {

struct Arguments {
  std::string input, output;  // as typed
};

bool fail(const std::string& what, const std::string& path, const std::string& why) {
  say("pdf", "cannot " + what + " '" + path + "': " + why);
  return false;
}

bool run(const Arguments& args) {
  const PlacedPath input = from_start_directory(args.input);
  if (!input.status.ok()) return fail("read", args.input, input.status.reason());
  const PlacedPath output = from_start_directory(args.output);
  if (!output.status.ok()) return fail("write", args.output, output.status.reason());
  const UniqueFd from(::open(input.path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!from) return fail("read", args.input, std::strerror(errno));
  struct stat st {};
  if (fstat(from.get(), &st) == 0 && S_ISDIR(st.st_mode)) {
    return fail("read", args.input, std::strerror(EISDIR));
  }
  const Status written = write_pdf(from.get(), output.path);
  // The system's words for the call that failed, else the reason.
  return written.ok() || fail("write", args.output,
                              written.err() ? std::strerror(written.err()) : written.reason());
}

}  // namespace

std::function<bool()> define_pdf(CLI::App& sub) {
  auto args = std::make_shared<Arguments>();
  sub.add_option("PRINTER_FILE", args->input,
                 "the printer bytes, e.g. a file destination's PRINTER.TXT")
      ->required();
  sub.add_option("PDF_FILE", args->output, "the PDF to write; an existing one is replaced")
      ->required();
  sub.footer(
      "Pages of 66 lines and 80 columns on US Letter, as a line printer lays them out:\n"
      "a new page at each form feed and after 66 lines, longer lines wrapped.\n");
  return [args] { return run(*args); };
}

}  // namespace cz::companion
