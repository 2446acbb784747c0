// The data files on the data commands' command lines (the table of the five
// is data/data_files.h), and opening one the way start-up does, with a line
// on standard error instead of a screen.
#pragma once

#include <string>
#include <string_view>

#include "data/data_files.h"

namespace CLI {
class App;
}

namespace cz::companion {

// Declares the positional argument NAME, a data file's name, on `sub`; any
// other word is a bad command line.
void add_data_file_argument(CLI::App& sub, std::string* name);
// Opens the file as start-up does: key files that must be rebuilt are
// rebuilt (saying so on standard error as "cadenzo COMMAND: ..."). A missing
// data file is kMissing (nothing is made). Any other failure is said on
// standard error, naming the file: kFailed.
enum class Opened { kOpen, kMissing, kFailed };
Opened open_data_file(const DataFile& d, const char* command);

// What a companion command says of a file service that failed on `file`,
// from the error it posted: "cannot WHAT FILE.DAT: TEXT (error N)", as in
// "cannot open LOG.DAT: FILE IS LOCKED (error 32)".
std::string file_error(std::string_view what, const File& file);

}  // namespace cz::companion
