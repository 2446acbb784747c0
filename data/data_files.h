// The five data files as one table: the order start-up opens them in, and
// the name and words the companion commands give each on the command line
// and in what they print.
//
//   name      file       one record     more of them
//   PERSON    PERSON     rider          riders
//   BIKE      BIKE       bicycle        bicycles
//   LOG       LOG_FILE   ride           rides
//   GEAR      GEAR       gear set-up    gear set-ups
//   CALORIE   CALORIE    weight         weights
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runtime/files/files.h"

namespace cz {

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
// "1 ride", "12 rides".
std::string count_of(const DataFile& d, std::int64_t n);

}  // namespace cz
