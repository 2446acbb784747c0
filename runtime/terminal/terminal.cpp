#include "runtime/terminal/terminal.h"

// The function forms only: curses' macros (clear, erase, move ...) would
// rewrite ordinary member calls.
#define NCURSES_NOMACROS
#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "runtime/keys/keys.h"
#include "runtime/program.h"
#include "runtime/terminal/signals.h"

namespace cz {
namespace {

// A terminfo string as raw bytes. Padding ("$<5>") means something only to
// tputs; written raw it would show, and the terminals this runs on need none.
std::string capability(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  std::string out;
  for (const char* p = s; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      if (const char* end = std::strchr(p, '>')) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

void write_all(int fd, std::string_view s) {
  while (!s.empty()) {
    const ssize_t n = write(fd, s.data(), s.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    s.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Curses draws the box lines and PC glyphs as UTF-8, which needs a UTF-8
// character type; numbers and the rest stay in the C locale, so that no
// user setting changes how the program formats a number.
void use_utf8_characters() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

// A stream of its own over a copy of `fd`; empty when either cannot be made.
UniqueFile stream_over_copy(int fd, const char* mode) {
  UniqueFd copy(dup(fd));
  if (!copy) return {};
  UniqueFile stream(fdopen(copy.get(), mode));
  if (stream) copy.release();  // the stream closes it
  return stream;
}

bool window_size(int fd, int* rows, int* cols) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  *rows = ws.ws_row;
  *cols = ws.ws_col;
  return true;
}

}  // namespace

Terminal::Terminal(TerminalOptions options) : options_(std::move(options)) {
  if (tcgetattr(options_.in_fd, &saved_) != 0) {
    throw TerminalError("the input is not a terminal");
  }
  use_utf8_characters();

  DeadlySignalsHeld held;
  if (options_.handle_signals) signals_ = std::make_unique<TerminalSignals>();
  set_up_curses();
  reader_ = std::make_unique<KeyReader>(options_.in_fd, signals_ ? signals_->resize_fd() : -1);
  write_all(options_.out_fd, kInputModesOn);
  if (signals_) signals_->arm(options_.in_fd, options_.out_fd, saved_, restore_bytes());
  active_ = true;
  if (too_small()) draw_request();
}

Terminal::~Terminal() {
  restore();
}

void Terminal::set_up_curses() {
  const std::string type = options_.term.empty()
                               ? (std::getenv("TERM") != nullptr ? std::getenv("TERM") : "")
                               : options_.term;
  out_file_ = stream_over_copy(options_.out_fd, "w");
  in_file_ = stream_over_copy(options_.in_fd, "r");
  // The size comes from the terminal itself, never from LINES or COLUMNS
  // left in the environment by a shell of another size.
  use_env(FALSE);
  use_tioctl(TRUE);
  screen_ =
      out_file_ && in_file_ ? newterm(type.c_str(), out_file_.get(), in_file_.get()) : nullptr;
  if (screen_ == nullptr) {
    out_file_.reset();
    in_file_.reset();
    throw TerminalError(type.empty() ? "the terminal type is not set (TERM)"
                                     : "unknown terminal type '" + type + "'");
  }
  set_term(screen_);
  if (capability("cup").empty()) {
    close_curses();
    throw TerminalError("the terminal type '" + type + "' cannot place the cursor");
  }
  hides_cursor_ = !capability("civis").empty();
  // Without an alternate screen the last screen would stay after the end,
  // and the shell's prompt would land inside its bottom frame.
  if (capability("rmcup").empty()) clear_at_end_ = capability("clear");
  raw();
  noecho();
  nonl();  // Enter arrives as CR and Ctrl-J as LF: two different keys
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  // Curses would cut an update short whenever a key is waiting; the
  // runtime presents exactly once before it reads, so every update must land.
  typeahead(-1);
  leaveok(stdscr, TRUE);
  curs_set(0);
  set_up_colours();
  rows_ = getmaxy(stdscr);
  cols_ = getmaxx(stdscr);
  wrefresh(stdscr);  // sends the alternate screen and the clear before the input modes
}

void Terminal::set_up_colours() {
  if (!has_colors() || start_color() != OK) return;
  // Pair 0 stays the terminal's own colours, for the request to enlarge and
  // the space right of and below the 80 x 25 screen; every cell of the
  // screen has a pair of its own.
  use_default_colors();
  if (COLORS >= 16) {
    depth_ = ColourDepth::k16;
  } else if (COLORS >= 8) {
    depth_ = ColourDepth::k8;
  }
}

std::string Terminal::restore_bytes() const {
  // CAN first: a deadly signal may cut curses off in the middle of an escape
  // sequence, and CAN makes the terminal drop the unfinished sequence.
  std::string bytes = "\x18";
  bytes += kInputModesOff;
  bytes += capability("sgr0");
  bytes += capability("cnorm");
  bytes += capability("rmcup");
  bytes += clear_at_end_;
  return bytes;
}

void Terminal::present(const CellGrid& cells, const Cursor& cursor) {
  if (!active_) return;
  wanted_ = cells;
  wanted_cursor_ = cursor;
  if (!service_resize()) draw();  // a resize has drawn it all already
}

void Terminal::draw() {
  if (too_small()) return;
  for (int i = 0; i < kRows * kCols; ++i) {
    const Cell& cell = wanted_.cells[i];
    if (shown_valid_ && shown_.cells[i] == cell) continue;
    draw_cell(i, cell);
    shown_.cells[i] = cell;
  }
  shown_valid_ = true;
  place_cursor();
  wrefresh(stdscr);
}

void Terminal::draw_cell(int index, const Cell& cell) {
  const CellStyle style = cell_style(cell.attr, depth_);
  attr_t video = A_NORMAL;
  if (style.bold) video |= A_BOLD;
  if (style.blink) video |= A_BLINK;
  if (style.reverse) video |= A_REVERSE;
  const short pair = depth_ == ColourDepth::kNone ? 0 : pair_for(style.fg, style.bg);
  const wchar_t glyph[2] = {cell_glyph(cell.ch), L'\0'};
  cchar_t cc{};
  setcchar(&cc, glyph, video, pair, nullptr);
  // The bottom-right cell reports an error (the cursor cannot move past it)
  // but is drawn all the same.
  mvwadd_wch(stdscr, index / kCols, index % kCols, &cc);
}

void Terminal::place_cursor() {
  const Cursor& c = wanted_cursor_;
  if (c.visible && on_screen(c.row, c.col)) {
    leaveok(stdscr, FALSE);
    wmove(stdscr, c.row - 1, c.col - 1);
    curs_set(1);
  } else if (hides_cursor_) {
    // Wherever the hidden cursor is left costs nothing to move.
    leaveok(stdscr, TRUE);
    curs_set(0);
  } else {
    // Left where the last change was drawn, it would blink beside a frame's
    // corner or a menu entry, as if a field were waiting for typing.
    const Cursor parked = parked_cursor(wanted_);
    leaveok(stdscr, FALSE);
    wmove(stdscr, parked.row - 1, parked.col - 1);
  }
}

short Terminal::pair_for(short fg, short bg) {
  short& pair = pairs_[fg][bg];
  if (pair != 0) return pair;
  if (next_pair_ < COLOR_PAIRS && init_pair(next_pair_, fg, bg) == OK) {
    pair = next_pair_++;
    return pair;
  }
  // Out of pairs: with 8 colours and 64 pairs, one of the 64 combinations
  // cannot be made beside the terminal's own pair 0. Keep the background.
  for (const auto& row : pairs_) {
    if (row[bg] != 0) return row[bg];
  }
  return 0;
}

void Terminal::draw_request() {
  werase(stdscr);
  wattrset(stdscr, A_NORMAL);
  const std::vector<std::string> text = enlarge_request(cols_, rows_);
  const int top = std::max(0, (rows_ - static_cast<int>(text.size())) / 2);
  for (int i = 0; i < static_cast<int>(text.size()) && top + i < rows_; ++i) {
    const int left = std::max(0, (cols_ - static_cast<int>(text[i].size())) / 2);
    mvwaddnstr(stdscr, top + i, left, text[i].c_str(), cols_ - left);
  }
  leaveok(stdscr, TRUE);
  curs_set(0);
  wrefresh(stdscr);
}

void Terminal::redraw() {
  if (!active_) return;
  werase(stdscr);
  clearok(curscr, TRUE);
  shown_valid_ = false;
  if (too_small()) {
    draw_request();
  } else {
    draw();
  }
}

bool Terminal::service_resize() {
  if (!signals_ || !signals_->drain_resize()) return false;
  on_resize();
  return true;
}

void Terminal::on_resize() {
  int rows = 0;
  int cols = 0;
  if (window_size(options_.out_fd, &rows, &cols)) resizeterm(rows, cols);
  rows_ = getmaxy(stdscr);
  cols_ = getmaxx(stdscr);
  redraw();
}

void Terminal::beep() {
  if (active_) ::beep();
}

std::optional<int> Terminal::take(const KeyReader::Event& event) {
  switch (event.kind) {
    case KeyReader::Event::kKey:
      if (!too_small()) return event.key;
      // Typed blind: thrown away, except the way out the request offers,
      // for a terminal that cannot be made larger (80 x 24 is a common size).
      if (event.key == key::Esc || event.key == key::CtrlEsc) throw ProgramEnd{kExitNormal, ""};
      return std::nullopt;
    case KeyReader::Event::kUnmapped:
      if (!too_small()) beep();
      return std::nullopt;
    case KeyReader::Event::kWake:
      service_resize();
      end_on_signal();
      return std::nullopt;
    case KeyReader::Event::kEnd:
      throw ProgramEnd{kExitHangUp, ""};
    case KeyReader::Event::kTimeout:
      break;
  }
  return std::nullopt;
}

int Terminal::read_key() {
  assert(active_);
  end_on_signal();
  for (;;) {
    if (std::optional<int> key = take(reader_->next(-1))) return *key;
  }
}

std::optional<int> Terminal::poll_key() {
  assert(active_);
  end_on_signal();
  service_resize();
  for (;;) {
    const KeyReader::Event event = reader_->next(0);
    if (event.kind == KeyReader::Event::kTimeout) return std::nullopt;
    if (std::optional<int> key = take(event)) return key;
  }
}

void Terminal::end_on_signal() const {
  if (!signals_) return;
  if (const int sig = ending_signal()) throw ProgramEnd{128 + sig, ""};
}

void Terminal::restore() {
  if (!active_) return;
  active_ = false;
  // The input modes go before the main screen comes back: kitty keeps one
  // stack of them per screen.
  write_all(options_.out_fd, kInputModesOff);
  close_curses();
  write_all(options_.out_fd, clear_at_end_);
  tcsetattr(options_.in_fd, TCSANOW, &saved_);
  signals_.reset();
}

void Terminal::close_curses() {
  endwin();  // main screen, cursor, attributes and the termios curses found
  delscreen(screen_);
  screen_ = nullptr;
  out_file_.reset();
  in_file_.reset();
}

}  // namespace cz
