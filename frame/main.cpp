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

#include "companion/companion.h"
#include "frame/commandline.h"
#include "frame/startup.h"
#include "runtime/files/files.h"
#include "runtime/program.h"
#include "runtime/screen/screen.h"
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

// Makes `given` (empty: the current directory) the data directory: checks
// it, enters it and checks that it can be read. Sets *data_dir to its full
// path; returns 0, or the exit code after saying why it cannot be used.
int enter_data_directory(const std::string& given, std::string* data_dir) {
  if (!given.empty()) {
    if (std::string problem = cz::data_directory_problem(given); !problem.empty()) {
      return fail(cz::kExitUsage, problem);
    }
    if (chdir(given.c_str()) != 0) {
      return fail(cz::kExitDataDirectory,
                  "cannot enter the data directory '" + given + "': " + std::strerror(errno));
    }
  }
  std::error_code no_data_dir;
  *data_dir = std::filesystem::current_path(no_data_dir).string();
  if (no_data_dir) {
    return fail(cz::kExitDataDirectory,
                "cannot use the current directory as the data directory: " + no_data_dir.message());
  }
  if (std::string problem = cz::current_directory_problem(*data_dir); !problem.empty()) {
    return fail(cz::kExitDataDirectory, problem);
  }
  return 0;
}

// Takes the data directory for this process alone; 0, or the exit code after
// saying why not.
int take_data_directory(const std::string& data_dir) {
  std::string why;
  switch (cz::lock_data_directory(data_dir, &why)) {
    case cz::DirectoryLock::kTaken:
      return 0;
    case cz::DirectoryLock::kInUse:
      return fail(cz::kExitInUse, why);
    case cz::DirectoryLock::kUnusable:
      break;
  }
  return fail(cz::kExitDataDirectory, why);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (cz::names_companion_command(args)) {
    return cz::run_companion(args, [](const std::string& given) {
      std::string data_dir;
      const int code = enter_data_directory(given, &data_dir);
      return code != 0 ? code : take_data_directory(data_dir);
    });
  }
  const cz::CommandLine line = cz::parse_command_line(args);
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
  std::string data_dir;
  if (const int code = enter_data_directory(line.data_dir, &data_dir); code != 0) return code;
  const cz::PrinterChoice printer = cz::printer_destination_for(
      line.printer, std::getenv(cz::kPrinterVariable), start_dir, data_dir);
  if (!printer.error.empty()) return fail(cz::kExitUsage, printer.error);
  cz::set_printer_destination(printer.destination);

  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    return fail(cz::kExitUsage, "standard input and output must be a terminal");
  }

  if (const int code = take_data_directory(data_dir); code != 0) return code;

  try {
    cz::Terminal terminal;
    return run(terminal);
  } catch (const cz::TerminalError& e) {
    return fail(cz::kExitUsage, std::string("cannot use this terminal: ") + e.what());
  }
}
