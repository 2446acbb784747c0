#include "entry/ending.h"

#include <cstdio>
#include <exception>
#include <string>

#include "entry/messages.h"

namespace cz {

ProgramEnd run_to_the_end(const std::function<int()>& work) {
  try {
    return {work(), ""};
  } catch (const ProgramEnd& end) {
    return end;
  } catch (const std::exception& e) {
    return {kExitFatal, std::string("cadenzo: internal error: ") + e.what()};
  }
}

int finish(const ProgramEnd& end) {
  if (!end.report.empty()) std::fprintf(stderr, "%s\n", shown(end.report).c_str());
  return end.code;
}

}  // namespace cz
