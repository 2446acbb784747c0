// Which command lines go to the companion commands: the first word that is
// neither an option nor the value of the program's own --data or --printer.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "companion/companion.h"

namespace cz {
namespace {

TEST(CompanionDispatch, TheFirstWordThatIsNoOptionValueNamesTheCommand) {
  const struct {
    std::vector<std::string> args;
    bool companion;
  } kCases[] = {
      {{}, false},
      {{"--data", "export"}, false},  // a data directory called "export"
      {{"--data", "d", "export", "LOG"}, true},
      {{"--data=d", "check"}, true},
      {{"export", "LOG", "--data", "d"}, true},
      {{"--printer", "|lp", "summary"}, true},
      {{"--help"}, false},
      {{"exports"}, false},  // no such command: the program reports the word
      {{"LOG", "export"}, false},
      {{"import-rides", "a.gpx"}, true},
  };
  for (const auto& c : kCases) {
    std::string shown;
    for (const auto& a : c.args) shown += "'" + a + "' ";
    EXPECT_EQ(names_companion_command(c.args), c.companion) << shown;
  }
}

TEST(CompanionDispatch, EveryCommandIsInTheHelp) {
  const std::string help = companion_help();
  for (const char* name : {"export", "import", "import-rides", "check", "summary", "pdf"}) {
    EXPECT_NE(help.find(std::string("  ") + name + " "), std::string::npos) << name;
  }
}

// A bad command line names the command it is about, and where to read more.
TEST(CompanionDispatch, ABadCommandLineIsReportedForItsCommand) {
  std::ostringstream err;
  std::streambuf* kept = std::cerr.rdbuf(err.rdbuf());
  const int code = run_companion({"--data", "d", "pdf"});
  std::cerr.rdbuf(kept);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(err.str().rfind("cadenzo pdf: ", 0), 0u) << err.str();
  EXPECT_NE(err.str().find("Try 'cadenzo pdf --help'."), std::string::npos) << err.str();
}

}  // namespace
}  // namespace cz
