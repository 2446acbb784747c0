#include "companion/data/data_files.h"

#include <CLI/CLI.hpp>

#include "entry/messages.h"
#include "runtime/errors.h"

namespace cz::companion {

void add_data_file_argument(CLI::App& sub, std::string* name) {
  sub.add_option("NAME", *name, "the data file: " + data_file_names())
      ->required()
      ->check([](const std::string& word) {
        return find_data_file(word) ? std::string()
                                    : "no data file " + word + " (" + data_file_names() + ")";
      });
}

std::string file_error(std::string_view what, const File& file) {
  return "cannot " + std::string(what) + " " + file.decl().dos_name + ": " + error() + " (error " +
         std::to_string(errorcode()) + ")";
}

namespace {

// What the open just made comes to; a failure is said.
Opened opened_as(const DataFile& d, const char* command) {
  switch (errorcode()) {
    case kNoError:
      return Opened::kOpen;
    case kFileNotFound:
      return Opened::kMissing;
    default:
      say(command, file_error("open", d.file));
      return Opened::kFailed;
  }
}

}  // namespace

Opened open_data_file(const DataFile& d, const char* command) {
  open(d.file);
  if (errorcode() == kKeyFileMustBeRebuilt) {
    say(command, "rebuilding the key files of " + std::string(d.file.decl().dos_name));
    build(d.file);
  }
  return opened_as(d, command);
}

Opened read_data_file(const DataFile& d, const char* command) {
  open_to_read(d.file);
  return opened_as(d, command);
}

}  // namespace cz::companion
