// Power lost at every step of a piece of work on files: the work runs again
// and again in a child process under the fault VFS with writes held
// (tests/testkit/files/fault_vfs.h), each run over the files of the current
// directory as they were when the first run began, and loses power at step
// 0, then 1, 2, ... (FaultVfs::lose_power_at: before each sync, truncation,
// delete or rename) until a run gets to the end of the work, whose power is
// lost just after. What was not synced is lost, but for the writes the
// cache wrote back on its own, and the renames whose directory was not
// synced are undone. After each run the test looks at what the files hold.
#pragma once

#include <functional>
#include <string>

namespace cz::testkit {

struct PowerLoss {
  int step;       // the step power was lost at
  bool finished;  // the work had returned: all it did must be on the disk
};

// Runs `work` (true when it succeeded) as above and `check` in this process
// after each run; returns the number of runs. A run whose work fails, or
// whose process ends in another way, fails the test and ends the runs.
// REQUIRES: no file of the current directory is open; `check` leaves them
// closed.
int lose_power_at_every_step(const std::function<bool()>& work,
                             const std::function<void(const PowerLoss&)>& check);

// "" when there is no file at `path` or it is a complete database of the
// file services (SQLite's integrity check passes and it holds its META row),
// as the next open of the file services finds it, a journal a crash left
// beside it rolled back first; otherwise what is wrong with it.
std::string absent_or_complete(const std::string& path);

}  // namespace cz::testkit
