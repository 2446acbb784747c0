// The companion commands: `cadenzo COMMAND ...` beside the program itself,
// for what a rider of today does outside the 80 x 25 screen (data in and out
// as CSV, rides from bike computers, a check of the files, summaries, PDF
// pages of printouts). They work on the same data files through the same
// file services, never change what the program itself does, and read their
// arguments with CLI11.
//
//   cadenzo [--data DIR] COMMAND [options]     runs COMMAND on the files of DIR
//   cadenzo COMMAND --help                     the command's own help
//
// Exit codes: 0 done; 1 the command's work failed (a bad row, a damaged
// file, a problem found); 2 a bad command line; 3 and 4 as for the program
// (the data directory in use by another cadenzo, for a command that writes;
// or unusable).
#pragma once

#include <string>
#include <vector>

namespace cz {

// Whether the arguments (after the program name) name a companion command:
// their command word (entry/options.h) is one of the commands' names.
bool names_companion_command(const std::vector<std::string>& args);

// Parses the arguments and runs the command they name; the exit code. A
// command that works on the data files runs in the data directory, entered
// (entry/data_directory.h) and, for a command that writes them, taken for
// this process alone as the program takes it; it stays the current
// directory afterwards.
// What the command reports goes to standard output and standard error.
// REQUIRES: names_companion_command(args).
int run_companion(const std::vector<std::string>& args);

// One line per command ("  export NAME       writes ... as CSV"), for the
// program's --help.
std::string companion_help();

}  // namespace cz
