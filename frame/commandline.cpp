#include "frame/commandline.h"

#include <utility>

#include "companion/companion.h"
#include "entry/options.h"
#include "entry/paper.h"
#include "entry/printer_destination.h"

namespace cz {
namespace {

// A word that is an option, not the value an option asks for: "--data
// --printer x" lacks its directory rather than naming one "--printer".
bool looks_like_option(const std::string& word) {
  return word.size() > 1 && word[0] == '-';
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args) {
  CommandLine result;
  auto fail = [&result](std::string why) {
    result.action = CommandLine::Action::kError;
    result.status = Status::failure(std::move(why));
    return result;
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    std::string name = word;
    std::optional<std::string> value;
    if (const auto eq = word.find('='); word.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = word.substr(0, eq);
      value = word.substr(eq + 1);
    }

    const ProgramOption* option = find_program_option(name);
    if (option == nullptr) {
      if (looks_like_option(word)) return fail("unknown option '" + word + "'");
      return fail("unexpected argument '" + word + "'");
    }
    if (option->value == nullptr) {
      if (value) return fail("option '" + name + "' takes no value");
      result.action = option->id == ProgramOption::kHelp ? CommandLine::Action::kHelp
                                                         : CommandLine::Action::kVersion;
      return result;
    }
    if (!value) {
      if (i + 1 < args.size() && !looks_like_option(args[i + 1])) value = args[++i];
    }
    const std::string missing = "option '" + name + "' needs a " + option->value;
    if (!value || value->empty()) return fail(missing);

    const std::string source = "option '" + name + "'";
    if (option->id == ProgramOption::kData) {
      result.data_dir = *value;
    } else if (option->id == ProgramOption::kPaper) {
      if (Status problem = check_paper(*value, source); !problem.ok())
        return fail(problem.reason());
      result.paper = *value;
    } else {
      const Status problem = check_printer_destination(*value, source);
      if (!problem.ok()) return fail(problem.reason());
      result.printer = *value;
    }
  }
  return result;
}

std::string usage_text() {
  return "Usage: cadenzo [--data DIR] [--printer DEST] [--paper SIZE]\n"
         "       cadenzo [--data DIR] COMMAND [options]\n"
         "A training logbook for cyclists, in the terminal (80 x 25 or larger).\n"
         "\n"
         "  --data DIR      keep the data files in DIR (default: the current directory)\n"
         "  --printer DEST  send printouts to DEST: a file, which they are appended to,\n"
         "                  |COMMAND, which each printout is piped to (e.g. '|lp -o raw'),\n"
         "                  or pdf:FILE.pdf, a PDF of this run's printouts as pages;\n"
         "                  default: $CADENZO_PRINTER, else PRINTER.TXT in the data directory\n"
         "  --paper SIZE    the paper of PDF pages: letter or a4 (default: $PAPERSIZE,\n"
         "                  else /etc/papersize, else letter)\n"
         "  --help          show this help and exit\n"
         "  --version       show the version and exit\n"
         "\n"
         "Keys a terminal may not pass on: Ctrl-J works as Ctrl-Enter, Ctrl-C as Ctrl-Esc.\n"
         "\n"
         "Companion commands (cadenzo [--data DIR] COMMAND --help tells more):\n" +
         companion_help() +
         "\n"
         "Exit status:\n"
         "  0    normal end (also Esc or Ctrl-C while asked to enlarge the terminal)\n"
         "  1    ended at a stop box with Esc; a companion command could not do its work\n"
         "  2    bad command line or CADENZO_PRINTER, or no usable terminal\n"
         "  3    the data files are in use by another cadenzo\n"
         "  4    the data directory cannot be entered or read\n"
         "  129  the terminal went away\n"
         "  255  an error the program could not show on screen, or Abort at the printer's\n"
         "       error box (reported on stderr)\n";
}

std::string version_text() {
  return std::string("cadenzo ") + kVersion + "\n";
}

}  // namespace cz
