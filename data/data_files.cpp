#include "data/data_files.h"

#include <strings.h>

#include "data/declarations.h"

namespace cz {
namespace {

const DataFile kDataFiles[] = {
    {"PERSON", PERSON, "rider", "riders"},     {"BIKE", BIKE, "bicycle", "bicycles"},
    {"LOG", LOG_FILE, "ride", "rides"},        {"GEAR", GEAR, "gear set-up", "gear set-ups"},
    {"CALORIE", CALORIE, "weight", "weights"},
};

}  // namespace

std::span<const DataFile> data_files() {
  return kDataFiles;
}

const DataFile* find_data_file(std::string_view name) {
  for (const DataFile& d : kDataFiles) {
    if (name.size() == std::string_view(d.name).size() &&
        strncasecmp(name.data(), d.name, name.size()) == 0)
      return &d;
  }
  return nullptr;
}

std::string data_file_names() {
  std::string names;
  for (const DataFile& d : kDataFiles) names += (names.empty() ? "" : ", ") + std::string(d.name);
  return names;
}

std::string count_of(const DataFile& d, std::int64_t n) {
  return std::to_string(n) + " " + (n == 1 ? d.one : d.many);
}

}  // namespace cz
