// The end of a run, the program's or a companion command's, in one place:
// what its work returns, a ProgramEnd it throws (a stop box's Esc, a fatal
// error: runtime/program.h), or any other exception, which is an internal
// error. The caller restores what it must (the terminal) between the two
// steps, so that the report is read on a sane screen.
#pragma once

#include <functional>

#include "runtime/program.h"

namespace cz {

// Runs `work`, whose return is the exit code, and says how it ended: that
// code and no report; a ProgramEnd's code and report; or, for any other
// exception, kExitFatal and "cadenzo: internal error: WHAT".
ProgramEnd run_to_the_end(const std::function<int()>& work);

// Prints the report, when there is one, as a line on standard error (its
// control characters shown as entry/messages.h shows them), and returns the
// exit code.
int finish(const ProgramEnd& end);

}  // namespace cz
