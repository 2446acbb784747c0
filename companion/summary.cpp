// cadenzo summary: not built yet.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "companion/command.h"

namespace cz::companion {
namespace {

std::function<int()> define(CLI::App& sub) {
  sub.allow_extras();
  return [] {
    std::fprintf(stderr, "cadenzo summary: not built yet\n");
    return kFailed;
  };
}

}  // namespace

const Command kSummaryCommand{
    "summary", "rides, miles and time per week, month or year, and per bicycle", true, define};

}  // namespace cz::companion
