/*
 * Checks how command-line arguments, environment values and fallbacks become the choices a run
 * starts with, mostly by tables of inputs and expected answers. parse_command_line turns arguments
 * into an action, option texts and a status; printer_destination_for and paper_for weigh such
 * texts against an environment value and a default; check_data_directory looks at a path on the
 * disk. The tests call each function on its own and pass environment values and the start
 * directory as arguments, so no test changes the process environment. A status is compared by the
 * exact wording of its reason, which is empty on success.
 */
#include "frame/commandline.h"

#include <gtest/gtest.h>

#include <fstream>

#include "entry/data_directory.h"
#include "entry/paper.h"
#include "entry/printer_destination.h"
#include "runtime/program.h"
#include "runtime/terminal/terminal.h"
#include "tests/testkit/testkit.h"

namespace cz {
namespace {

using Action = CommandLine::Action;

// Brackets each argument so that a failure message shows where one ends and the next begins:
// {"--printer", "|lp -o raw"} gives "[--printer][|lp -o raw]", and no arguments give an empty
// text.
std::string joined(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args) s += "[" + a + "]";
  return s;
}

// One command line and what parsing it must give. A nullopt printer means that the option was not
// given, and an empty error means that the parse succeeded.
struct ParseCase {
  std::vector<std::string> args;
  Action action;
  std::string data_dir;
  std::optional<std::string> printer;
  std::string error;
};

// The rows also fix rules that are easy to break: a repeated option takes its last value (a, then
// b, gives b), "--data=a=b" is split at the first '=' only, an option's name standing where a
// value is due counts as a missing value, and --help wins over a bad option after it.
TEST(CommandLine, ParsesOptionsAndRejectsTheRest) {
  const ParseCase cases[] = {
      {{}, Action::kRun, "", std::nullopt, ""},
      {{"--data", "/tmp/logs"}, Action::kRun, "/tmp/logs", std::nullopt, ""},
      {{"--data=/tmp/logs"}, Action::kRun, "/tmp/logs", std::nullopt, ""},
      {{"--printer", "|lp -o raw"}, Action::kRun, "", "|lp -o raw", ""},
      {{"--printer=out.txt", "--data", "d"}, Action::kRun, "d", "out.txt", ""},
      {{"--data=a=b"}, Action::kRun, "a=b", std::nullopt, ""},
      {{"--data", "a", "--data", "b"}, Action::kRun, "b", std::nullopt, ""},
      {{"--help"}, Action::kHelp, "", std::nullopt, ""},
      {{"--version"}, Action::kVersion, "", std::nullopt, ""},
      {{"--help", "--bogus"}, Action::kHelp, "", std::nullopt, ""},
      {{"--bogus"}, Action::kError, "", std::nullopt, "unknown option '--bogus'"},
      {{"-d", "x"}, Action::kError, "", std::nullopt, "unknown option '-d'"},
      {{"--data=x", "extra"}, Action::kError, "x", std::nullopt, "unexpected argument 'extra'"},
      {{"--data"}, Action::kError, "", std::nullopt, "option '--data' needs a directory"},
      {{"--data="}, Action::kError, "", std::nullopt, "option '--data' needs a directory"},
      {{"--data", "--printer", "p"},
       Action::kError,
       "",
       std::nullopt,
       "option '--data' needs a directory"},
      {{"--printer"}, Action::kError, "", std::nullopt, "option '--printer' needs a destination"},
      {{"--printer", "|"},
       Action::kError,
       "",
       std::nullopt,
       "option '--printer' needs a command after '|'"},
      {{"--printer=pdf:out.pdf"}, Action::kRun, "", "pdf:out.pdf", ""},
      {{"--printer", "pdf:"},
       Action::kError,
       "",
       std::nullopt,
       "option '--printer' needs a file after 'pdf:'"},
      {{"--version=2"}, Action::kError, "", std::nullopt, "option '--version' takes no value"},
  };
  for (const ParseCase& c : cases) {
    const CommandLine got = parse_command_line(c.args);
    EXPECT_EQ(got.action, c.action) << joined(c.args);
    EXPECT_EQ(got.status.reason(), c.error) << joined(c.args);
    // The option values are compared only for a command line that runs. In the other rows data_dir
    // and printer have no effect on the result, as with the "x" beside the unexpected 'extra'.
    if (c.action == Action::kRun) {
      EXPECT_EQ(got.data_dir, c.data_dir) << joined(c.args);
      EXPECT_EQ(got.printer, c.printer) << joined(c.args);
    }
  }
}

TEST(CommandLine, HelpAndVersionText) {
  EXPECT_EQ(version_text(), "cadenzo 1.6\n");
  const std::string usage = usage_text();
  // Searching backwards from position 0 can match only at the very start, so this requires the
  // text to open with the usage line, not merely to contain it.
  EXPECT_EQ(usage.rfind("Usage: cadenzo [--data DIR] [--printer DEST] [--paper SIZE]\n", 0), 0u);
  for (const char* needle :
       {"--data DIR", "--printer DEST", "--paper SIZE", "letter or a4", "PAPERSIZE", "|COMMAND",
        "CADENZO_PRINTER", "pdf:FILE", "PRINTER.TXT", "--help", "--version", "Ctrl-J", "Ctrl-C"}) {
    EXPECT_NE(usage.find(needle), std::string::npos) << needle;
  }
  // The list is kept by hand: a new exit code needs adding here as well as to the usage text, or
  // its entry goes unchecked.
  for (int code : {kExitNormal, kExitStopped, kExitUsage, kExitInUse, kExitDataDirectory,
                   kExitHangUp, kExitFatal}) {
    // The line break and two blanks tie the number to the start of an entry, and the blank after
    // it keeps a code such as 1 from matching an entry for 10.
    const std::string entry = "\n  " + std::to_string(code) + " ";
    EXPECT_NE(usage.find(entry), std::string::npos) << "exit code " << code << "\n" << usage;
  }
}

struct PrinterCase {
  std::optional<std::string> given;
  // A pointer, so that an unset variable (null) and one set to nothing can both be tried; both
  // lead to the default.
  const char* environment;
  std::string start_dir;  // empty: removed since
  std::string want;
  std::string error;
};

// A relative file path is resolved against the start directory and tidied, so "../p.txt" from
// /start becomes /p.txt, while a "|" command passes through unchanged. After "pdf:" the path is
// resolved in the same way and the prefix kept. An option that is given hides even a malformed
// environment value.
TEST(CommandLine, PrinterDestinationFollowsOptionThenEnvironmentThenDefault) {
  const std::string gone;
  const PrinterCase cases[] = {
      {std::nullopt, nullptr, "/start", "/data/PRINTER.TXT", ""},
      {std::nullopt, "", "/start", "/data/PRINTER.TXT", ""},
      {std::nullopt, "|lpr", "/start", "|lpr", ""},
      {std::nullopt, "out/p.txt", "/start", "/start/out/p.txt", ""},
      {"|lp -o raw", "|lpr", "/start", "|lp -o raw", ""},
      {"/var/spool/p", "|lpr", "/start", "/var/spool/p", ""},
      {"./p.txt", nullptr, "/start", "/start/p.txt", ""},
      {"../p.txt", nullptr, "/start", "/p.txt", ""},
      // The environment is held to what the option is held to.
      {std::nullopt, "|", "/start", "", "CADENZO_PRINTER needs a command after '|'"},
      {std::nullopt, "|  ", "/start", "", "CADENZO_PRINTER needs a command after '|'"},
      {"|lpr", "|", "/start", "|lpr", ""},
      // A PDF file: its path taken as a file's.
      {"pdf:out/p.pdf", nullptr, "/start", "pdf:/start/out/p.pdf", ""},
      {"pdf:/var/p.pdf", nullptr, "/start", "pdf:/var/p.pdf", ""},
      {std::nullopt, "pdf:../p.pdf", "/start", "pdf:/p.pdf", ""},
      {std::nullopt, "pdf:", "/start", "", "CADENZO_PRINTER needs a file after 'pdf:'"},
      // Started in a directory that has been removed: only a relative file
      // path needs it.
      {std::nullopt, nullptr, gone, "/data/PRINTER.TXT", ""},
      {"/var/spool/p", nullptr, gone, "/var/spool/p", ""},
      {"|lpr", nullptr, gone, "|lpr", ""},
      {"p.txt", nullptr, gone, "",
       "cannot place the printer file 'p.txt': the directory cadenzo was started in no longer "
       "exists"},
      {"pdf:p.pdf", nullptr, gone, "",
       "cannot place the printer file 'pdf:p.pdf': the directory cadenzo was started in no "
       "longer exists"},
  };
  for (const PrinterCase& c : cases) {
    // With the data directory fixed at /data, the default destination comes out as
    // /data/PRINTER.TXT, whatever the start directory.
    const PrinterChoice got = printer_destination_for(c.given, c.environment, c.start_dir, "/data");
    // The null check has to come before the text is joined: adding a null char pointer to a
    // std::string is undefined.
    const std::string shown = "given " + c.given.value_or("(none)") + ", environment " +
                              (c.environment ? c.environment : "(unset)") + ", started in " +
                              (c.start_dir.empty() ? "(removed)" : c.start_dir);
    EXPECT_EQ(got.destination.named, c.want) << shown;
    EXPECT_EQ(got.status.reason(), c.error) << shown;
  }
}

// Here the value is compared in the failing rows too: a rejected size must leave paper unset. An
// accepted one is kept as typed, capitals and trailing blank included ("A4 " stays "A4 "), so
// reading it as a size is left to a later step.
TEST(CommandLine, PaperIsLetterOrA4) {
  const struct {
    std::vector<std::string> args;
    std::optional<std::string> paper;
    std::string error;
  } cases[] = {
      {{}, std::nullopt, ""},
      {{"--paper", "a4"}, "a4", ""},
      {{"--paper=Letter", "--data", "d"}, "Letter", ""},
      {{"--paper", "A4 "}, "A4 ", ""},
      {{"--paper", "legal"}, std::nullopt, "option '--paper' must be letter or a4"},
      {{"--paper", "a4x"}, std::nullopt, "option '--paper' must be letter or a4"},
      {{"--paper"}, std::nullopt, "option '--paper' needs a paper size"},
      {{"--paper", "--data", "d"}, std::nullopt, "option '--paper' needs a paper size"},
  };
  for (const auto& c : cases) {
    const CommandLine got = parse_command_line(c.args);
    EXPECT_EQ(got.status.reason(), c.error) << joined(c.args);
    EXPECT_EQ(got.paper, c.paper) << joined(c.args);
  }
}

// A source that names no known size is passed over, not reported: "legal" in the environment gives
// way to the system file's a4, and "legal" in the file gives way to letter.
TEST(CommandLine, PaperFollowsOptionThenEnvironmentThenSystemThenLetter) {
  testkit::TempDir dir;
  // The comment, the blank line and the indent before a4 must be skipped, and the "letter" after
  // it must not count: the expected answer is A4.
  testkit::write_file(dir.file("a4"), "# the system's paper\n\n  a4\nletter\n");
  testkit::write_file(dir.file("legal"), "legal\n");
  testkit::write_file(dir.file("comments"), "# a4\n");
  // Only the path is made, with no file written there, to stand for a system without a paper
  // setting.
  const std::string missing = dir.file("missing");
  constexpr PaperSize kLetter = PaperSize::kLetter, kA4 = PaperSize::kA4;
  const struct {
    std::optional<std::string> given;
    const char* environment;
    // The path of the system's paper file, not its contents.
    std::string system;
    PaperSize want;
  } cases[] = {
      {std::nullopt, nullptr, missing, kLetter},
      {std::nullopt, nullptr, dir.file("a4"), kA4},
      {std::nullopt, nullptr, dir.file("legal"), kLetter},
      {std::nullopt, nullptr, dir.file("comments"), kLetter},
      {std::nullopt, nullptr, dir.path(), kLetter},  // a directory, no file
      {std::nullopt, "A4", missing, kA4},
      {std::nullopt, "letter", dir.file("a4"), kLetter},
      {std::nullopt, "", dir.file("a4"), kA4},
      {std::nullopt, "legal", dir.file("a4"), kA4},  // one it has not: passed over
      {"a4", "letter", missing, kA4},
      {"Letter", "a4", dir.file("a4"), kLetter},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(paper_for(c.given, c.environment, c.system), c.want)
        << "given " << c.given.value_or("(none)") << ", environment "
        << (c.environment ? c.environment : "(unset)") << ", system " << c.system;
  }
}

TEST(CommandLine, DataDirectoryMustBeADirectory) {
  testkit::TempDir dir;
  // The unnamed stream is destroyed at the end of this statement, which closes the file, so it
  // exists with its contents written before the checks below.
  std::ofstream(dir.file("plain")) << "x";
  // An existing directory gives an empty reason. The missing path and the plain file each have
  // their own wording, so a user can tell a mistyped name from a path of the wrong kind.
  EXPECT_EQ(check_data_directory(dir.path()).reason(), "");
  EXPECT_EQ(check_data_directory(dir.file("missing")).reason(),
            "the data directory '" + dir.file("missing") + "' does not exist");
  // Appended, not "'" + text: GCC 12 at -O3 takes that for an overlapping
  // copy (-Wrestrict), which fails a Release build with -Werror.
  std::string not_a_directory = "'";
  not_a_directory += dir.file("plain") + "' is not a directory";
  EXPECT_EQ(check_data_directory(dir.file("plain")).reason(), not_a_directory);
}

}  // namespace
}  // namespace cz
