#include "runtime/terminal/style.h"

#include <gtest/gtest.h>

#include <string>

namespace cz {
namespace {

struct StyleCase {
  std::uint8_t attr;
  ColourDepth depth;
  CellStyle want;
};

std::string depth_name(ColourDepth d) {
  return d == ColourDepth::k16 ? "16" : d == ColourDepth::k8 ? "8" : "none";
}

// Curses colours: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white.
TEST(TerminalStyle, AttributesBecomeCursesColours) {
  const StyleCase cases[] = {
      // The attributes the program uses, on a 16-colour terminal.
      {0x07, ColourDepth::k16, {7, 0, false, false, false}},
      {0x1E, ColourDepth::k16, {11, 4, false, false, false}},  // yellow on blue
      {0x71, ColourDepth::k16, {4, 7, false, false, false}},   // blue on light grey
      {0x79, ColourDepth::k16, {12, 7, false, false, false}},  // light blue on light grey
      {0x1C, ColourDepth::k16, {9, 4, false, false, false}},   // light red on blue
      {0x70, ColourDepth::k16, {0, 7, false, false, false}},   // black on light grey
      {0x5E, ColourDepth::k16, {11, 5, false, false, false}},  // yellow on magenta
      {0xDE, ColourDepth::k16, {11, 5, false, true, false}},   // blinking yellow on magenta
      {0x63, ColourDepth::k16, {6, 3, false, false, false}},   // cyan on brown
      {0x08, ColourDepth::k16, {8, 0, false, false, false}},   // dark grey
      {0x0F, ColourDepth::k16, {15, 0, false, false, false}},  // white
      // Eight colours: a bright foreground is its dark colour in bold.
      {0x1E, ColourDepth::k8, {3, 4, true, false, false}},
      {0x71, ColourDepth::k8, {4, 7, false, false, false}},
      {0x79, ColourDepth::k8, {4, 7, true, false, false}},
      {0xDE, ColourDepth::k8, {3, 5, true, true, false}},
      {0x08, ColourDepth::k8, {0, 0, true, false, false}},
      // No colours: bold for bright; reverse video for what marks a
      // selection, and for nothing else, whatever its background.
      {0x07, ColourDepth::kNone, {7, 0, false, false, false}},
      {0x0F, ColourDepth::kNone, {7, 0, true, false, false}},
      {0x1E, ColourDepth::kNone, {7, 0, true, false, false}},  // a window
      {0x70,
       ColourDepth::kNone,
       {7, 0, false, false, true}},  // the menu's highlight, a field edited
      {0x71, ColourDepth::kNone, {7, 0, false, false, false}},  // a list's rows
      {0x17, ColourDepth::kNone, {7, 0, false, false, true}},   // and its bar
      {0x79, ColourDepth::kNone, {7, 0, true, false, false}},   // the heart zone's rows
      {0x1F, ColourDepth::kNone, {7, 0, true, false, true}},    // and its bar
      {0x69, ColourDepth::kNone, {7, 0, true, false, true}},    // its entries edited
      {0x4F, ColourDepth::kNone, {7, 0, true, false, false}},   // the stop box
      {0xDE, ColourDepth::kNone, {7, 0, true, true, false}},
      {0xF0, ColourDepth::kNone, {7, 0, false, true, true}},
  };
  for (const StyleCase& c : cases) {
    const CellStyle got = cell_style(c.attr, c.depth);
    EXPECT_EQ(got, c.want) << "attr 0x" << std::hex << int{c.attr} << " depth "
                           << depth_name(c.depth) << ": got fg " << std::dec << got.fg << " bg "
                           << got.bg << " bold " << got.bold << " blink " << got.blink
                           << " reverse " << got.reverse;
  }
}

TEST(TerminalStyle, EveryPcColourHasItsOwnCursesColour) {
  const short want[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int pc = 0; pc < 8; ++pc) EXPECT_EQ(curses_colour(pc), want[pc]) << "PC colour " << pc;
  for (int fg = 0; fg < 16; ++fg) {
    for (int other = fg + 1; other < 16; ++other) {
      EXPECT_NE(cell_style(static_cast<std::uint8_t>(fg), ColourDepth::k16).fg,
                cell_style(static_cast<std::uint8_t>(other), ColourDepth::k16).fg)
          << fg << " and " << other;
    }
  }
}

TEST(TerminalStyle, GlyphsShowTheNullByteBlank) {
  EXPECT_EQ(cell_glyph(0x00), L' ');
  EXPECT_EQ(cell_glyph(0x01), L'\u263A');
  EXPECT_EQ(cell_glyph(0x18), L'\u2191');
  EXPECT_EQ(cell_glyph(0x19), L'\u2193');
  EXPECT_EQ(cell_glyph(0xC9), L'\u2554');
  EXPECT_EQ(cell_glyph(0xDB), L'\u2588');
  EXPECT_EQ(cell_glyph('A'), L'A');
}

// A grid from rows of text, each placed at column 1 of its row, from row 1.
CellGrid grid_of(const std::vector<std::string>& rows) {
  CellGrid grid;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size() && c < kCols; ++c) {
      grid.at(static_cast<int>(r) + 1, static_cast<int>(c) + 1).ch =
          static_cast<unsigned char>(rows[r][c]);
    }
  }
  return grid;
}

TEST(TerminalStyle, AParkedCursorSitsBesideNoFrameAndNoText) {
  // The main menu: a window over columns 11-71 of every row.
  const std::vector<std::string> menu(kRows, std::string(10, ' ') + std::string(61, '\xBA'));
  // A form over the whole screen: side lines, a bottom line, and a label in
  // row 24 at columns 72-79.
  std::vector<std::string> form(kRows, "\xBA" + std::string(78, ' ') + "\xBA");
  form[23] = "\xBA" + std::string(70, ' ') + "PREVMILE" + "\xBA";
  form[24] = "\xC8" + std::string(78, '\xCD') + "\xBC";
  const std::vector<std::string> full(kRows, std::string(kCols, 'x'));
  const struct {
    const char* name;
    std::vector<std::string> rows;
    Cursor want;
  } cases[] = {
      {"a blank screen: the bottom-right corner", {}, {true, 25, 80}},
      {"the menu: the corner, right of its frame", menu, {true, 25, 80}},
      {"a form: above its bottom line, clear of its side line and its label", form, {true, 23, 70}},
      {"no blank spot anywhere: the corner", full, {true, 25, 80}},
  };
  for (const auto& c : cases) EXPECT_EQ(parked_cursor(grid_of(c.rows)), c.want) << c.name;
}

// Without blanks, so that text broken across lines compares with the whole.
std::string squeezed(const std::string& text) {
  std::string out;
  for (char ch : text) {
    if (ch != ' ') out += ch;
  }
  return out;
}

TEST(TerminalStyle, EnlargeRequestSaysTheWayOutAndFitsTheWidth) {
  EXPECT_EQ(
      enlarge_request(70, 20),
      (std::vector<std::string>{"Please enlarge this terminal to at least 80 x 25 (now 70 x 20)",
                                "Press Esc or Ctrl-C to quit the program"}));
  EXPECT_EQ(
      enlarge_request(40, 10),
      (std::vector<std::string>{"Please enlarge this terminal to at least", "80 x 25 (now 40 x 10)",
                                "Press Esc or Ctrl-C to quit the program"}));

  for (int cols : {1, 7, 20, 62}) {
    const std::string whole = "Please enlarge this terminal to at least 80 x 25 (now " +
                              std::to_string(cols) + " x 20)" + kEnlargeWayOut;
    std::string joined;
    for (const std::string& line : enlarge_request(cols, 20)) {
      EXPECT_LE(static_cast<int>(line.size()), cols) << "width " << cols << ": '" << line << "'";
      EXPECT_FALSE(line.empty()) << "width " << cols;
      joined += line;
    }
    EXPECT_EQ(squeezed(joined), squeezed(whole)) << "width " << cols;
  }
}

}  // namespace
}  // namespace cz
