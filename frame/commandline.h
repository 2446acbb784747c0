// The command line: cadenzo [--data DIR] [--printer DEST] | --help | --version
//
// Options may be written "--data DIR" or "--data=DIR". The procedures read
// none of this; main() acts on it before start-up: --data becomes the
// current directory, the printer destination goes to runtime/settings.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runtime/status.h"

namespace cz {

inline constexpr const char* kVersion = "1.6";
inline constexpr const char* kPrinterVariable = "CADENZO_PRINTER";

struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kError };
  Action action = Action::kRun;
  std::string data_dir;                // empty: the current directory
  std::optional<std::string> printer;  // as given on the command line
  Status status;                       // kError: why, one line without "cadenzo: "
};

// Reads the arguments after the program name. The first --help or --version
// wins over what follows it; anything wrong gives kError with the reason.
CommandLine parse_command_line(const std::vector<std::string>& args);

// The --help text and the --version line, each ending in a newline.
std::string usage_text();
std::string version_text();

// Where printouts go, or why they cannot go anywhere.
struct PrinterChoice {
  std::string destination;  // a file path, "|COMMAND" or "pdf:FILE"; empty when error is set
  std::string error;        // one line, without "cadenzo: "
};

// The printer destination: `given`, else `from_environment` when it is set
// and not empty, else kDefaultPrinterFile in the data directory. A file path
// (also the one after "pdf:") that is relative is taken from `start_dir`,
// the directory cadenzo was started in, as the user typed it there;
// "|COMMAND" stays as it is. Errors: a "|" or "pdf:" from the environment
// with no command or file after it, and a relative path while `start_dir` is
// unknown.
// REQUIRES: data_dir is absolute; start_dir is absolute, or empty when the
// directory cadenzo was started in has been removed.
PrinterChoice printer_destination_for(const std::optional<std::string>& given,
                                      const char* from_environment, const std::string& start_dir,
                                      const std::string& data_dir);

}  // namespace cz
