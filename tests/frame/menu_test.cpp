// The main menu and the help screen, driven in-process by scripted keys.
#include "frame/menu.h"

#include <gtest/gtest.h>

#include "data/declarations.h"
#include "runtime/dates.h"
#include "runtime/keys/keys.h"
#include "runtime/program.h"
#include "runtime/screen/screen.h"
#include "tests/testkit/screen_kit.h"
#include "tests/testkit/testkit.h"

namespace cz {
namespace {

using testkit::Ending;
using testkit::expect_screen;
using testkit::ScreenColour;
using testkit::ScreenHarness;

// Where each entry is on the screen, in entry order.
struct Entry {
  int row, col;
  const char* text;
};
const Entry kEntries[] = {
    {9, 15, "Personal Information"}, {9, 47, "Log Book Printout"},
    {11, 15, "Bicycle Information"}, {11, 47, "Component Printout"},
    {13, 15, "Ride Information"},    {13, 47, "Name of Riders Printout"},
    {15, 15, "Gearing Calculator"},  {15, 47, "Registration Form"},
    {17, 15, "Target Heart Rate"},   {17, 47, "Print Empty Logbook "},
    {19, 15, "Calorie Consumption"}, {19, 47, "End Program"},
};

// The highlighted entries on the shown screen (1-based entry numbers).
std::vector<int> highlighted(const ScreenHarness& h) {
  std::vector<int> on;
  for (int e = 1; e <= 12; ++e)
    if (h.attr(kEntries[e - 1].row, kEntries[e - 1].col) == 0x70) on.push_back(e);
  return on;
}

class MenuTest : public ::testing::Test {
 protected:
  Ending run_menu(std::initializer_list<int> keys) {
    h.keys.type(keys);
    return h.run([] { MAIN(); });
  }
  ScreenHarness h;
};

TEST_F(MenuTest, TheMenuIsDrawnAsTheFrameTableSays) {
  // Colours: the painted areas light red on blue, the rest yellow on blue,
  // the columns outside the window as start-up left them.
  const std::vector<ScreenColour> colours = {
      {2, 29, 0x1C},  {2, 54, 0x1C},  {2, 28, 0x1E},  {2, 55, 0x1E},  {5, 35, 0x1C},  {5, 47, 0x1C},
      {5, 48, 0x1E},  {7, 15, 0x1C},  {7, 36, 0x1C},  {7, 37, 0x1E},  {7, 47, 0x1C},  {7, 56, 0x1C},
      {22, 12, 0x1C}, {22, 70, 0x1C}, {22, 11, 0x1E}, {24, 14, 0x1C}, {24, 13, 0x1E}, {1, 11, 0x1E},
      {9, 16, 0x70},  {11, 15, 0x1E}, {1, 10, 0x07},  {1, 72, 0x07},
  };
  run_menu({});
  expect_screen(
      h,
      {
          {1, "          ╔╦══════════════╦═══════════════════════════╦══════════════╦╗         "},
          {2, "          ║║              ║ Bicycle Logbook Main Menu ║              ║║         "},
          {4, "          ╠╬══════════════╩═══════════════════════════╩══════════════╬╣         "},
          {5, "          ║║                       Version 1.6                       ║║         "},
          {6, "          ╠╬═════════════════════════════════════════════════════════╬╣         "},
          {7, "          ║║  Enter or Update Info.           Printouts              ║║         "},
          {8, "          ╠╬════════════════════════════╦╦═══════════════════════════╬╣         "},
          {9, "          ║║  Personal Information      ║║    Log Book Printout      ║║         "},
          {10, "          ║║                            ║║                           ║║         "},
          {17, "          ║║  Target Heart Rate         ║║    Print Empty Logbook    ║║         "},
          {21, "          ╠╩════════════════════════════╩╩═══════════════════════════╩╣         "},
          {22, "          ║Use The Arrow Keys or First Letter To Select Then Hit ENTER║         "},
          {23, "          ╠═══════════════════════════════════════════════════════════╣         "},
          {25, "          ╚═══════════════════════════════════════════════════════════╝         "},
      },
      colours);
  // Today's date under the title, in the window colour.
  EXPECT_EQ(h.text(3, 38, 8), format_date(today()));
  EXPECT_EQ(h.attr(3, 38), 0x1E);
  // The notice line: 53 characters from column 15 naming the second bindings.
  std::string notice = h.text(24, 15, 53);
  EXPECT_NE(notice.find("Ctrl-J"), std::string::npos);
  EXPECT_NE(notice.find("Ctrl-C"), std::string::npos);
  // The highlight covers exactly the entry's text.
  EXPECT_EQ(h.attr(9, 34), 0x70);
  EXPECT_EQ(h.attr(9, 35), 0x1E);
  EXPECT_EQ(highlighted(h), std::vector<int>{1});
}

TEST_F(MenuTest, KeysMoveTheHighlight) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    int entry;
    int beeps;
  };
  const Case cases[] = {
      {"start", {}, 1, 0},
      {"down", {key::Down}, 3, 0},
      {"down from the bottom of the left column wraps", {key::End, key::Left, key::Down}, 1, 0},
      {"up from the top of the right column wraps", {key::Right, key::Up}, 12, 0},
      {"right then right again", {key::Down, key::Down, key::Right}, 6, 0},
      {"right twice comes back", {key::Down, key::Down, key::Right, key::Right}, 5, 0},
      {"left alternates as well", {key::Left}, 2, 0},
      {"tab and shift-tab in entry order", {key::Tab, key::Tab, key::ShiftTab}, 2, 0},
      {"shift-tab before entry 1 is entry 12", {key::ShiftTab}, 12, 0},
      {"tab after entry 12 is entry 1", {key::End, key::Tab}, 1, 0},
      {"home and end", {key::End}, 12, 0},
      {"P goes to the next P entry", {'P'}, 10, 0},
      {"P again comes back", {'P', 'p'}, 1, 0},
      {"C alternates between 4 and 11", {'c'}, 4, 0},
      {"C again", {'c', 'C'}, 11, 0},
      {"C a third time", {'c', 'C', 'c'}, 4, 0},
      {"R alternates between 5 and 8", {'r'}, 5, 0},
      {"R again", {'r', 'r'}, 8, 0},
      {"e highlights End Program without ending", {'e'}, 12, 0},
      {"X beeps and stays", {'X'}, 1, 1},
      {"an unknown key beeps", {key::Down, key::F(5)}, 3, 1},
  };
  for (const auto& c : cases) {
    ScreenHarness fresh;
    for (int k : c.keys) fresh.keys.type(k);
    Ending e = fresh.run([] { MAIN(); });
    EXPECT_EQ(e.kind, Ending::kKeysRanOut) << c.what;
    EXPECT_EQ(highlighted(fresh), std::vector<int>{c.entry}) << c.what;
    EXPECT_EQ(fresh.display.beeps, c.beeps) << c.what;
  }
}

// From each entry, each first letter goes to the next entry after it whose
// text begins with the letter, going round: from the entry just before a
// match to that match, from the one match of a letter back to it.
TEST_F(MenuTest, FirstLettersFromEveryEntry) {
  const char kLetters[] = {'P', 'L', 'B', 'C', 'R', 'N', 'G', 'T', 'E'};
  // For each entry the highlight starts on, where each letter goes.
  const int kGoesTo[12][9] = {
      //  P  L  B   C  R  N  G  T   E
      {10, 2, 3, 4, 5, 6, 7, 9, 12},   // 1 Personal Information
      {10, 2, 3, 4, 5, 6, 7, 9, 12},   // 2 Log Book Printout
      {10, 2, 3, 4, 5, 6, 7, 9, 12},   // 3 Bicycle Information
      {10, 2, 3, 11, 5, 6, 7, 9, 12},  // 4 Component Printout
      {10, 2, 3, 11, 8, 6, 7, 9, 12},  // 5 Ride Information
      {10, 2, 3, 11, 8, 6, 7, 9, 12},  // 6 Name of Riders Printout
      {10, 2, 3, 11, 8, 6, 7, 9, 12},  // 7 Gearing Calculator
      {10, 2, 3, 11, 5, 6, 7, 9, 12},  // 8 Registration Form
      {10, 2, 3, 11, 5, 6, 7, 9, 12},  // 9 Target Heart Rate
      {1, 2, 3, 11, 5, 6, 7, 9, 12},   // 10 Print Empty Logbook
      {1, 2, 3, 4, 5, 6, 7, 9, 12},    // 11 Calorie Consumption
      {1, 2, 3, 4, 5, 6, 7, 9, 12},    // 12 End Program
  };
  for (int from = 1; from <= 12; ++from) {
    for (int l = 0; l < 9; ++l) {
      ScreenHarness fresh;
      for (int i = 1; i < from; ++i) fresh.keys.type(key::Tab);
      fresh.keys.type(kLetters[l]);
      fresh.run([] { MAIN(); });
      EXPECT_EQ(highlighted(fresh), std::vector<int>{kGoesTo[from - 1][l]})
          << kLetters[l] << " from entry " << from;
      EXPECT_EQ(fresh.display.beeps, 0) << kLetters[l] << " from entry " << from;
    }
  }
}

TEST_F(MenuTest, EndProgramEscAndCtrlEscReturn) {
  for (std::vector<int> keys : {std::vector<int>{'e', key::Enter},
                                {key::Esc},
                                {key::Down, key::CtrlEsc},
                                {key::End, key::CtrlEnter}}) {
    ScreenHarness fresh;
    for (int k : keys) fresh.keys.type(k);
    Ending e = fresh.run([] { MAIN(); });
    EXPECT_EQ(e.kind, Ending::kReturned) << keys.front();
    EXPECT_TRUE(fresh.keys.empty());
  }
}

TEST_F(MenuTest, AChosenEntryStaysHighlightedWhenItsProcedureReturns) {
  // Bicycle Information, chosen with Enter and with Ctrl-Enter; its empty
  // file opens the bicycle form at once, and Esc there leaves it.
  testkit::TempDir dir;
  testkit::ScopedCwd cwd(dir.path());
  create(BIKE);
  for (int choose : {key::Enter, key::CtrlEnter}) {
    ScreenHarness fresh;
    fresh.keys.type({key::Down, choose});
    fresh.keys.then([&] { EXPECT_EQ(fresh.text(2, 45, 26), "UPDATE BICYCLE INFORMATION"); });
    fresh.keys.type({key::Esc});
    Ending e = fresh.run([] { MAIN(); });
    EXPECT_EQ(e.kind, Ending::kKeysRanOut);
    EXPECT_EQ(highlighted(fresh), std::vector<int>{3}) << choose;
  }
  close(BIKE);
}

TEST_F(MenuTest, HelpOpensOverTheMenuAndEscRestoresItCellForCell) {
  h.keys.type({key::Down});
  h.run([] { MAIN(); });
  const CellGrid menu = h.display.shown;

  ScreenHarness help;
  GL.REQUEST = 2;
  help.keys.type({key::Down, key::F1});
  help.run([] { MAIN(); });
  // The help window, 22 x 49, placed from the highlighted entry on row 11:
  // centred, rows 2 to 23, columns 16 to 64; yellow on magenta, its title
  // blinking.
  expect_screen(help,
                {
                    {2, "╔════════════════╦═════════════╦════════════════╗"},
                    {3, "╠════════════════╣ HELP SCREEN ╠════════════════╣"},
                    {4, "╠════════════════╩═════════════╩════════════════╣"},
                    {5, "║   Use the ↑↓ arrow keys to select             ║"},
                    {6, "║   the desired record.                         ║"},
                    {7, "╟───────────────────────────────────────────────╢"},
                    {8, "║   Press the INSERT key to ADD a record.       ║"},
                    {9, "║   Press the DELETE key to DELETE a record.    ║"},
                    {10, "╟───────────────────────────────────────────────╢"},
                    {11, "║   Use the cursor keys to move to the desired  ║"},
                    {12, "║   field to edit. Once in that field press     ║"},
                    {13, "║   DELETE or BACKSPACE to edit. Press ENTER    ║"},
                    {14, "║   to accept the default value or enter your   ║"},
                    {15, "║   own values.                                 ║"},
                    {16, "╟───────────────────────────────────────────────╢"},
                    {17, "║        Press ESC to go back one screen.       ║"},
                    {18, "╟──────╥─────────────────────────────────╥──────╢"},
                    {19, "╟──────╢ Cadenzo Log Book Version 1.6 by ╟──────╢"},
                    {20, "╟──────╢         the Cadenzo team        ╟──────╢"},
                    {21, "╟──────╢                                 ╟──────╢", 22},
                    {23, "╚══════╩═════════════════════════════════╩══════╝"},
                },
                {{2, 16, 0x5E},
                 {3, 34, 0x5E},
                 {3, 35, 0xDE},
                 {3, 46, 0xDE},
                 {3, 47, 0x5E},
                 {5, 20, 0x5E},
                 {15, 51, 0x5E},
                 {23, 64, 0x5E}},
                {.col = 16, .blank_around = false});
  EXPECT_EQ(help.text(1, 16, 49), h.text(1, 16, 49));    // the menu above it
  EXPECT_EQ(help.text(24, 16, 49), h.text(24, 16, 49));  // and below it

  ScreenHarness back;
  back.keys.type({key::Down, key::F1, key::Esc});
  back.run([] { MAIN(); });
  EXPECT_EQ(back.display.shown, menu);
  EXPECT_EQ(GL.REQUEST, 2);  // saved and restored around the help

  ScreenHarness enter;
  enter.keys.type({key::Down, key::F1, key::F1, key::Enter});
  enter.run([] { MAIN(); });
  EXPECT_EQ(enter.display.shown, menu);
  EXPECT_EQ(enter.display.beeps, 1);  // F1 inside the help beeps
  EXPECT_EQ(GL.REQUEST, 2);
  GL.REQUEST = 0;
}

}  // namespace
}  // namespace cz
