// The signals the terminal answers, and the restore that has to work even
// when nothing else does.
//
// Deadly is every signal whose default action ends the process: SIGHUP,
// SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
// SIGXCPU, SIGIO, SIGPWR, SIGSTKFLT, SIGSYS, SIGTRAP and the real-time
// signals (each unless ignored at start, as under nohup), and always the
// crashes SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT. While armed, they end
// the process in one of two ways:
//
//   signal                         what the handler does     then
//   the first one sent to end the  records it (ending_       the reader waiting in
//   program: every deadly signal   signal()), makes          poll() wakes up, the
//   but the crashes, SIGSYS and    resize_fd() readable and  Terminal ends the
//   SIGTRAP                        sets an alarm of          program in order,
//                                  kOrderlyEndSeconds        and main() dies of
//                                                            it (ending_signal()
//                                                            in terminal.h)
//   any other, and any deadly      puts the terminal back    the process dies of
//   signal while an orderly end    (the precomputed bytes,   the signal (of the
//   is under way (a second         the saved termios), and   recorded one, when
//   SIGTERM, the alarm: the        puts back the             there is one)
//   program did not come round     disposition it replaced
//   to ending)
//
// The precomputed bytes turn the input modes off (the key protocols and
// bracketed paste), the attributes off and the cursor on, and bring the main
// screen back or, on a terminal without one, clear the screen.
//
// Everything a handler calls is async-signal-safe: write(), tcsetattr(),
// sigaction(), raise(), alarm() and lock-free atomics; the orderly end does
// all the rest (closing files, ending the printer's command, curses' own
// restore) outside any handler. The immediate end puts back the disposition
// it replaced, normally the default, and the signal takes its course: it is
// raised again, except a genuine fault (SIGSEGV, SIGBUS, SIGILL, SIGFPE from
// the kernel), which is left to recur when the handler returns, so that a
// sanitizer's handler, if it was there before ours, still sees the real
// fault. SIGSYS and SIGTRAP come from an instruction, not a sender, and a
// program that went on past them would run on wrongly. SIGKILL and SIGSTOP
// cannot be caught; the stop signals only pause the process. With SIGALRM
// ignored at start there is no alarm, and an orderly end waits for the
// program to read a key or for a second signal.
//
// SIGPIPE and SIGXFSZ end nothing: they are caught and do nothing, so that
// the write that raised them fails with EPIPE or EFBIG and is reported as
// that write's error (a printer command that went away, a file size limit).
// Caught rather than ignored, because an ignored signal stays ignored in a
// program started from here (a printer command), and a caught one does not.
//
// SIGWINCH makes resize_fd() readable, so a reader waiting in poll() wakes up
// to redraw.
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <string_view>

namespace cz {

class TerminalSignals {
 public:
  static constexpr std::size_t kMaxRestoreBytes = 256;

  // Installs the handlers, unarmed.
  // REQUIRES: no other TerminalSignals exists.
  TerminalSignals();
  // Disarms and puts back the handlers found.
  ~TerminalSignals();
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

  // From now on a deadly signal writes `restore` to `out_fd` and sets `saved`
  // on `in_fd` before the process dies. Longer restores are cut at
  // kMaxRestoreBytes.
  void arm(int in_fd, int out_fd, const termios& saved, std::string_view restore);
  // A deadly signal no longer touches the terminal (it has been restored).
  void disarm();

  // Readable from each SIGWINCH, and from the signal of an orderly end,
  // until drain_resize().
  int resize_fd() const;
  // Empties resize_fd(); true when a SIGWINCH had arrived.
  bool drain_resize();

  // How long an orderly end may take before a signal ends the process at
  // once, as if it had come a second time.
  static constexpr unsigned kOrderlyEndSeconds = 3;
};

// Holds back the deadly signals for its lifetime, so that the terminal is
// never left half set up: one arriving meanwhile is delivered when this ends.
class DeadlySignalsHeld {
 public:
  DeadlySignalsHeld();
  ~DeadlySignalsHeld();
  DeadlySignalsHeld(const DeadlySignalsHeld&) = delete;
  DeadlySignalsHeld& operator=(const DeadlySignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace cz
