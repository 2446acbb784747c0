// cadenzo check: not built yet.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "companion/command.h"

namespace cz::companion {
namespace {

std::function<int()> define(CLI::App& sub) {
  sub.allow_extras();
  return [] {
    std::fprintf(stderr, "cadenzo check: not built yet\n");
    return kFailed;
  };
}

}  // namespace

const Command kCheckCommand{"check", "reads every record and key file and reports what is wrong",
                            true, define};

}  // namespace cz::companion
