// The field loop through scripted keys on small test screens.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/console.h"
#include "runtime/dates.h"
#include "runtime/keys/keys.h"
#include "runtime/screen/screen.h"
#include "tests/testkit/screen_kit.h"

namespace cz {
namespace {

using testkit::Ending;
using testkit::ScreenHarness;

Str<10> g_name;
Decimal<9, 2> g_mile;
Long g_date;
Str<10> g_code;

// Window 10 x 40 at row 5, column 10:
//   field 1  catcher
//   field 2  name   S10, left-justify       row 6, column 17
//   field 3  mile   N9.2, insert mode       row 7, column 17
//   field 4  date   D1, required            row 8, column 17
//   field 5  code   S10, upper case         row 9, column 17
//   field 6  catcher
//   field 7  pause with prompt "OK?"        row 11, column 11
const Item kFormItems[] = {
    paint(2, 2, 4, 6, 0x1C),
    text(2, 2, "Name:"),
    text(3, 2, "Mile:"),
    catcher(1, 1),
    entry(2, 8, Picture::S(10), var(g_name), kLeftJustify),
    entry(3, 8, Picture::N(9, 2), var(g_mile), kInsertMode),
    entry(4, 8, Picture::D1(), var(g_date), kRequired | kInsertMode),
    entry(5, 8, Picture::S(10), var(g_code), kUpperCase),
    catcher(6, 1),
    pause(7, 2, "OK?"),
};
const ScreenDesc kForm{10, 40, 5, 10, 0x1E, kFormItems};

struct Ended {
  int field, key;
  friend bool operator==(const Ended&, const Ended&) = default;
};
std::ostream& operator<<(std::ostream& o, const Ended& r) {
  return o << "{" << r.field << ", " << r.key << "}";
}

class FieldLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_name = "";
    g_mile = 0;
    g_date = 0;
    g_code = "";
  }

  // Opens the form and runs the field loop until the keys run out, recording
  // where each run ended and with which key. `between` runs after each run.
  std::vector<Ended> drive(const std::function<void()>& between = {},
                           std::initializer_list<int> alerted = {}) {
    std::vector<Ended> runs;
    h.run([&] {
      Screen s = open_screen(kForm);
      show_fields();
      for (;;) {
        alert();
        for (int k : alerted) alert(k);
        field_loop();
        runs.push_back({current_field(), last_key()});
        if (between) between();
      }
    });
    return runs;
  }

  ScreenHarness h;
};

TEST_F(FieldLoopTest, EnterCompletesEachFieldAndStoresIt) {
  h.keys.type_text("  Ann");
  h.keys.type({key::Enter, key::CtrlHome});
  h.keys.type_text("12.345");
  h.keys.type({key::Enter, key::CtrlHome});
  h.keys.type_text("122026");
  h.keys.type({key::Down});
  h.keys.type_text("abc");
  h.keys.type({key::Enter});
  auto runs = drive();
  const std::vector<Ended> want = {{1, 0},         {2, key::Enter}, {3, key::Enter},
                                   {4, key::Down}, {5, key::Enter}, {6, key::Enter}};
  EXPECT_EQ(std::vector<Ended>(runs.begin(), runs.begin() + 6), want);
  EXPECT_EQ(g_name, "Ann");  // left-justified
  EXPECT_EQ(g_mile.scaled(), 1235);
  EXPECT_EQ(g_date.value(), day_number(2026, 12, 20));
  EXPECT_EQ(g_code, "ABC");  // upper case as typed
  // The stored values show through their pictures; the pause waits with its prompt.
  EXPECT_EQ(h.text(6, 17, 10), "Ann       ");
  EXPECT_EQ(h.text(7, 17, 9), "    12.35");
  EXPECT_EQ(h.text(8, 17, 8), "12/20/26");
  EXPECT_EQ(h.text(11, 11, 3), "OK?");
}

TEST_F(FieldLoopTest, EditingKeysChangeTheTextOnScreen) {
  struct Case {
    const char* what;
    std::vector<int> keys;
    const char* shown;  // the name field while still being edited
    int beeps;
  };
  const Case cases[] = {
      {"typing", {'a', 'b', 'c'}, "abc       ", 0},
      {"insert mode shifts right", {'a', 'c', key::Left, 'b'}, "abc       ", 0},
      {"overwrite mode replaces", {'a', 'c', key::Left, key::Ins, 'b', key::Ins}, "ab        ", 0},
      {"backspace in insert mode closes up",
       {'a', 'b', 'c', key::Left, key::Backspace},
       "ac        ",
       0},
      {"backspace in overwrite mode leaves a blank",
       {'a', 'b', 'c', key::Ins, key::Left, key::Backspace, key::Ins},
       "a c       ",
       0},
      {"del deletes at the cursor", {'a', 'b', 'c', key::Home, key::Del}, "bc        ", 0},
      {"ctrl-end blanks to the end",
       {'a', 'b', 'c', key::Home, key::Right, key::CtrlEnd},
       "a         ",
       0},
      {"ctrl-home blanks the field", {'a', 'b', key::CtrlHome, 'z'}, "z         ", 0},
      {"tab goes to the next multiple of 8", {'a', key::Tab, 'b'}, "a       b ", 0},
      {"end goes after the last character",
       {'a', ' ', 'b', key::Home, key::End, 'c'},
       "a bc      ",
       0},
      {"ctrl-left and ctrl-right move by words",
       {'a', 'b', ' ', 'c', 'd', key::CtrlLeft, 'X', key::CtrlLeft, key::CtrlLeft, 'Y',
        key::CtrlRight, 'Z'},
       "Yab ZXcd  ",
       0},
      {"left at the first position beeps", {key::Left}, "          ", 1},
      {"backspace at the first position beeps", {key::Backspace}, "          ", 1},
      {"insert refuses to push a character out",
       {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', key::Home, 'x'},
       "1234567890",
       1},
      {"typing past the end beeps",
       {key::Ins, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 'x', key::Ins},
       "1234567890",
       1},
      {"keypad star inserts a blank, keypad minus types a minus",
       {'a', key::Home, key::KeypadStar, key::KeypadMinus},
       " -a       ",
       0},
  };
  for (const auto& c : cases) {
    ScreenHarness fresh;
    g_name = "";
    for (int k : c.keys) fresh.keys.type(k);
    fresh.run([&] {
      Screen s = open_screen(kForm);
      show_fields();
      for (;;) field_loop();
    });
    EXPECT_EQ(fresh.text(6, 17, 10), c.shown) << c.what;
    EXPECT_EQ(fresh.display.beeps, c.beeps) << c.what;
    EXPECT_EQ(fresh.attr(6, 17), 0x70) << c.what << ": the field is edited in black on light grey";
  }
}

TEST_F(FieldLoopTest, NumberFieldsTakeOnlyNumberCharacters) {
  ScreenHarness numbers;
  numbers.keys.type(
      {key::Enter, key::CtrlHome, 'a', '1', ',', '.', '5', 'x', '-', 'e', key::KeypadPlus});
  numbers.run([&] {
    Screen s = open_screen(kForm);
    show_fields();
    for (;;) field_loop();
  });
  EXPECT_EQ(numbers.text(7, 17, 9), "1.5-e    ");
  EXPECT_EQ(numbers.display.beeps, 4);  // a , x +
}

TEST_F(FieldLoopTest, UpGoesBackWithoutStoring) {
  h.keys.type({'x', key::Enter, key::CtrlHome, '7', key::Up});
  auto runs = drive();
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(runs[1], (Ended{2, key::Enter}));
  EXPECT_EQ(g_mile.scaled(), 0);
  // The run went on in the name field, where the keys ran out.
  EXPECT_EQ(h.display.cursor.row, 6);
  EXPECT_EQ(h.text(7, 17, 9), "     0.00");
}

TEST_F(FieldLoopTest, EscPutsBackAChangedFieldOrGoesBackFromAnUnchangedOne) {
  g_name = "Bob";
  // Changed: the text comes back, the run ends in the field with Esc, the
  // next run starts at the following field.
  h.keys.type({key::CtrlHome, 'Z', key::Esc});
  auto runs = drive();
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(runs[1], (Ended{2, key::Esc}));
  EXPECT_EQ(h.text(6, 17, 10), "Bob       ");
  EXPECT_EQ(h.display.cursor.row, 7);  // waiting in the mileage field

  // Unchanged, in the first entry: back to the zero-width field 1, which ends
  // the run there with Esc.
  ScreenHarness again;
  again.keys.type({key::Esc});
  std::vector<Ended> runs2;
  again.run([&] {
    Screen s = open_screen(kForm);
    for (;;) {
      field_loop();
      runs2.push_back({current_field(), last_key()});
    }
  });
  ASSERT_GE(runs2.size(), 2u);
  EXPECT_EQ(runs2[1], (Ended{1, key::Esc}));
}

TEST_F(FieldLoopTest, GoingBackSkipsFieldsNotWorkedIn) {
  // Select the code field straight away, then go back: the name field was
  // never worked in, so going back reaches field 1.
  h.keys.type({key::Up});
  std::vector<Ended> runs;
  h.run([&] {
    Screen s = open_screen(kForm);
    select(5);
    for (;;) {
      field_loop();
      runs.push_back({current_field(), last_key()});
    }
  });
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], (Ended{1, key::Up}));
}

TEST_F(FieldLoopTest, ARequiredBlankFieldShowsBlocksAndKeepsTheCursor) {
  h.keys.type({key::Enter, key::Enter, key::Enter});
  auto runs = drive();
  ASSERT_EQ(runs.size(), 3u);  // field 1, name, mile; the date refuses
  EXPECT_EQ(h.text(8, 17, 8), "████████");
  EXPECT_EQ(h.attr(8, 17), 0x70);
  EXPECT_EQ(h.display.beeps, 1);
  // The next key brings the text back and is typed.
  ScreenHarness again;
  again.keys.type({key::Enter, key::Enter, key::Enter, '5'});
  again.run([&] {
    Screen s = open_screen(kForm);
    show_fields();
    for (;;) field_loop();
  });
  EXPECT_EQ(again.text(8, 17, 8), "5  /  / ");
}

TEST_F(FieldLoopTest, AnUnreadableDateBeepsAndStays) {
  h.keys.type({key::Enter, key::Enter, key::CtrlHome, '1', '3', '4', '5', '9', '9', key::Enter});
  auto runs = drive();
  EXPECT_EQ(runs.size(), 3u);
  EXPECT_EQ(h.display.beeps, 1);
  EXPECT_EQ(g_date.value(), 0);
  EXPECT_EQ(h.display.cursor.row, 8);
}

TEST_F(FieldLoopTest, AlertedKeysEndTheRunLeavingTheTypedTextUnstored) {
  h.keys.type({'J', 'o', key::F1, key::CtrlEnter});
  std::vector<Ended> runs;
  std::string name_after_take;
  h.run([&] {
    Screen s = open_screen(kForm);
    for (;;) {
      alert();
      alert(key::F1);
      field_loop();
      runs.push_back({current_field(), last_key()});
      if (last_key() == key::F1) {
        EXPECT_EQ(g_name, "");  // not stored by the alerted key
        take_fields(current_field());
        name_after_take = g_name.str();
        select(current_field());
      }
    }
  });
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(runs[1], (Ended{2, key::F1}));
  EXPECT_EQ(name_after_take, "Jo        ");
}

// Ctrl-Enter as the forms handle it: a completion pass from the current field.
void complete_on_ctrl_enter() {
  if (last_key() == key::CtrlEnter) complete_from_here();
}

TEST_F(FieldLoopTest, ACompletionPassStoresEveryFieldWithLastKeyZero) {
  g_date = day_number(1992, 1, 5);
  h.keys.type({'A', 'l', key::CtrlEnter});
  auto runs = drive(complete_on_ctrl_enter, {key::CtrlEnter});
  // The pass ended at the last field, where the pause waits for a key again.
  const std::vector<Ended> want = {
      {1, 0}, {2, key::CtrlEnter}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}};
  EXPECT_EQ(runs, want);
  EXPECT_EQ(g_name, "Al");
}

TEST_F(FieldLoopTest, ACompletionPassStopsAtARequiredBlankField) {
  h.keys.type({key::CtrlEnter});
  auto runs = drive(complete_on_ctrl_enter, {key::CtrlEnter});
  const std::vector<Ended> want = {{1, 0}, {2, key::CtrlEnter}, {2, 0}, {3, 0}};
  EXPECT_EQ(runs, want);
  EXPECT_EQ(h.text(8, 17, 8), "████████");  // waiting in the date field
}

TEST_F(FieldLoopTest, APauseCompletesWithAnyKeyButEscAndUp) {
  g_date = day_number(1992, 1, 5);
  h.keys.type({'y', key::Up});
  std::vector<Ended> runs;
  h.run([&] {
    Screen s = open_screen(kForm);
    show_fields();
    select(7);
    for (;;) {
      field_loop();
      runs.push_back({current_field(), last_key()});
    }
  });
  // The pause is the last field, so the next run waits in it again; Up goes
  // back to the nearest earlier field worked in: none, so field 1, which
  // ends the run there.
  const std::vector<Ended> want = {{7, 'y'}, {1, key::Up}};
  EXPECT_EQ(runs, want);
}

TEST_F(FieldLoopTest, FieldToComeTellsWhereTheNextRunStarts) {
  h.keys.type({key::Enter, key::F1});
  std::vector<int> to_come;
  h.run([&] {
    Screen s = open_screen(kForm);
    to_come.push_back(field_to_come());  // 1 after the screen opened
    alert();
    alert(key::F1);
    for (;;) {
      field_loop();
      to_come.push_back(field_to_come());
      if (last_key() == key::F1) {
        select(6);
        to_come.push_back(field_to_come());
        select_all();
        to_come.push_back(field_to_come());
        field_loop();  // completes field 6 with no key
        to_come.push_back(field_to_come());
        return;
      }
    }
  });
  const std::vector<int> want = {1, 2, 3, 4, 6, 6, 7};
  EXPECT_EQ(to_come, want);
}

const Item kAdvanceItems[] = {
    catcher(1, 1),
    entry(2, 2, Picture::S(3), var(g_code), kAutoAdvance | kOverwriteMode),
    entry(3, 2, Picture::S(10), var(g_name)),
};
const ScreenDesc kAdvance{5, 20, 1, 1, 0x1E, kAdvanceItems};

TEST(EntryOptions, AutoAdvanceCompletesOnTheLastPositionInOverwriteMode) {
  ScreenHarness h;
  g_code = "xyz";
  h.keys.type({'a', 'b', 'c', 'd'});
  std::vector<Ended> runs;
  h.run([&] {
    Screen s = open_screen(kAdvance);
    show_fields();
    for (;;) {
      field_loop();
      runs.push_back({current_field(), last_key()});
    }
  });
  const std::vector<Ended> want = {{1, 0}, {2, 'c'}};
  EXPECT_EQ(runs, want);
  EXPECT_EQ(g_code, "abc");                   // typed over, the field started in overwrite mode
  EXPECT_EQ(h.text(3, 2, 10), "d         ");  // the mode carries on into the next field
  EXPECT_EQ(h.display.beeps, 0);
}

// ---- point fields --------------------------------------------------------

std::uint8_t g_bar = 1;
const char* const kNames[] = {"Ann", "Bob", "Cy", "", ""};
enum { kRow = 1 };
const Item kListItems[] = {
    paint(2, 1, 5, 20, 0x71),
    catcher(1, 1),
    catcher(1, 1),
    group(5, 1, 1, 0, 2, local(0)),
    point(2, 2, 1, 12).select_colour(kReverse),
    string(2, 3, 10).named(kRow),
};
const ScreenDesc kList{8, 20, 3, 30, 0x1E, kListItems};

struct ListRun {
  int field, key, bar;
  friend bool operator==(const ListRun&, const ListRun&) = default;
};
std::ostream& operator<<(std::ostream& o, const ListRun& r) {
  return o << "{" << r.field << ", " << r.key << ", " << r.bar << "}";
}

std::vector<ListRun> drive_list(ScreenHarness& h, int filled, std::vector<int> keys) {
  for (int k : keys) h.keys.type(k);
  std::vector<ListRun> runs;
  h.run([&] {
    g_bar = 1;
    Screen s = open_screen(kList, {var(g_bar)});
    for (int i = 1; i <= filled; ++i) {
      g_bar = static_cast<std::uint8_t>(i);
      set_string(kRow, kNames[i - 1]);
    }
    g_bar = 1;
    select(3);
    for (;;) {
      field_loop();
      runs.push_back({current_field(), last_key(), g_bar});
      if (runs.size() > 20) return;  // a list passed over never waits for a key
      if (current_field() != 3) select(3);
    }
  });
  return runs;
}

TEST(PointField, TheBarMovesOverFilledRowsAndCompletesAtTheEdges) {
  struct Case {
    const char* what;
    int filled;
    std::vector<int> keys;
    ListRun ended;
  };
  const Case cases[] = {
      {"down moves, enter completes", 3, {key::Down, key::Enter}, {3, key::Enter, 2}},
      {"up on the top row completes with up", 3, {key::Up}, {3, key::Up, 1}},
      {"down on the last filled row completes at the bottom row",
       3,
       {key::Down, key::Down, key::Down},
       {3, key::Down, 5}},
      {"tab acts as down", 3, {key::Tab, key::Tab, key::Tab}, {3, key::Down, 5}},
      {"end goes to the last filled row", 3, {key::End, key::Ins}, {3, key::Ins, 3}},
      {"home goes to the first row", 3, {key::End, key::Home, key::Del}, {3, key::Del, 1}},
      {"a character completes", 3, {key::Down, 'x'}, {3, 'x', 2}},
      {"page keys complete", 3, {key::PgDn}, {3, key::PgDn, 1}},
      {"esc goes to the escape target", 3, {key::Esc}, {2, key::Esc, 1}},
      {"left on the first row goes to the escape target", 3, {key::Left}, {2, key::Left, 1}},
      {"shift-tab on a lower row acts as up",
       3,
       {key::Down, key::ShiftTab, key::Enter},
       {3, key::Enter, 1}},
  };
  for (const auto& c : cases) {
    ScreenHarness h;
    auto runs = drive_list(h, c.filled, c.keys);
    ASSERT_FALSE(runs.empty()) << c.what;
    EXPECT_EQ(runs[0], c.ended) << c.what;
  }
}

TEST(PointField, AListWithNothingInItIsPassedOverWithoutAKey) {
  ScreenHarness h;
  auto runs = drive_list(h, 0, {});
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs[0], (ListRun{3, 0, 1}));
}

TEST(PointField, TheBarIsTheReverseOfTheListColour) {
  ScreenHarness h;
  drive_list(h, 3, {key::Down});
  // Waiting with the bar on row 2 of the list (screen row 5).
  EXPECT_EQ(h.attr(5, 31), 0x17);
  EXPECT_EQ(h.attr(4, 31), 0x71);
  EXPECT_EQ(h.text(5, 32, 10), "Bob       ");
  // Arrows beep at unknown keys only.
  EXPECT_EQ(h.display.beeps, 0);
}

TEST(PointField, UnknownKeysBeep) {
  ScreenHarness h;
  drive_list(h, 3, {key::F(5), key::Ctrl('A')});
  EXPECT_EQ(h.display.beeps, 2);
}

// ---- screens ---------------------------------------------------------------

TEST(Screens, ClosingAScreenRestoresWhatLayUnderIt) {
  ScreenHarness h;
  static const Item kItems[] = {text(1, 1, "top")};
  static const ScreenDesc kSmall{3, 10, 10, 10, 0x5E, kItems};
  CellGrid before;
  CellGrid during;
  h.run([&] {
    Screen whole = open_screen(kForm);
    before = screen_cells();
    {
      Screen small = open_screen(kSmall);
      during = screen_cells();
    }
    EXPECT_EQ(screen_cells(), before);
  });
  EXPECT_NE(during, before);
  EXPECT_EQ(during.at(10, 10).ch, 't');
  EXPECT_EQ(during.at(10, 10).attr, 0x5E);
}

TEST(Screens, LabelsInAPaintedAreaTakeItsColour) {
  ScreenHarness h;
  h.run([&] {
    Screen s = open_screen(kForm);
    EXPECT_EQ(screen_cells().at(6, 11).attr, 0x1C);  // "Name:" inside the painted area
    EXPECT_EQ(screen_cells().at(6, 11).ch, 'N');
    EXPECT_EQ(screen_cells().at(6, 17).attr, 0x1E);  // the entry, in the window colour
    EXPECT_EQ(screen_cells().at(5, 10).attr, 0x1E);
    EXPECT_EQ(screen_cells().at(4, 10).attr, 0x07);  // outside the window
  });
}

TEST(Screens, ScrollAndBlankKeepColours) {
  ScreenHarness h;
  h.run([&] {
    Screen s = open_screen(kList, {var(g_bar)});
    for (int i = 1; i <= 3; ++i) {
      g_bar = static_cast<std::uint8_t>(i);
      set_string(kRow, kNames[i - 1]);
    }
    scroll_area(4, 31, 5, 12, 1);  // up one row
    EXPECT_EQ(screen_cells().at(4, 32).ch, 'B');
    EXPECT_EQ(screen_cells().at(8, 32).ch, ' ');
    EXPECT_EQ(screen_cells().at(8, 32).attr, 0x71);
    scroll_area(4, 31, 5, 12, -1);  // and down again
    EXPECT_EQ(screen_cells().at(4, 32).ch, ' ');
    EXPECT_EQ(screen_cells().at(5, 32).ch, 'B');
    scroll_area(4, 31, 5, 12, 0);  // 0 counts as 1
    EXPECT_EQ(screen_cells().at(4, 32).ch, 'B');
    blank_area(4, 31, 1, 12);
    EXPECT_EQ(screen_cells().at(4, 32).ch, ' ');
    EXPECT_EQ(screen_cells().at(4, 32).attr, 0x71);
  });
}

TEST(Screens, CentreText) {
  EXPECT_EQ(centre_text("  Record will be Added ", 30), "     Record will be Added     ");
  EXPECT_EQ(centre_text("OPENING FILE: LOG.DAT", 80).find('O'), 30u);
  EXPECT_EQ(centre_text("OPENING FILE: PERSON.DAT", 80).find('O'), 28u);
  EXPECT_EQ(centre_text("abcdef", 4), "abcd");
}

}  // namespace
}  // namespace cz
