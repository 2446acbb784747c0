// The menu field on its own, over a layout less regular than the main menu's:
// three columns of unequal length and rows of one, two and three entries.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/keys/keys.h"
#include "runtime/screen/screen.h"
#include "tests/testkit/screen_kit.h"

namespace cz {
namespace {

using testkit::ScreenHarness;

//   column 2    column 12   column 22
//   1 Apple     2 Bread     3 Cider      row 2
//   4 Dates     5 Eggs                   row 3
//   6 Figs                               row 4
struct Entry {
  int row, col;
  const char* text;
};
constexpr Entry kEntries[] = {{2, 2, "Apple"}, {2, 12, "Bread"}, {2, 22, "Cider"},
                              {3, 2, "Dates"}, {3, 12, "Eggs"},  {4, 2, "Figs"}};

const Item kItems[] = {
    catcher(1, 1),
    menu(1, 1, 6, local(0)),
    menu_item(kEntries[0].row, kEntries[0].col, kEntries[0].text),
    menu_item(kEntries[1].row, kEntries[1].col, kEntries[1].text),
    menu_item(kEntries[2].row, kEntries[2].col, kEntries[2].text),
    menu_item(kEntries[3].row, kEntries[3].col, kEntries[3].text),
    menu_item(kEntries[4].row, kEntries[4].col, kEntries[4].text),
    menu_item(kEntries[5].row, kEntries[5].col, kEntries[5].text),
};
// At the top-left corner, so window and screen positions are the same.
const ScreenDesc kMenu{6, 40, 1, 1, 0x1E, kItems};

struct Result {
  std::vector<int> highlighted;  // entries shown in the selected colour
  int beeps = 0;
  int choice = 0;  // of the last run that ended in the menu
  Str<8> text;     // the menu's variable afterwards
};

Result run_menu(std::string_view start_text, const std::vector<int>& keys) {
  ScreenHarness h;
  for (int k : keys) h.keys.type(k);
  Result r;
  r.text = start_text;
  h.run([&] {
    Screen s = open_screen(kMenu, {var(r.text)});
    for (;;) {
      field_loop();
      if (current_field() == 2) r.choice = choice();
    }
  });
  for (int e = 1; e <= 6; ++e)
    if (h.attr(kEntries[e - 1].row, kEntries[e - 1].col) == 0x70) r.highlighted.push_back(e);
  r.beeps = h.display.beeps;
  return r;
}

TEST(MenuField, KeysMoveOverAnUnevenLayout) {
  struct Case {
    const char* what;
    const char* start;  // the menu's variable when the menu is entered
    std::vector<int> keys;
    int entry;
    int beeps;
  };
  const Case cases[] = {
      {"no entry has the variable's text: entry 1", "", {}, 1, 0},
      {"the entry whose text the variable holds", "Eggs", {}, 5, 0},
      {"down in a column of three", "", {key::Down, key::Down}, 6, 0},
      {"down from the bottom of a column of three wraps", "Figs", {key::Down}, 1, 0},
      {"down in a column of two wraps at its own end", "Eggs", {key::Down}, 2, 0},
      {"up from the top of a column of two", "Bread", {key::Up}, 5, 0},
      {"up and down in a column of one stay", "Cider", {key::Up, key::Down}, 3, 0},
      {"right through a row of three", "", {key::Right, key::Right}, 3, 0},
      {"right from the last column wraps", "Cider", {key::Right}, 1, 0},
      {"left from the first column wraps", "", {key::Left}, 3, 0},
      {"right and left in a row of two alternate", "Dates", {key::Right}, 5, 0},
      {"right again comes back", "Dates", {key::Right, key::Left}, 4, 0},
      {"right in a row of one beeps and stays", "Figs", {key::Right}, 6, 1},
      {"left in a row of one beeps and stays", "Figs", {key::Left}, 6, 1},
      {"tab after the last entry is entry 1", "Figs", {key::Tab}, 1, 0},
      {"shift-tab before entry 1 is the last", "", {key::ShiftTab}, 6, 0},
      {"end and home", "Bread", {key::End, key::Home}, 1, 0},
      {"a letter finds the next entry, going round", "Figs", {'c'}, 3, 0},
      {"a letter no entry begins with beeps", "Bread", {'z'}, 2, 1},
      {"an unknown key beeps", "", {key::F(3)}, 1, 1},
  };
  for (const auto& c : cases) {
    Result r = run_menu(c.start, c.keys);
    EXPECT_EQ(r.highlighted, std::vector<int>{c.entry}) << c.what;
    EXPECT_EQ(r.beeps, c.beeps) << c.what;
    EXPECT_EQ(r.choice, 0) << c.what;  // moving never chooses
  }
}

TEST(MenuField, EnterChoosesTheHighlightedEntry) {
  Result r = run_menu("", {key::Down, key::Right, key::Enter});
  EXPECT_EQ(r.choice, 5);
  EXPECT_EQ(r.text, "Eggs");
  EXPECT_EQ(r.highlighted, std::vector<int>{5});  // the next run waits on it again
}

}  // namespace
}  // namespace cz
