// A data file named on a data command's line (the table of the five is
// data/data_files.h; opening one is in companion/data/data.h).
#pragma once

#include <string>

#include "companion/data/data.h"

namespace CLI {
class App;
}

namespace cz::companion {

// Declares the positional argument NAME, a data file's name, on `sub`; any
// other word is a bad command line.
void add_data_file_argument(CLI::App& sub, std::string* name);

}  // namespace cz::companion
