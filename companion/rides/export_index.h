// Reading an export's activities.csv (the rules are in
// companion/rides/sources.h). For companion/rides/sources.cpp alone.
#pragma once

#include <string>
#include <string_view>

#include "companion/rides/sources.h"

namespace cz::companion {

inline constexpr std::string_view kIndexName = "activities.csv";

// The index of the CSV text `csv`, each file's path prefixed with `prefix`
// (the folder that holds the index inside the export, "" or "export/").
// *error says what is wrong with it, "" when nothing is; the lines read
// before a fault are kept.
ExportIndex read_export_index(std::string_view csv, const std::string& prefix, std::string* error);

}  // namespace cz::companion
