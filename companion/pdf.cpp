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

#include "companion/command.h"
#include "companion/data_files.h"
#include "runtime/report/report.h"

namespace cz::companion {
namespace {

struct Arguments {
  std::string input, output;  // as typed
};

int fail(const std::string& what, const std::string& path, const std::string& why) {
  say("pdf", "cannot " + what + " '" + path + "': " + why);
  return kFailed;
}

int run(const Arguments& args) {
  const int from = ::open(from_start_directory(args.input).c_str(), O_RDONLY | O_CLOEXEC);
  if (from < 0) return fail("read", args.input, std::strerror(errno));
  struct stat st {};
  const bool directory = fstat(from, &st) == 0 && S_ISDIR(st.st_mode);
  Status written;
  if (!directory) written = write_pdf(from, from_start_directory(args.output));
  ::close(from);
  if (directory) return fail("read", args.input, std::strerror(EISDIR));
  if (written.ok()) return kDone;
  return fail("write", args.output,
              written.err() ? std::strerror(written.err()) : written.reason());
}

std::function<int()> define(CLI::App& sub) {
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

}  // namespace

const Command kPdfCommand{"pdf", "lays a saved printer stream out as PDF pages", false, define};

}  // namespace cz::companion
