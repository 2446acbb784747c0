// cadenzo: reads the command line, takes the data directory, sets up the
// terminal and runs CADENZO; or runs the companion command the line names.
// Every way out restores the terminal before anything is printed: a normal
// return, ProgramEnd (a stop box's Esc, a fatal error, the terminal going
// away, a signal sent to end it) and an unexpected exception
// (entry/ending.h); signals are caught inside the terminal
// (runtime/terminal/signals.h), which turns one sent to end the program
// into a ProgramEnd, after which main() closes the data files and dies of it.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "companion/companion.h"
#include "entry/data_directory.h"
#include "entry/ending.h"
#include "entry/messages.h"
#include "entry/paper.h"
#include "entry/paths.h"
#include "entry/printer_destination.h"
#include "frame/commandline.h"
#include "frame/startup.h"
#include "runtime/program.h"
#include "runtime/screen/screen.h"
#include "runtime/settings.h"
#include "runtime/terminal/terminal.h"

namespace {

int usage_error(const std::string& why) {
  std::cerr << cz::usage_report("", why);
  return cz::kExitUsage;
}

// Runs the program on the terminal; the exit code.
int run(cz::Terminal& terminal) {
  cz::install_devices(&terminal, &terminal);
  const cz::ProgramEnd end = cz::run_to_the_end([] {
    cz::CADENZO();
    return cz::kExitNormal;
  });
  cz::install_devices(nullptr, nullptr);
  terminal.restore();
  // A signal ended the run in order: what is open is closed, and the
  // process dies of it, as the shell expects.
  if (const int sig = cz::ending_signal()) {
    cz::close_data_files();
    cz::die_of_signal(sig);
  }
  return cz::finish(end);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (cz::names_companion_command(args)) return cz::run_companion(args);
  const cz::CommandLine line = cz::parse_command_line(args);
  switch (line.action) {
    case cz::CommandLine::Action::kHelp:
      std::cout << cz::usage_text();
      return cz::kExitNormal;
    case cz::CommandLine::Action::kVersion:
      std::cout << cz::version_text();
      return cz::kExitNormal;
    case cz::CommandLine::Action::kError:
      return usage_error(line.status.reason());
    case cz::CommandLine::Action::kRun:
      break;
  }

  cz::note_start_directory();
  cz::DataDirectory data = cz::enter_data_directory(line.data_dir);
  if (!data.status.ok()) return cz::fail_with(data.exit_code, data.status.reason());
  const cz::PrinterChoice printer = cz::printer_destination_for(
      line.printer, std::getenv(cz::kPrinterVariable), cz::start_directory(), data.path);
  if (!printer.status.ok()) return cz::fail_with(cz::kExitUsage, printer.status.reason());
  cz::set_printer_destination(printer.destination);
  cz::set_paper_size(
      cz::paper_for(line.paper, std::getenv(cz::kPaperVariable), cz::kSystemPaperFile));

  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    return cz::fail_with(cz::kExitUsage, "standard input and output must be a terminal");
  }

  data = cz::take_data_directory(std::move(data));
  if (!data.status.ok()) return cz::fail_with(data.exit_code, data.status.reason());

  try {
    cz::Terminal terminal;
    return run(terminal);
  } catch (const cz::TerminalError& e) {
    return cz::fail_with(cz::kExitUsage, std::string("cannot use this terminal: ") + e.what());
  }
}
