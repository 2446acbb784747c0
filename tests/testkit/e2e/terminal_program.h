// The frame of the small programs that the end-to-end tests run on a real
// terminal in place of cadenzo (termprobe, keylog): the Terminal taken, the
// program's own work done on it, the terminal put back however that ends.
#pragma once

#include <functional>

#include "runtime/terminal/terminal.h"

namespace cz::testkit {

// Runs `body` on the Terminal and returns the exit status: 0 when `body`
// returns, a ProgramEnd's code (its report, when it has one, on standard
// error), or 2 when the terminal cannot be used ("<program>: <why>" on
// standard error). A signal that ends the program in order ends the process
// by that signal once the terminal is restored, as it ends cadenzo.
int run_on_terminal(const char* program, const std::function<void(Terminal&)>& body);

}  // namespace cz::testkit
