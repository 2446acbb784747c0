// The data directory, as the program and the companion commands that work on
// the data files take it before anything else: given by --data (or the
// current directory), entered, checked that it can be read, and then, for
// work that writes the data files, taken for this process alone, so that two
// cadenzos never write the same files. A command that only reads them
// (export, summary, check without --repair) enters the directory and does
// not take it: it reads the files as they are, as one committed state of
// each (open_to_read(), runtime/files/files.h), so it runs while the program
// works on them, and it never keeps the program from taking the directory.
//
//   step                    fails when                                 exit code
//   enter_data_directory    --data names nothing, or no directory      kExitUsage
//                           it cannot be entered, read or searched     kExitDataDirectory
//   take_data_directory     another cadenzo has it                     kExitInUse
//                           it cannot be locked at all                 kExitDataDirectory
#pragma once

#include <string>

#include "runtime/program.h"
#include "runtime/status.h"

namespace cz {

struct DataDirectory {
  std::string path;             // its full path, once entered
  Status status;                // why it cannot be used, one line without "cadenzo: "
  int exit_code = kExitNormal;  // and the code the program then ends with
};

// Makes `given` (empty: the current directory) the current directory and
// checks that its contents can be read and searched; once it is entered, it
// is the noted data directory (entry/outputs.h).
DataDirectory enter_data_directory(const std::string& given);

// Takes the entered directory for this process alone (lock_data_directory(),
// runtime/files/files.h): `dir` as it was when it is taken, with the reason
// and exit code when not. A directory that was not entered is passed on.
DataDirectory take_data_directory(DataDirectory dir);

// How a piece of work uses the data files: not at all (cadenzo pdf), only
// reading them, or writing them (the program, import, import-rides, check
// --repair).
enum class DataUse { kNone, kReads, kWrites };

// The directory `given` entered for work that reads or writes, and taken
// for work that writes; for work that uses no data file it is only noted
// (entry/outputs.h), so that its files are still no place for an output.
DataDirectory use_data_directory(const std::string& given, DataUse use);

// Why `dir` cannot be the data directory ("the data directory 'D' does not
// exist", "'D' is not a directory"): a bad command line.
Status check_data_directory(const std::string& dir);

// Why the current directory cannot be the data directory although it
// exists: its contents cannot be read or searched ("cannot read the data
// directory 'SHOWN_AS': Permission denied").
Status check_current_directory(const std::string& shown_as);

}  // namespace cz
