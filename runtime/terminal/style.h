// How the terminal shows a cell: the PC attribute byte turned into curses
// colours and video attributes, and the glyph a code page 437 byte is drawn
// with. Pure functions, so the mapping is tested without a terminal.
//
// PC colour numbers and the curses colour each is drawn with:
//
//   PC  name         curses         PC  name           curses
//   0   black        0 BLACK        8   dark grey      8  (bright black)
//   1   blue         4 BLUE         9   light blue     12
//   2   green        2 GREEN        10  light green    10
//   3   cyan         6 CYAN         11  light cyan     14
//   4   red          1 RED          12  light red      9
//   5   magenta      5 MAGENTA      13  light magenta  13
//   6   brown        3 YELLOW       14  yellow         11
//   7   light grey   7 WHITE        15  white          15
//
// A terminal with 16 colours or more draws foregrounds 8-15 in its bright
// colours; one with 8 draws them in the dark colour with bold, which most
// terminals show bright. One without colours (vt100, vt220, xterm-mono) has
// bold and reverse video alone: it keeps bold for a bright foreground, draws
// the windows plain, and draws the colours that mark a selection in reverse,
// so that the menu's highlight, a list's bar and the field being edited stand
// out from the window around them (kSelectionColours in style.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/display.h"

namespace cz {

enum class ColourDepth { kNone, k8, k16 };

struct CellStyle {
  short fg = 7;  // curses colour numbers; unused with ColourDepth::kNone
  short bg = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

// The curses colour of PC colour 0-7 (the table above).
short curses_colour(int pc_colour);

// How a cell of attribute byte `attr` is drawn on a terminal of `depth`.
CellStyle cell_style(std::uint8_t attr, ColourDepth depth);

// The character a code page 437 byte is drawn as: its Unicode glyph, except
// 0x00, which the PC shows as a blank.
wchar_t cell_glyph(unsigned char byte);

// Where a terminal that cannot hide its cursor (vt100, xterm-mono) leaves it
// while the screen shows none: on a blank cell whose eight neighbours are
// blank too, so that it sits beside no frame and no text, the one nearest the
// bottom-right corner (each row from the right, the rows from the bottom up);
// the bottom-right corner itself when no cell is like that.
Cursor parked_cursor(const CellGrid& cells);

// The request shown while the terminal has fewer than 80 columns or 25 rows:
// "Please enlarge this terminal to at least 80 x 25 (now 70 x 20)", then the
// way out, kEnlargeWayOut, each broken into lines of at most `cols`
// characters (words longer than that are cut).
inline constexpr const char* kEnlargeWayOut = "Press Esc or Ctrl-C to quit the program";
std::vector<std::string> enlarge_request(int cols, int rows);

}  // namespace cz
