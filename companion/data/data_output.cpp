#include <unistd.h>

#include <cstring>
#include <vector>

#include "companion/data/data.h"
#include "entry/messages.h"
#include "entry/outputs.h"
#include "entry/paths.h"
#include "runtime/program.h"

namespace cz::companion {
namespace {

bool is_standard_output(const std::string& typed) {
  return typed.empty() || typed == "-";
}

OutputFile opened(const std::string& typed, std::span<const ForbiddenOutput> forbidden,
                  const std::string& path) {
  if (is_standard_output(typed)) return OutputFile::descriptor(STDOUT_FILENO, forbidden);
  return OutputFile(path, forbidden);
}

}  // namespace

std::string output_failure(const std::string& typed, const Status& failure) {
  const std::string name = is_standard_output(typed) ? "standard output" : "'" + typed + "'";
  return "cannot write " + name + ": " +
         (failure.err() != 0 ? std::strerror(failure.err()) : failure.reason());
}

std::optional<OutputFile> open_output(std::string_view command, const std::string& typed,
                                      const ForbiddenOutput* input) {
  const PlacedPath placed = from_start_directory(is_standard_output(typed) ? "" : typed);
  if (!placed.status.ok()) {
    say(command, output_failure(typed, placed.status));
    return std::nullopt;
  }
  std::vector<ForbiddenOutput> forbidden = data_directory_files(noted_data_directory());
  if (input) forbidden.push_back(*input);
  OutputFile out = opened(typed, forbidden, placed.path);
  if (out.refused()) {
    throw ProgramEnd{kExitUsage, "cadenzo " + std::string(command) + ": " +
                                     output_failure(typed, out.status()) + "; nothing written"};
  }
  if (!out.status().ok()) {
    say(command, output_failure(typed, out.status()));
    return std::nullopt;
  }
  return out;
}

}  // namespace cz::companion
