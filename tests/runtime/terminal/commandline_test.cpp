#include "frame/commandline.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/testkit/testkit.h"

namespace cz {
namespace {

using Action = CommandLine::Action;

std::string joined(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args) s += "[" + a + "]";
  return s;
}

struct ParseCase {
  std::vector<std::string> args;
  Action action;
  std::string data_dir;
  std::optional<std::string> printer;
  std::string error;
};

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
      {{"--version=2"}, Action::kError, "", std::nullopt, "option '--version' takes no value"},
  };
  for (const ParseCase& c : cases) {
    const CommandLine got = parse_command_line(c.args);
    EXPECT_EQ(got.action, c.action) << joined(c.args);
    EXPECT_EQ(got.error, c.error) << joined(c.args);
    if (c.action == Action::kRun) {
      EXPECT_EQ(got.data_dir, c.data_dir) << joined(c.args);
      EXPECT_EQ(got.printer, c.printer) << joined(c.args);
    }
  }
}

TEST(CommandLine, HelpAndVersionText) {
  EXPECT_EQ(version_text(), "cadenzo 1.6\n");
  const std::string usage = usage_text();
  EXPECT_EQ(usage.rfind("Usage: cadenzo [--data DIR] [--printer DEST]\n", 0), 0u);
  for (const char* needle : {"--data DIR", "--printer DEST", "|COMMAND", "CADENZO_PRINTER",
                             "PRINTER.TXT", "--help", "--version", "Ctrl-J", "Ctrl-C"}) {
    EXPECT_NE(usage.find(needle), std::string::npos) << needle;
  }
}

struct PrinterCase {
  std::optional<std::string> given;
  const char* environment;
  std::string want;
};

TEST(CommandLine, PrinterDestinationFollowsOptionThenEnvironmentThenDefault) {
  const PrinterCase cases[] = {
      {std::nullopt, nullptr, "/data/PRINTER.TXT"},
      {std::nullopt, "", "/data/PRINTER.TXT"},
      {std::nullopt, "|lpr", "|lpr"},
      {std::nullopt, "out/p.txt", "/start/out/p.txt"},
      {"|lp -o raw", "|lpr", "|lp -o raw"},
      {"/var/spool/p", "|lpr", "/var/spool/p"},
      {"./p.txt", nullptr, "/start/p.txt"},
      {"../p.txt", nullptr, "/p.txt"},
  };
  for (const PrinterCase& c : cases) {
    EXPECT_EQ(printer_destination_for(c.given, c.environment, "/start", "/data"), c.want)
        << "given " << c.given.value_or("(none)") << ", environment "
        << (c.environment ? c.environment : "(unset)");
  }
}

TEST(CommandLine, DataDirectoryMustBeADirectory) {
  testkit::TempDir dir;
  std::ofstream(dir.file("plain")) << "x";
  EXPECT_EQ(data_directory_problem(dir.path()), "");
  EXPECT_EQ(data_directory_problem(dir.file("missing")),
            "the data directory '" + dir.file("missing") + "' does not exist");
  EXPECT_EQ(data_directory_problem(dir.file("plain")),
            "'" + dir.file("plain") + "' is not a directory");
}

}  // namespace
}  // namespace cz
