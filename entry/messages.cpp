#include "entry/messages.h"

#include <cstdio>

namespace cz {

int fail_with(int exit_code, std::string_view why) {
  std::fprintf(stderr, "cadenzo: %.*s\n", static_cast<int>(why.size()), why.data());
  return exit_code;
}

void say(std::string_view command, std::string_view what) {
  std::fprintf(stderr, "cadenzo %.*s: %.*s\n", static_cast<int>(command.size()), command.data(),
               static_cast<int>(what.size()), what.data());
}

}  // namespace cz
