// cadenzo import: not built yet.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "companion/command.h"

namespace cz::companion {
namespace {

std::function<int()> define(CLI::App& sub) {
  sub.allow_extras();
  return [] {
    std::fprintf(stderr, "cadenzo import: not built yet\n");
    return kFailed;
  };
}

}  // namespace

const Command kImportCommand{"import", "adds the records of a CSV file to a data file, all or none",
                             true, define};

}  // namespace cz::companion
