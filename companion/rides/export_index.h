// Reading an export's activities.csv (the rules are in
// companion/rides/sources.h). For companion/rides/sources.cpp alone.
#pragma once

#include <string>
#include <string_view>

#include "companion/rides/sources.h"
#include "runtime/status.h"

namespace cz::companion {

inline constexpr std::string_view kIndexName = "activities.csv";

// The index of the CSV text `csv` into *index, each file's path prefixed
// with `prefix` (the folder that holds the index inside the export, "" or
// "export/"). Not ok when something is wrong with it; the lines read before
// a fault are kept.
Status read_export_index(std::string_view csv, const std::string& prefix, ExportIndex* index);

}  // namespace cz::companion
