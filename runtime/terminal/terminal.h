// The real screen and keyboard: a terminal driven through ncursesw.
//
// Output mirrors the runtime's 80 x 25 cell grid at the terminal's top-left
// corner. Each present() draws only the cells that changed since the last
// one and lets curses send the least it can for them; the cursor is shown at
// its place or hidden, or, on a terminal that cannot hide it, parked away
// from frames and text. Glyphs and colours follow runtime/terminal/style.h.
// While the terminal is smaller than 80 x 25 it shows a request to enlarge it
// instead, and keys typed meanwhile are thrown away, except Esc and Ctrl-C
// (Ctrl-Esc), which end the program as a normal end does (ProgramEnd with
// kExitNormal); once it fits again the whole screen is drawn anew.
//
// Input is read byte by byte from the input descriptor and decoded by
// decode_key (runtime/keys/keys.h); curses never sees a key. A character code
// page 437 lacks beeps. The end of input (the terminal went away) ends the
// program with kExitHangUp through ProgramEnd (runtime/program.h).
//
// Life cycle: the constructor puts the terminal in raw mode on the alternate
// screen and turns on the input modes (xterm modifyOtherKeys CSI >4;2m,
// kitty disambiguation CSI >1u, bracketed paste CSI ?2004h), so Ctrl-Enter
// and Ctrl-Esc arrive as sequences of their own and a paste comes between
// brackets. restore() undoes all of it; it runs at the latest in the
// destructor, and a deadly signal does the same through
// runtime/terminal/signals.h before the process dies of it.
//
// A signal sent to end the program (SIGTERM, SIGHUP, SIGINT ...: signals.h)
// ends it in order: read_key() and poll_key() throw ProgramEnd{128 + the
// signal} at their next call or as soon as it comes while they wait, so
// that what is open is closed on the way out; main() then restores the
// terminal, finishes what it must and calls die_of_signal(ending_signal()).
#pragma once

#include <termios.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "runtime/display.h"
#include "runtime/owned.h"
#include "runtime/program.h"
#include "runtime/terminal/input.h"
#include "runtime/terminal/style.h"

struct screen;  // curses' SCREEN

namespace cz {

// The input modes the terminal turns on at start and off on every exit path:
// xterm's modifyOtherKeys at level 2, the level at which xterm reports
// Ctrl-Esc and Shift-Esc (at level 1 they arrive as a bare ESC), the kitty
// keyboard protocol's disambiguation, and bracketed paste, so that a pasted
// line break is told from a typed Ctrl-J (runtime/keys/keys.h). "CSI >4m"
// puts modifyOtherKeys back to the terminal's own setting; a shell left with
// bracketed paste on would show the brackets around every paste.
inline constexpr const char* kInputModesOn = "\x1b[>4;2m\x1b[>1u\x1b[?2004h";
inline constexpr const char* kInputModesOff = "\x1b[?2004l\x1b[<u\x1b[>4m";

struct TerminalOptions {
  int in_fd = 0;               // keys are read from here; its termios is set to raw and back
  int out_fd = 1;              // the screen is written here; its size is the terminal's size
  std::string term;            // terminal type; empty: $TERM
  bool handle_signals = true;  // install runtime/terminal/signals.h (one Terminal at a time)
};

// The signal the program is ending on in order (above), or 0. It stays
// recorded after the Terminal is gone, until the next one is made.
int ending_signal();

// Ends the process by `sig` with its default action, as if it had come
// with no handler in place: the shell sees 128 + sig.
[[noreturn]] void die_of_signal(int sig);

// Why the terminal could not be set up; the message is meant for the user.
class TerminalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TerminalSignals;

class Terminal final : public Display, public Keyboard {
 public:
  // Takes over the terminal. Throws TerminalError when the input is not a
  // terminal or the terminal type is unknown or cannot place the cursor.
  explicit Terminal(TerminalOptions options = {});
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void present(const CellGrid& cells, const Cursor& cursor) override;
  void beep() override;
  // Waits for a key. Throws ProgramEnd{kExitHangUp} at the end of input,
  // ProgramEnd{kExitNormal} for Esc or Ctrl-C while the terminal is too
  // small, and ProgramEnd{128 + n} once signal n has come to end it.
  int read_key() override;
  // A key that has arrived, or nothing. Waits only to finish a key whose
  // first bytes are in, at most kEscTimeoutMs (runtime/keys/keys.h). Ends
  // the program as read_key() does.
  std::optional<int> poll_key() override;

  // Draws the whole screen again now, whatever the terminal is believed to
  // show (after a resize, and for measuring a full repaint).
  void redraw();
  // Puts the terminal back the way it was found: input modes off, main screen
  // (or, on a terminal without one, the screen cleared), cursor visible, the
  // saved termios. Idempotent; after it the Terminal
  // draws and reads nothing more.
  void restore();

  // What the terminal is: its size and colour depth (for tests and benchmarks).
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  ColourDepth depth() const { return depth_; }
  bool too_small() const { return rows_ < kRows || cols_ < kCols; }

 private:
  void set_up_curses();
  void set_up_colours();
  void close_curses();
  std::string restore_bytes() const;
  void on_resize();
  // Sends what changed in wanted_ to the terminal; nothing while it is too small.
  void draw();
  void draw_request();
  void draw_cell(int index, const Cell& cell);
  void place_cursor();
  short pair_for(short fg, short bg);
  // Handles a resize whose signal has arrived; true when there was one.
  bool service_resize();
  // Throws the ProgramEnd of an orderly end once its signal has come.
  void end_on_signal() const;
  // Consumes one reader event; the key, if it is one to hand on.
  std::optional<int> take(const KeyReader::Event& event);

  TerminalOptions options_;
  termios saved_{};
  std::unique_ptr<TerminalSignals> signals_;
  std::unique_ptr<KeyReader> reader_;
  UniqueFile out_file_;  // curses' own streams over copies of the descriptors
  UniqueFile in_file_;
  ::screen* screen_ = nullptr;
  bool active_ = false;

  int rows_ = 0;
  int cols_ = 0;
  ColourDepth depth_ = ColourDepth::kNone;
  bool hides_cursor_ = true;  // false: a hidden cursor is parked (parked_cursor())
  std::string clear_at_end_;  // the screen's clear, for a terminal without an alternate screen
  short next_pair_ = 1;
  short pairs_[16][8] = {};  // curses pair of (fg, bg); 0: not yet made

  CellGrid wanted_;  // what the runtime last presented
  Cursor wanted_cursor_;
  CellGrid shown_;  // what curses has been given
  bool shown_valid_ = false;
};

}  // namespace cz
