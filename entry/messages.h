// What the program says on standard error outside its screen: one line each,
// beginning with the program's name, "cadenzo: " for the program itself and
// "cadenzo COMMAND: " for a companion command.
//
// A message quotes what came from outside (a file name, a CSV header, a
// value, an option's word), and what reaches the terminal must never steer
// it: every control character is shown by its number, as a value's
// character is ("U+001B" for ESC, "U+000A" for a line break, "U+009B" for
// the C1 CSI), and a byte that is not UTF-8 as "\x9B". Every function here
// shows its text so.
#pragma once

#include <string>
#include <string_view>

namespace cz {

// `text` with its control characters and stray bytes shown as above.
std::string shown(std::string_view text);

// "cadenzo: WHY" on standard error; returns `exit_code`, the code the
// program ends with after saying it.
int fail_with(int exit_code, std::string_view why);

// "cadenzo COMMAND: WHAT" on standard error.
void say(std::string_view command, std::string_view what);

// A bad command line, as two lines: "cadenzo[ COMMAND]: WHY" and where to
// look, "Try 'cadenzo[ COMMAND] --help'." (COMMAND empty for the program).
std::string usage_report(std::string_view command, std::string_view why);

}  // namespace cz
