#include "entry/paths.h"

#include <filesystem>

namespace cz {
namespace {

std::string& start() {
  static std::string dir;
  return dir;
}

}  // namespace

void note_start_directory() {
  std::error_code removed;
  start() = std::filesystem::current_path(removed).string();
}

const std::string& start_directory() {
  return start();
}

PlacedPath place_typed_path(const std::string& typed, const std::string& start_dir) {
  if (typed.empty()) return {};
  std::filesystem::path path(typed);
  if (path.is_relative()) {
    if (start_dir.empty()) {
      return {"", Status::failure("the directory cadenzo was started in no longer exists")};
    }
    path = std::filesystem::path(start_dir) / path;
  }
  return {path.lexically_normal().string(), {}};
}

PlacedPath from_start_directory(const std::string& typed) {
  return place_typed_path(typed, start_directory());
}

}  // namespace cz
