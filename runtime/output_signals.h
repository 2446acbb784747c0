// A temporary file that a signal ending the process removes first: the new
// file of an output (runtime/output.h) until it is renamed into place.
//
// While one is kept, every signal whose default action ends the process
// (all but SIGKILL and SIGSTOP, which cannot be caught, and those whose
// default is to ignore or to stop) has a handler, unless it is ignored. The
// handler passes the signal on to the disposition it found: under the
// default it removes the file and lets the signal end the process; under
// another handler (the terminal's restore, say) it runs that handler and
// removes the file when the signal is then on its way to end the process
// (raised again, or its handler gone), and otherwise leaves it, so that a
// signal the program lives through costs no output. A fault the kernel
// raised recurs when the handler returns, and is ended the same way.
#pragma once

#include <functional>
#include <string>

namespace cz::output_detail {

// Runs `step` with every signal held back, so that no handler sees it half
// done (the rename of a new file and forgetting its old name); a signal
// arriving meanwhile is delivered after it.
void with_all_signals_held(const std::function<void()>& step);

// From now on a signal that ends the process removes `path` first.
// REQUIRES: no file is kept already.
void remove_on_ending_signal(const std::string& path);
// No file is kept any more; the dispositions found are put back.
void keep_nothing_on_ending_signal();

}  // namespace cz::output_detail
