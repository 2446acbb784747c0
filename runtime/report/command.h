// The printer command: a printout's bytes piped to /bin/sh -c COMMAND.
//
// A run starts the shell with its input from a pipe and its output and
// errors to /dev/null, as the leader of a session and a process group of
// its own (so it cannot reach the terminal), with the signal dispositions
// and mask of a fresh program. The bytes go into the pipe, which is then
// closed, and the run waits for the shell to exit. Both waits go through
// PrinterWait (runtime/report/wait.h): the keyboard stays live, and after a
// while the user may give up.
//
// A run that does not see its command exit ends it: when the user gives
// up, and when the program ends meanwhile (an exception leaving the run: a
// signal, the terminal gone). The command's input is closed first, so that
// one that has had every byte and is merely finishing still finishes with
// them; whatever of its process group (the shell and all it started) is
// still there after kFinishGrace gets SIGTERM, and SIGKILL after as long
// again; then the shell is reaped. A command never outlives its printout.
#pragma once

#include <chrono>
#include <string>

#include "runtime/report/wait.h"
#include "runtime/status.h"

namespace cz::report_detail {

inline constexpr std::chrono::milliseconds kFinishGrace{1000};

// One run of `command` over the bytes of `input` (read from its start).
// Ok when the command took them all and exited with status 0; otherwise
// why not, with the errno of the call that failed where there is one:
//   "start /bin/sh", "pipe"          it could not be started
//   "the command was not found"      the shell's 127; 126 "... cannot be run"
//   "the command exited with status N", "... was killed by signal N"
//   "the command stopped reading the printout"   it exited 0 before all of it
//   "gave up waiting for the command to ..."     the user gave up
Status pipe_to_command(const std::string& command, int input, PrinterWait& wait);

// The failure of a wait the user gave up: "gave up waiting for WHAT".
Status gave_up_waiting_for(const std::string& what);

}  // namespace cz::report_detail
