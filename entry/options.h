// The program's own options, the one table both ways in read: the program's
// command line (frame/commandline.h) and the search for a companion
// command's word (companion/companion.h), which must step over the value of
// an option that takes one.
//
//   option      value          for
//   --data      a directory    the data directory (entry/data_directory.h)
//   --printer   a destination  where printouts go (entry/printer_destination.h)
//   --paper     a paper size   the paper of PDF pages (entry/paper.h)
//   --help      none           the usage text
//   --version   none           the version line
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cz {

struct ProgramOption {
  enum Id { kData, kPrinter, kPaper, kHelp, kVersion };
  Id id;
  const char* name;   // "--data"
  const char* value;  // what its value is, for the message when it is missing; nullptr: none
};

inline constexpr ProgramOption kProgramOptions[] = {
    {ProgramOption::kData, "--data", "directory"},
    {ProgramOption::kPrinter, "--printer", "destination"},
    {ProgramOption::kPaper, "--paper", "paper size"},
    {ProgramOption::kHelp, "--help", nullptr},
    {ProgramOption::kVersion, "--version", nullptr},
};

// The option of that name ("--data", not "--data=DIR"); nullptr for any other word.
const ProgramOption* find_program_option(std::string_view name);
// The option of that id.
const ProgramOption& program_option(ProgramOption::Id id);

// The first of the arguments (after the program name) that is neither an
// option nor the value of one of the program's options that take one:
// "export" in "--data d export LOG". Nothing when every word is one.
std::optional<std::string> command_word(const std::vector<std::string>& args);

}  // namespace cz
