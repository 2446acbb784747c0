// The dispatcher of the companion commands: their table, one CLI11
// application with a subcommand per entry of it, the data directory entered
// (entry/data_directory.h) for the commands that use it, and taken for those
// that write, and every way a command can end turned into its exit code
// (entry/ending.h).
#include <signal.h>

#include <CLI/CLI.hpp>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "companion/companion.h"
#include "companion/data/data.h"
#include "companion/rides/rides.h"
#include "companion/summary/summary.h"
#include "entry/data_directory.h"
#include "entry/ending.h"
#include "entry/messages.h"
#include "entry/options.h"
#include "entry/paths.h"
#include "runtime/program.h"

namespace cz {
namespace {

// What the dispatcher knows of each command: its name, a line of help, how
// it uses the data files (entry/data_directory.h: a command that reads them
// runs beside a cadenzo that works on them, one that writes takes the
// directory for itself alone), the flag that makes a command that reads
// write (null: none), and how it declares its options and arguments
// (companion/data/data.h, companion/rides/rides.h,
// companion/summary/summary.h).
struct Command {
  const char* name;
  const char* summary;  // one line for the program's --help
  DataUse use;
  const char* writing_flag;
  std::function<bool()> (*define)(CLI::App& sub);
};

const Command kCommands[] = {
    {"export", "writes a data file as CSV (RFC 4180, UTF-8), in key order", DataUse::kReads,
     nullptr, companion::define_export},
    {"import", "adds the records of a CSV file to a data file, all or none", DataUse::kWrites,
     nullptr, companion::define_import},
    {"import-rides", "adds the rides of GPX, TCX or FIT files to the ride log", DataUse::kWrites,
     nullptr, companion::define_import_rides},
    {"check", "reads every record and key file and reports what is wrong", DataUse::kReads,
     "--repair", companion::define_check},
    {"summary", "rides, miles and time per week, month or year, and per bicycle", DataUse::kReads,
     nullptr, companion::define_summary},
    {"pdf", "lays a saved printer stream out as PDF pages", DataUse::kNone, nullptr,
     companion::define_pdf},
};

// The exit code of a command that could not do its work (it said why).
constexpr int kExitFailed = 1;

const Command* find_command(std::string_view name) {
  for (const Command& c : kCommands) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

// A write beyond the file size limit (ulimit -f) fails with EFBIG, and the
// command reports it as that write's failure (DISK IS FULL for a data file,
// its change rolled back), as the program does (runtime/terminal/signals.h)
// instead of dying of SIGXFSZ. Caught rather than ignored, so that a program
// started from here does not inherit it ignored.
void refuse_writes_beyond_the_size_limit() {
  struct sigaction sa {};
  sa.sa_handler = [](int) {};
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGXFSZ, &sa, nullptr);
}

}  // namespace

bool names_companion_command(const std::vector<std::string>& args) {
  const std::optional<std::string> word = command_word(args);
  return word && find_command(*word) != nullptr;
}

int run_companion(const std::vector<std::string>& args) {
  CLI::App app{"The Cadenzo Log Book: companion commands", "cadenzo"};
  std::string data_dir;
  app.add_option(program_option(ProgramOption::kData).name, data_dir,
                 "the data directory (default: the current directory)");
  app.require_subcommand(1, 1);
  // "cadenzo COMMAND: ..." as every other message of the program, and where
  // to look. CLI11 reports every failure through the top application, so the
  // command is named from the words themselves.
  const std::string word = command_word(args).value_or("");
  app.failure_message(
      [word](const CLI::App*, const CLI::Error& e) { return usage_report(word, e.what()); });
  std::vector<std::function<bool()>> runs;
  std::vector<CLI::App*> subs;
  for (const Command& c : kCommands) {
    CLI::App* sub = app.add_subcommand(c.name, c.summary);
    sub->fallthrough();  // --data may follow the command word too
    runs.push_back(c.define(*sub));
    subs.push_back(sub);
  }

  std::vector<std::string> reversed(args.rbegin(), args.rend());  // as CLI11 takes them
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? kExitNormal : kExitUsage;
  }

  note_start_directory();
  refuse_writes_beyond_the_size_limit();

  // CLI11 has refused a line that names no command.
  std::size_t chosen = 0;
  while (!subs[chosen]->parsed()) ++chosen;
  const Command& command = kCommands[chosen];
  return finish(run_to_the_end([&] {
    const bool flagged = command.writing_flag && subs[chosen]->count(command.writing_flag) > 0;
    const DataDirectory dir =
        use_data_directory(data_dir, flagged ? DataUse::kWrites : command.use);
    if (!dir.status.ok()) return fail_with(dir.exit_code, dir.status.reason());
    return runs[chosen]() ? kExitNormal : kExitFailed;
  }));
}

std::string companion_help() {
  std::string text;
  for (const Command& c : kCommands) {
    std::string line = "  ";
    line += c.name;
    line.resize(16, ' ');
    text += line + c.summary + "\n";
  }
  return text;
}

}  // namespace cz
