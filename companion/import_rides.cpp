// cadenzo import-rides: not built yet.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "companion/command.h"

namespace cz::companion {
namespace {

std::function<int()> define(CLI::App& sub) {
  sub.allow_extras();
  return [] {
    std::fprintf(stderr, "cadenzo import-rides: not built yet\n");
    return kFailed;
  };
}

}  // namespace

const Command kImportRidesCommand{
    "import-rides", "adds the rides of GPX, TCX or FIT files to the ride log", true, define};

}  // namespace cz::companion
