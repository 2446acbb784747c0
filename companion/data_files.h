// The five data files as the data commands (export, import, check) name them
// on the command line and in what they print, and opening one the way
// start-up does, with a line on standard error instead of a screen.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runtime/files/files.h"

namespace CLI {
class App;
}

namespace cz::companion {

struct DataFile {
  const char* name;  // "LOG": the file's name as the commands take it
  File& file;
  const char* one;   // what one record is, "ride"
  const char* many;  // and more of them, "rides"
};

// PERSON, BIKE, LOG, GEAR, CALORIE, in the order start-up opens them.
std::span<const DataFile> data_files();
// The file of that name, in any letter case; nullptr when there is none.
const DataFile* find_data_file(std::string_view name);
// "PERSON, BIKE, LOG, GEAR, CALORIE", for help texts.
std::string data_file_names();
// Declares the positional argument NAME, a data file's name, on `sub`; any
// other word is a bad command line.
void add_data_file_argument(CLI::App& sub, std::string* name);
// "1 ride", "12 rides".
std::string count_of(const DataFile& d, std::int64_t n);

// Opens the file as start-up does: key files that must be rebuilt are
// rebuilt (saying so on standard error as "cadenzo COMMAND: ..."). A missing
// data file is kMissing (nothing is made). Any other failure is said on
// standard error, naming the file: kFailed.
enum class Opened { kOpen, kMissing, kFailed };
Opened open_data_file(const DataFile& d, const char* command);

// "cadenzo COMMAND: what" on standard error.
void say(const char* command, const std::string& what);

}  // namespace cz::companion
