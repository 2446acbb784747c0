#include "runtime/terminal/style.h"

#include <array>
#include <sstream>

#include "runtime/cp437.h"
#include "runtime/display.h"

namespace cz {
namespace {

// PC colour 0-7 -> curses colour; the PC swaps blue with red and cyan with
// brown relative to the ANSI order curses uses.
constexpr std::array<short, 8> kCursesColour = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int kBright = 8;

// The colours that mark a selection: the menu's highlight and a field being
// edited (0x70), the bars of the lists, each the reverse of the colour its
// list is painted in (0x17 over 0x71, 0x1F over the heart zone's 0x79), and
// the heart zone's entries while edited (0x69, the reverse of its 0x1E).
// Without colours these are reverse video and every other colour is plain:
// by the background alone a list's bar and its rows would both be reverse,
// and the window too, told from its highlight by bold at most.
constexpr std::uint8_t kSelectionColours[] = {0x70, 0x17, 0x1F, 0x69};

bool is_selection(std::uint8_t attr) {
  for (std::uint8_t colour : kSelectionColours) {
    if ((attr & 0x7F) == colour) return true;
  }
  return false;
}

bool is_blank(const Cell& cell) {
  const wchar_t glyph = cell_glyph(cell.ch);
  return glyph == L' ' || glyph == L'\u00A0';
}

// The cell and its eight neighbours on the screen are blank.
bool blank_around(const CellGrid& cells, int row, int col) {
  for (int r = row - 1; r <= row + 1; ++r) {
    for (int c = col - 1; c <= col + 1; ++c) {
      if (on_screen(r, c) && !is_blank(cells.at(r, c))) return false;
    }
  }
  return true;
}

// `text` in lines of at most `cols` characters, broken between words; a word
// longer than a line is cut.
std::vector<std::string> wrapped(const std::string& text, int cols) {
  std::vector<std::string> lines;
  if (cols < 1) return lines;
  std::istringstream words(text);
  std::string word;
  std::string line;
  while (words >> word) {
    while (static_cast<int>(word.size()) > cols) {
      if (!line.empty()) {
        lines.push_back(line);
        line.clear();
      }
      lines.push_back(word.substr(0, cols));
      word.erase(0, cols);
    }
    if (word.empty()) continue;
    if (line.empty()) {
      line = word;
    } else if (static_cast<int>(line.size() + 1 + word.size()) <= cols) {
      line += ' ' + word;
    } else {
      lines.push_back(line);
      line = word;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

short curses_colour(int pc_colour) {
  return kCursesColour[pc_colour & 7];
}

CellStyle cell_style(std::uint8_t attr, ColourDepth depth) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  CellStyle s;
  s.blink = (attr & 0x80) != 0;
  switch (depth) {
    case ColourDepth::k16:
      s.fg = static_cast<short>(curses_colour(fg) + (fg & kBright));
      s.bg = curses_colour(bg);
      break;
    case ColourDepth::k8:
      s.fg = curses_colour(fg);
      s.bg = curses_colour(bg);
      s.bold = (fg & kBright) != 0;
      break;
    case ColourDepth::kNone:
      s.bold = (fg & kBright) != 0;
      s.reverse = is_selection(attr);
      break;
  }
  return s;
}

wchar_t cell_glyph(unsigned char byte) {
  return byte == 0 ? L' ' : static_cast<wchar_t>(cp437_to_unicode(byte));
}

Cursor parked_cursor(const CellGrid& cells) {
  for (int row = kRows; row >= 1; --row) {
    for (int col = kCols; col >= 1; --col) {
      if (blank_around(cells, row, col)) return {true, row, col};
    }
  }
  return {true, kRows, kCols};
}

std::vector<std::string> enlarge_request(int cols, int rows) {
  std::ostringstream text;
  text << "Please enlarge this terminal to at least " << kCols << " x " << kRows << " (now " << cols
       << " x " << rows << ")";
  std::vector<std::string> lines = wrapped(text.str(), cols);
  for (std::string& line : wrapped(kEnlargeWayOut, cols)) lines.push_back(std::move(line));
  return lines;
}

}  // namespace cz
