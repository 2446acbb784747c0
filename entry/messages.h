// What the program says on standard error outside its screen: one line each,
// beginning with the program's name, "cadenzo: " for the program itself and
// "cadenzo COMMAND: " for a companion command.
#pragma once

#include <string>
#include <string_view>

namespace cz {

// "cadenzo: WHY" on standard error; returns `exit_code`, the code the
// program ends with after saying it.
int fail_with(int exit_code, std::string_view why);

// "cadenzo COMMAND: WHAT" on standard error.
void say(std::string_view command, std::string_view what);

}  // namespace cz
