#include "companion/data_files.h"

#include <strings.h>

#include <CLI/CLI.hpp>
#include <cstdio>

#include "data/declarations.h"
#include "runtime/errors.h"

namespace cz::companion {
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

void add_data_file_argument(CLI::App& sub, std::string* name) {
  sub.add_option("NAME", *name, "the data file: " + data_file_names())
      ->required()
      ->check([](const std::string& word) {
        return find_data_file(word) ? std::string()
                                    : "no data file " + word + " (" + data_file_names() + ")";
      });
}

std::string count_of(const DataFile& d, std::int64_t n) {
  return std::to_string(n) + " " + (n == 1 ? d.one : d.many);
}

void say(const char* command, const std::string& what) {
  std::fprintf(stderr, "cadenzo %s: %s\n", command, what.c_str());
}

Opened open_data_file(const DataFile& d, const char* command) {
  open(d.file);
  if (errorcode() == kKeyFileMustBeRebuilt) {
    say(command, "rebuilding the key files of " + std::string(d.file.decl().dos_name));
    build(d.file);
  }
  // name() clears the error: both are taken first.
  const int code = errorcode();
  const std::string text = error();
  switch (code) {
    case kNoError:
      return Opened::kOpen;
    case kFileNotFound:
      return Opened::kMissing;
    default:
      say(command,
          "cannot open " + name(d.file) + ": " + text + " (error " + std::to_string(code) + ")");
      return Opened::kFailed;
  }
}

}  // namespace cz::companion
