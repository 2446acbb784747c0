// The command line: cadenzo [--data DIR] [--printer DEST] [--paper SIZE]
//                   | --help | --version
//
// Options may be written "--data DIR" or "--data=DIR". The procedures read
// none of this; main() acts on it before start-up: --data becomes the
// current directory (entry/data_directory.h), the printer destination and
// the paper go to runtime/settings.h (entry/printer_destination.h,
// entry/paper.h). Which options there are, and which take a value, is
// entry/options.h's table.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runtime/status.h"

namespace cz {

inline constexpr const char* kVersion = "1.6";

struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kError };
  Action action = Action::kRun;
  std::string data_dir;                // empty: the current directory
  std::optional<std::string> printer;  // as given on the command line
  std::optional<std::string> paper;    // as given, a paper's name
  Status status;                       // kError: why, one line without "cadenzo: "
};

// Reads the arguments after the program name. The first --help or --version
// wins over what follows it; anything wrong gives kError with the reason.
CommandLine parse_command_line(const std::vector<std::string>& args);

// The --help text and the --version line, each ending in a newline.
std::string usage_text();
std::string version_text();

}  // namespace cz
