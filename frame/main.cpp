// cadenzo: reads the command line, takes the data directory, sets up the
// terminal and runs CADENZO. Every way out restores the terminal before
// anything is printed: a normal return, ProgramEnd (a stop box's Esc, a
// fatal error, the terminal going away) and an unexpected exception here;
// signals are caught inside the terminal (runtime/terminal/signals.h).
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "frame/commandline.h"
#include "frame/startup.h"
#include "runtime/console.h"
#include "runtime/files/files.h"
#include "runtime/program.h"
#include "runtime/settings.h"
#include "runtime/terminal/terminal.h"

namespace {

int usage_error(const std::string& why) {
  std::cerr << "cadenzo: " << why << "\nTry 'cadenzo --help'.\n";
  return cz::kExitUsage;
}

int fail(int code, const std::string& why) {
  std::cerr << "cadenzo: " << why << "\n";
  return code;
}

// Runs the program on the terminal; the exit code.
int run(cz::Terminal& terminal) {
  cz::install_devices(&terminal, &terminal);
  int code = cz::kExitNormal;
  std::string report;
  try {
    cz::CADENZO();
  } catch (const cz::ProgramEnd& end) {
    code = end.code;
    report = end.report;
  } catch (const std::exception& e) {
    code = cz::kExitFatal;
    report = std::string("cadenzo: internal error: ") + e.what();
  }
  cz::install_devices(nullptr, nullptr);
  terminal.restore();
  if (!report.empty()) std::cerr << report << "\n";
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  const cz::CommandLine line =
      cz::parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
  switch (line.action) {
    case cz::CommandLine::Action::kHelp:
      std::cout << cz::usage_text();
      return cz::kExitNormal;
    case cz::CommandLine::Action::kVersion:
      std::cout << cz::version_text();
      return cz::kExitNormal;
    case cz::CommandLine::Action::kError:
      return usage_error(line.error);
    case cz::CommandLine::Action::kRun:
      break;
  }

  // The directory cadenzo was started in, for a relative printer path; empty
  // when it has been removed meanwhile.
  std::error_code no_start_dir;
  const std::string start_dir = std::filesystem::current_path(no_start_dir).string();
  if (!line.data_dir.empty()) {
    if (std::string problem = cz::data_directory_problem(line.data_dir); !problem.empty()) {
      return fail(cz::kExitUsage, problem);
    }
    if (chdir(line.data_dir.c_str()) != 0) {
      return fail(cz::kExitDataDirectory, "cannot enter the data directory '" + line.data_dir +
                                              "': " + std::strerror(errno));
    }
  }
  std::error_code no_data_dir;
  const std::string data_dir = std::filesystem::current_path(no_data_dir).string();
  if (no_data_dir) {
    return fail(cz::kExitDataDirectory,
                "cannot use the current directory as the data directory: " + no_data_dir.message());
  }
  if (std::string problem = cz::current_directory_problem(data_dir); !problem.empty()) {
    return fail(cz::kExitDataDirectory, problem);
  }
  const cz::PrinterChoice printer = cz::printer_destination_for(
      line.printer, std::getenv(cz::kPrinterVariable), start_dir, data_dir);
  if (!printer.error.empty()) return fail(cz::kExitUsage, printer.error);
  cz::set_printer_destination(printer.destination);

  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    return fail(cz::kExitUsage, "standard input and output must be a terminal");
  }

  std::string why;
  switch (cz::lock_data_directory(data_dir, &why)) {
    case cz::DirectoryLock::kTaken:
      break;
    case cz::DirectoryLock::kInUse:
      return fail(cz::kExitInUse, why);
    case cz::DirectoryLock::kUnusable:
      return fail(cz::kExitDataDirectory, why);
  }

  try {
    cz::Terminal terminal;
    return run(terminal);
  } catch (const cz::TerminalError& e) {
    return fail(cz::kExitUsage, std::string("cannot use this terminal: ") + e.what());
  }
}
