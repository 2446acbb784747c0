#include "companion/data_files.h"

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
