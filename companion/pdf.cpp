// cadenzo pdf: not built yet.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "companion/command.h"

namespace cz::companion {
namespace {

std::function<int()> define(CLI::App& sub) {
  sub.allow_extras();
  return [] {
    std::fprintf(stderr, "cadenzo pdf: not built yet\n");
    return kFailed;
  };
}

}  // namespace

const Command kPdfCommand{"pdf", "lays a saved printer stream out as PDF pages", false, define};

}  // namespace cz::companion
