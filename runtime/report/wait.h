// Waiting for the printer: while a write cannot go on until the destination
// is ready (a FIFO that nobody reads yet, a pipe or a device that takes no
// more, a command that has not finished), the keyboard stays live, so that
// a printer that never answers cannot freeze the program.
//
//   state      entered when                       keys
//   idle       made, restart()                    -
//   waiting    the first wait()                   each step reads every key
//                                                 that is waiting and drops
//                                                 it, Ctrl-Esc too
//   shown      kShowAfter in waiting: the box      Ctrl-Esc (and Ctrl-C, its
//              comes up over the screen            second binding) gives up:
//                                                  wait() returns false, and
//                                                  given_up() is true until
//                                                  restart(); other keys are
//                                                  dropped
//   idle       restart() or the end of the wait   the box goes, the cells
//                                                 under it come back
//
// So keys typed while a printout waits for its printer are swallowed, as
// they are while a printout runs, and never reach the screen that follows;
// a Ctrl-Esc typed in the first seconds, meant for the printout's listing,
// does not give up a printer that is merely slow.
//
// The box (rows 7 to 11, columns 12 to 65, where the printer's error box
// comes up if the user gives up):
//
//   row 8    "Waiting for Printer"
//   row 10   "Press Ctrl-Esc (Ctrl-C) to Abandon this Printout"
//
// The keyboard interface has no descriptor to wait on, so the destination
// is waited for in steps of kStep, the keyboard polled between them.
// poll_key() may end the program (the terminal gone, a signal that ends
// it): the exception leaves through wait(), and the box goes with it.
#pragma once

#include <chrono>
#include <optional>

#include "runtime/screen/screen.h"

namespace cz::report_detail {

class PrinterWait {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kShowAfter{2000};
  static constexpr std::chrono::milliseconds kStep{20};

  PrinterWait() = default;
  PrinterWait(const PrinterWait&) = delete;
  PrinterWait& operator=(const PrinterWait&) = delete;

  // Waits until `fd` is ready for `events` (poll(2)'s POLLIN, POLLOUT), at
  // most one step; with fd < 0, for one step. True: look again whether the
  // destination is ready; false: the user gave up.
  bool wait(int fd, short events);
  // Back to idle: the box goes, and the next wait() starts the clock anew.
  void restart();

  // Whether the user gave up since idle.
  bool given_up() const { return given_up_; }

 private:
  std::optional<Clock::time_point> since_;  // the first wait since idle
  std::optional<Screen> box_;
  bool given_up_ = false;
};

}  // namespace cz::report_detail
