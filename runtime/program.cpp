#include "runtime/program.h"

#include <ctime>

#include "runtime/dates.h"

namespace cz {

void end_program(int code) {
  throw ProgramEnd{code, ""};
}

void fatal_error(std::string_view operation, int code, std::string_view text) {
  std::string report = "cadenzo: ";
  report += operation;
  report += ": error ";
  report += std::to_string(code);
  report += ' ';
  report += text;
  throw ProgramEnd{kExitFatal, report};
}

std::int32_t today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return day_number(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

}  // namespace cz
