// What each companion command gives the dispatcher (companion/commands.cpp):
// its name, a line of help, whether it works on the data files, and how it
// declares its options and arguments. Each command lives in a file of its
// own and is listed once in the dispatcher's table.
#pragma once

#include <functional>
#include <string>

namespace CLI {
class App;
}

namespace cz::companion {

inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;  // the command could not do its work; it said why on stderr

struct Command {
  const char* name;
  const char* summary;  // one line for the program's --help
  bool uses_data;       // runs in the data directory, which it takes for itself alone
  // Declares the command's options and positional arguments on `sub` and
  // returns what runs the command once they are parsed: its exit code.
  std::function<int()> (*define)(CLI::App& sub);
};

// The commands, each defined in its own file.
extern const Command kExportCommand;       // companion/export.cpp
extern const Command kImportCommand;       // companion/import.cpp
extern const Command kImportRidesCommand;  // companion/import_rides.cpp
extern const Command kCheckCommand;        // companion/check.cpp
extern const Command kSummaryCommand;      // companion/summary.cpp
extern const Command kPdfCommand;          // companion/pdf.cpp

}  // namespace cz::companion
