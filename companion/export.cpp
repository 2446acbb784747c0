// cadenzo export: not built yet.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "companion/command.h"

namespace cz::companion {
namespace {

std::function<int()> define(CLI::App& sub) {
  sub.allow_extras();
  return [] {
    std::fprintf(stderr, "cadenzo export: not built yet\n");
    return kFailed;
  };
}

}  // namespace

const Command kExportCommand{"export", "writes a data file as CSV (RFC 4180, UTF-8), in key order",
                             true, define};

}  // namespace cz::companion
