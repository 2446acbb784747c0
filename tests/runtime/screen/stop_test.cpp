// The stop box: centred on the screen for every size of message, row
// (25 - h) / 2 + 1 and column (80 - w) / 2 + 1 for a box of h rows and w
// columns, drawn whole; Enter puts back what it covered.
#include <gtest/gtest.h>

#include <string>

#include "runtime/keys/keys.h"
#include "runtime/screen/screen.h"
#include "tests/testkit/screen_kit.h"

namespace cz {
namespace {

using testkit::expect_screen;
using testkit::ScreenHarness;

// Code page 437's double-line corners, which the box is drawn with.
constexpr unsigned char kTopLeft = 0xC9, kTopRight = 0xBB, kBottomLeft = 0xC8, kBottomRight = 0xBC;

TEST(StopBox, IsDrawnWholeInWhiteOnRed) {
  ScreenHarness h;
  h.run([] { stop("Error: DISK IS FULL Adding to LOG"); });
  // 5 rows: the message, a blank line, the prompt; 48 columns: the prompt's
  // 44 and a blank and a line on each side.
  expect_screen(h,
                {
                    {10, ""},
                    {11, "╔══════════════════════════════════════════════╗"},
                    {12, "║ Error: DISK IS FULL Adding to LOG            ║"},
                    {13, "║                                              ║"},
                    {14, "║ Press Esc to quit program, Enter to continue ║"},
                    {15, "╚══════════════════════════════════════════════╝"},
                    {16, ""},
                },
                {{11, 17, 0x4F},
                 {12, 18, 0x4F},
                 {13, 40, 0x4F},
                 {15, 64, 0x4F},
                 {12, 16, 0x07},
                 {12, 65, 0x07}},
                {.col = 17});
  EXPECT_FALSE(h.display.cursor.visible);
  EXPECT_EQ(h.display.beeps, 1);
}

TEST(StopBox, IsCentredForEveryHeightAndWidth) {
  const struct {
    const char* what;
    std::string message;
    int height, width;  // of the box
  } cases[] = {
      {"a short message: the prompt's width, odd height", "Out of paper", 5, 48},
      {"45 characters: an odd width", std::string(45, 'x'), 5, 49},
      {"46 characters: an even width", std::string(46, 'x'), 5, 50},
      {"the widest line, 76 characters", std::string(76, 'x'), 5, 80},
      {"two lines: an even height", std::string(40, 'a') + " " + std::string(40, 'b'), 6, 48},
      {"three lines",
       std::string(70, 'a') + " " + std::string(70, 'b') + " " + std::string(10, 'c'), 7, 74},
  };
  for (const auto& c : cases) {
    ScreenHarness h;
    h.run([&] { stop(c.message); });
    const int top = (25 - c.height) / 2 + 1, left = (80 - c.width) / 2 + 1;
    const int bottom = top + c.height - 1, right = left + c.width - 1;
    EXPECT_EQ(h.ch(top, left), kTopLeft) << c.what;
    EXPECT_EQ(h.ch(top, right), kTopRight) << c.what;
    EXPECT_EQ(h.ch(bottom, left), kBottomLeft) << c.what;
    EXPECT_EQ(h.ch(bottom, right), kBottomRight) << c.what;
    // White on red from corner to corner, and nothing of it above, below or
    // beside it.
    const auto red = [&](int r, int col) {
      return r >= 1 && r <= 25 && col >= 1 && col <= 80 && h.attr(r, col) == 0x4F;
    };
    EXPECT_TRUE(red(top, left) && red(bottom, right)) << c.what;
    EXPECT_FALSE(red(top - 1, left) || red(bottom + 1, right)) << c.what;
    EXPECT_FALSE(red(top, left - 1) || red(bottom, right + 1)) << c.what;
    EXPECT_EQ(h.text(bottom - 1, left + 2, 44), "Press Esc to quit program, Enter to continue")
        << c.what;
  }
}

TEST(StopBox, EnterPutsBackWhatItCovered) {
  ScreenHarness h;
  h.keys.type(key::Enter);
  CellGrid before;
  h.run([&] {
    for (int r = 1; r <= 25; ++r) show_text(r, 1, std::string(80, static_cast<char>('A' + r)));
    before = screen_cells();
    stop("Error: FILE IS LOCKED");
    EXPECT_EQ(screen_cells(), before);
  });
}

}  // namespace
}  // namespace cz
