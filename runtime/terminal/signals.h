// The signals the terminal answers, and the restore that has to work even
// when nothing else does.
//
// While armed, a deadly signal puts the terminal back the way it was found
// before the process dies of that signal: the handler writes precomputed
// bytes (input modes off, attributes off, cursor on, main screen back or,
// without one, the screen cleared) and sets the saved termios, both
// async-signal-safe. Deadly is every signal whose default action ends the
// process: SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
// SIGVTALRM, SIGPROF, SIGXCPU, SIGIO, SIGPWR, SIGSTKFLT, SIGSYS, SIGTRAP and
// the real-time signals (each unless ignored at start, as under nohup), and
// always the crashes SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT. The
// handler then puts back the disposition it replaced, normally the default,
// and the signal takes its course: it is raised again, except a
// genuine fault (SIGSEGV, SIGBUS, SIGILL, SIGFPE from the kernel), which is
// left to recur when the handler returns, so that a sanitizer's handler, if
// it was there before ours, still sees the real fault. SIGKILL and SIGSTOP
// cannot be caught; the stop signals only pause the process.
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

  // Readable from each SIGWINCH until drain_resize().
  int resize_fd() const;
  // Empties resize_fd(); true when a SIGWINCH had arrived.
  bool drain_resize();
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
