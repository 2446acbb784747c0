// The field loop through scripted keys on small test screens.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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

// How drive() runs a screen: open it (binding `local0`, when given, as
// local(0)), show its fields when `show`, select `start` when given, call
// `after_open`; then run the field loop until the keys run out or `max_runs`
// runs were made, alerting `alerted` before each run, recording where each
// run ended and with which key, and calling `after_run` after each.
struct Script {
  const ScreenDesc* screen = &kForm;
  VarRef local0{};
  bool show = true;
  int start = 0;
  std::vector<int> alerted{};
  std::function<void()> after_open{};
  std::function<void()> after_run{};
  std::size_t max_runs = 50;
};

std::vector<Ended> drive(ScreenHarness& h, const Script& script) {
  std::vector<Ended> runs;
  h.run([&] {
    Screen s = script.local0.bound() ? open_screen(*script.screen, {script.local0})
                                     : open_screen(*script.screen);
    if (script.show) show_fields();
    if (script.start) select(script.start);
    if (script.after_open) script.after_open();
    while (runs.size() < script.max_runs) {
      alert();
      for (int k : script.alerted) alert(k);
      field_loop();
      runs.push_back({current_field(), last_key()});
      if (script.after_run) script.after_run();
    }
  });
  return runs;
}

// Ctrl-Enter as the forms handle it: a completion pass from the current field.
void complete_on_ctrl_enter() {
  if (last_key() == key::CtrlEnter) complete_from_here();
}

class FieldLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_name = "";
    g_mile = 0;
    g_date = 0;
    g_code = "";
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
  auto runs = drive(h, {});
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
    drive(fresh, {});
    EXPECT_EQ(fresh.text(6, 17, 10), c.shown) << c.what;
    EXPECT_EQ(fresh.display.beeps, c.beeps) << c.what;
    EXPECT_EQ(fresh.attr(6, 17), 0x70) << c.what << ": the field is edited in black on light grey";
  }
}

TEST_F(FieldLoopTest, NumberFieldsTakeOnlyNumberCharacters) {
  ScreenHarness numbers;
  numbers.keys.type(
      {key::Enter, key::CtrlHome, 'a', '1', ',', '.', '5', 'x', '-', 'e', key::KeypadPlus});
  drive(numbers, {});
  EXPECT_EQ(numbers.text(7, 17, 9), "1.5-e    ");
  EXPECT_EQ(numbers.display.beeps, 4);  // a , x +
}

TEST_F(FieldLoopTest, ANumberOrDateFieldThatShowsItsValueIsTypedAfresh) {
  struct Case {
    const char* what;
    int field;  // 2 name, 3 mile, 4 date
    std::vector<int> keys;
    const char* shown;  // the field while still being edited
    int beeps = 0;
    double mile = 0;
    std::int32_t date = 0;
  };
  const std::int32_t jan5 = day_number(1992, 1, 5);
  const Case cases[] = {
      {"the first digit replaces 0.00", 3, {'1', '2', '0', '0'}, "1200     "},
      {"and any value shown", 3, {'7'}, "7        ", 0, 12.5},
      {"a character the field refuses changes nothing", 3, {'a', '5'}, "5        ", 1},
      {"keypad minus replaces too", 3, {key::KeypadMinus, '5'}, "-5       "},
      {"ctrl-home first, as before", 3, {key::CtrlHome, '4', '2'}, "42       "},
      {"the cursor moved first: the field is full",
       3,
       {key::Right, key::Left, '5'},
       "     0.00",
       1},
      {"after del the text is edited as it stands", 3, {key::Del, '1'}, "1    0.00"},
      {"overwrite mode types over the first position", 3, {key::Ins, '1', key::Ins}, "1    0.00"},
      {"the first digit replaces the date's slashes",
       4,
       {'1', '1', '/', '3', '/', '2', '6'},
       "11/3/26 "},
      {"and a date shown", 4, {'2'}, "2       ", 0, 0, jan5},
      {"a string field inserts before its text", 2, {'Z'}, "ZBob      "},
  };
  const int rows[] = {0, 0, 6, 7, 8};
  for (const auto& c : cases) {
    ScreenHarness fresh;
    g_name = "Bob";
    g_mile = c.mile;
    g_date = c.date;
    for (int k : c.keys) fresh.keys.type(k);
    drive(fresh, {.start = c.field});
    const int width = c.field == 3 ? 9 : c.field == 4 ? 8 : 10;
    EXPECT_EQ(fresh.text(rows[c.field], 17, width), c.shown) << c.what;
    EXPECT_EQ(fresh.display.beeps, c.beeps) << c.what;
  }
}

TEST_F(FieldLoopTest, ValuesTypedAfreshAreStored) {
  h.keys.type_text("1200");
  h.keys.type({key::Enter});
  h.keys.type_text("1/3/2026");
  h.keys.type({key::Enter});
  auto runs = drive(h, {.start = 3});
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(runs[1], (Ended{4, key::Enter}));
  EXPECT_EQ(g_mile.scaled(), 120000);
  EXPECT_EQ(g_date.value(), day_number(2026, 1, 3));
  EXPECT_EQ(h.text(7, 17, 9), " 1,200.00");
  EXPECT_EQ(h.text(8, 17, 8), " 1/03/26");
  EXPECT_EQ(h.display.beeps, 0);
}

TEST_F(FieldLoopTest, ADateThatIsNoRealDateBeepsAndStays) {
  for (const char* typed : {"02/30/26", "13/01/20", "11/3", "1/5/2", "1e/3/26"}) {
    ScreenHarness fresh;
    g_date = 0;
    fresh.keys.type_text(typed);
    fresh.keys.type({key::Enter});
    auto runs = drive(fresh, {.start = 4});
    EXPECT_TRUE(runs.empty()) << typed;  // still in the date when the keys ran out
    EXPECT_EQ(g_date.value(), 0) << typed;
    EXPECT_EQ(fresh.display.beeps, 1) << typed;
    EXPECT_EQ(fresh.display.cursor.row, 8) << typed;
  }
}

// Number fields of every kind the forms have: the picture or the variable
// the narrower of the two.
Decimal<3, 2> g_limit;    // N3.2, as a heart-zone limit: .00 to .99
Decimal<3, 0> g_minutes;  // N2, as the ride's minutes
Decimal<3, 2> g_narrow;   // N6.2: the picture shows more than the field holds
int g_signed = 0;         // N4: a local that holds negative numbers
const Item kFitItems[] = {
    catcher(1, 1),
    entry(2, 2, Picture::N(9, 2), var(g_mile), kInsertMode),
    entry(3, 2, Picture::N(3, 2), var(g_limit), kInsertMode),
    entry(4, 2, Picture::N(2), var(g_minutes), kInsertMode),
    entry(5, 2, Picture::N(6, 2), var(g_narrow), kInsertMode),
    entry(6, 2, Picture::N(4), var(g_signed), kInsertMode),
    catcher(7, 1),
};
const ScreenDesc kFit{8, 20, 1, 1, 0x1E, kFitItems};

TEST(NumberFields, AValueThatDoesNotFitBeepsAndStaysStoringNothing) {
  constexpr std::nullopt_t kRefused = std::nullopt;
  struct Case {
    int field;
    const char* typed;
    std::optional<std::int64_t> stored;  // the value times 10^d
  };
  const Case cases[] = {
      {2, "99999.99", 9999999}, {2, "100000", kRefused}, {2, "99999.995", kRefused},
      {2, "1e9", kRefused},     {2, "-5", kRefused},     {2, "-0.001", 0},
      {2, "12.345", 1235},      {3, ".99", 99},          {3, "85", kRefused},
      {3, "1", kRefused},       {4, "59", 59},           {4, "-1", kRefused},
      {5, "9.99", 999},         {5, "10", kRefused},     {6, "-5", -5},
  };
  for (const Case& c : cases) {
    ScreenHarness h;
    // Each holds 1 in its last place before the value is typed.
    g_mile = 0.01;
    g_limit = 0.01;
    g_minutes = 1;
    g_narrow = 0.01;
    g_signed = 1;
    h.keys.type_text(c.typed);
    h.keys.type({key::Enter});
    auto runs = drive(h, {.screen = &kFit, .start = c.field});
    const std::int64_t now[] = {
        0, 0, g_mile.scaled(), g_limit.scaled(), g_minutes.scaled(), g_narrow.scaled(), g_signed};
    const std::string what = std::string(c.typed) + " in field " + std::to_string(c.field);
    if (c.stored) {
      ASSERT_FALSE(runs.empty()) << what;
      EXPECT_EQ(runs[0], (Ended{c.field, key::Enter})) << what;
      EXPECT_EQ(now[c.field], *c.stored) << what;
      EXPECT_EQ(h.display.beeps, 0) << what;
    } else {
      EXPECT_TRUE(runs.empty()) << what << ": still in the field";
      EXPECT_EQ(h.display.cursor.row, c.field) << what;  // field n on row n
      EXPECT_EQ(now[c.field], 1) << what << ": nothing stored";
      EXPECT_EQ(h.display.beeps, 1) << what;
    }
  }
}

TEST_F(FieldLoopTest, ACompletionPassStopsAtANumberThatDoesNotFit) {
  h.keys.type({key::Enter, '-', '5', key::CtrlEnter});
  auto runs = drive(h, {.alerted = {key::CtrlEnter}, .after_run = complete_on_ctrl_enter});
  const std::vector<Ended> want = {{1, 0}, {2, key::Enter}, {3, key::CtrlEnter}};
  EXPECT_EQ(runs, want);  // the pass waits in the mileage
  EXPECT_EQ(g_mile.scaled(), 0);
  EXPECT_EQ(h.text(7, 17, 9), "-5       ");
  EXPECT_EQ(h.display.cursor.row, 7);
  EXPECT_EQ(h.display.beeps, 1);
}

TEST_F(FieldLoopTest, UpGoesBackWithoutStoring) {
  h.keys.type({'x', key::Enter, key::CtrlHome, '7', key::Up});
  auto runs = drive(h, {});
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
  auto runs = drive(h, {});
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(runs[1], (Ended{2, key::Esc}));
  EXPECT_EQ(h.text(6, 17, 10), "Bob       ");
  EXPECT_EQ(h.display.cursor.row, 7);  // waiting in the mileage field

  // Unchanged, in the first entry: back to the zero-width field 1, which ends
  // the run there with Esc.
  ScreenHarness again;
  again.keys.type({key::Esc});
  auto runs2 = drive(again, {.show = false});
  ASSERT_GE(runs2.size(), 2u);
  EXPECT_EQ(runs2[1], (Ended{1, key::Esc}));
}

TEST_F(FieldLoopTest, GoingBackSkipsFieldsNotWorkedIn) {
  // Select the code field straight away, then go back: the name field was
  // never worked in, so going back reaches field 1.
  h.keys.type({key::Up});
  auto runs = drive(h, {.show = false, .start = 5});
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], (Ended{1, key::Up}));
}

TEST_F(FieldLoopTest, ARequiredBlankFieldShowsBlocksAndKeepsTheCursor) {
  h.keys.type({key::Enter, key::Enter, key::Enter});
  auto runs = drive(h, {});
  ASSERT_EQ(runs.size(), 3u);  // field 1, name, mile; the date refuses
  EXPECT_EQ(h.text(8, 17, 8), "████████");
  EXPECT_EQ(h.attr(8, 17), 0x70);
  EXPECT_EQ(h.display.beeps, 1);
  // The next key ends the blocks and is typed, into the field typed afresh
  // (it is still as it showed).
  ScreenHarness again;
  again.keys.type({key::Enter, key::Enter, key::Enter, '5'});
  drive(again, {});
  EXPECT_EQ(again.text(8, 17, 8), "5       ");
}

TEST_F(FieldLoopTest, AnUnreadableDateBeepsAndStays) {
  h.keys.type({key::Enter, key::Enter, key::CtrlHome, '1', '3', '4', '5', '9', '9', key::Enter});
  auto runs = drive(h, {});
  EXPECT_EQ(runs.size(), 3u);
  EXPECT_EQ(h.display.beeps, 1);
  EXPECT_EQ(g_date.value(), 0);
  EXPECT_EQ(h.display.cursor.row, 8);
}

TEST_F(FieldLoopTest, PassingOverAFieldKeepsItsValueExactly) {
  // Neither value reads back from its own text: " 1/05/20" would be 2020,
  // and "*********" is no number.
  const std::int32_t date = day_number(1920, 1, 5);
  for (bool completion_pass : {false, true}) {
    ScreenHarness fresh;
    g_mile = 1234567.89;
    g_date = date;
    if (completion_pass) {
      fresh.keys.type({key::CtrlEnter});
    } else {
      fresh.keys.type({key::Enter, key::Enter, key::Enter});
    }
    auto runs = drive(fresh, {.alerted = {key::CtrlEnter}, .after_run = complete_on_ctrl_enter});
    EXPECT_GE(runs.size(), 4u) << completion_pass;
    EXPECT_EQ(fresh.text(7, 17, 9), "*********") << completion_pass;
    EXPECT_EQ(g_mile.scaled(), 123456789) << completion_pass;
    EXPECT_EQ(g_date.value(), date) << completion_pass;
    EXPECT_EQ(fresh.display.beeps, 0) << completion_pass;
  }
}

TEST_F(FieldLoopTest, AlertedKeysEndTheRunLeavingTheTypedTextUnstored) {
  h.keys.type({'J', 'o', key::F1, key::CtrlEnter});
  std::string name_after_take;
  auto runs = drive(h, {.show = false, .alerted = {key::F1}, .after_run = [&] {
                          if (last_key() != key::F1) return;
                          EXPECT_EQ(g_name, "");  // not stored by the alerted key
                          take_fields(current_field());
                          name_after_take = g_name.str();
                          select(current_field());
                        }});
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(runs[1], (Ended{2, key::F1}));
  EXPECT_EQ(name_after_take, "Jo        ");
}

TEST_F(FieldLoopTest, ACompletionPassStoresEveryFieldWithLastKeyZero) {
  g_date = day_number(1992, 1, 5);
  h.keys.type({'A', 'l', key::CtrlEnter});
  auto runs = drive(h, {.alerted = {key::CtrlEnter}, .after_run = complete_on_ctrl_enter});
  // The pass ended at the last field, where the pause waits for a key again.
  const std::vector<Ended> want = {
      {1, 0}, {2, key::CtrlEnter}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}};
  EXPECT_EQ(runs, want);
  EXPECT_EQ(g_name, "Al");
}

TEST_F(FieldLoopTest, ACompletionPassStopsAtARequiredBlankField) {
  h.keys.type({key::CtrlEnter});
  auto runs = drive(h, {.alerted = {key::CtrlEnter}, .after_run = complete_on_ctrl_enter});
  const std::vector<Ended> want = {{1, 0}, {2, key::CtrlEnter}, {2, 0}, {3, 0}};
  EXPECT_EQ(runs, want);
  EXPECT_EQ(h.text(8, 17, 8), "████████");  // waiting in the date field
}

TEST_F(FieldLoopTest, APauseCompletesWithAnyKeyButEscAndUp) {
  g_date = day_number(1992, 1, 5);
  h.keys.type({'y', key::Up});
  auto runs = drive(h, {.start = 7});
  // The pause is the last field, so the next run waits in it again; Up goes
  // back to the nearest earlier field worked in: none, so field 1, which
  // ends the run there.
  const std::vector<Ended> want = {{7, 'y'}, {1, key::Up}};
  EXPECT_EQ(runs, want);
}

TEST_F(FieldLoopTest, FieldToComeTellsWhereTheNextRunStarts) {
  h.keys.type({key::Enter, key::F1});
  std::vector<int> to_come;
  auto note = [&] { to_come.push_back(field_to_come()); };
  drive(h, {.show = false,
            .alerted = {key::F1},
            .after_open = note,  // 1 after the screen opened
            .after_run = [&] {
              note();
              if (last_key() != key::F1) return;
              select(6);
              note();
              select_all();
              note();  // the next runs complete fields 6 and 7 with no key
            }});
  // After the last field the next run starts at the last field again.
  const std::vector<int> want = {1, 2, 3, 4, 6, 6, 7, 7};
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
  auto runs = drive(h, {.screen = &kAdvance});
  const std::vector<Ended> want = {{1, 0}, {2, 'c'}};
  EXPECT_EQ(runs, want);
  EXPECT_EQ(g_code, "abc");                   // typed over, the field started in overwrite mode
  EXPECT_EQ(h.text(3, 2, 10), "d         ");  // the mode carries on into the next field
  EXPECT_EQ(h.display.beeps, 0);
}

const Item kReverseItems[] = {
    catcher(1, 1),
    entry(2, 2, Picture::S(3), var(g_code)).select_colour(kReverse),
    entry(3, 2, Picture::S(3), var(g_code)),
};
const ScreenDesc kReverseEntry{5, 20, 1, 1, 0x1E, kReverseItems};

TEST(EntryOptions, AnEntryMayBeEditedInTheReverseOfItsColour) {
  ScreenHarness h;
  drive(h, {.screen = &kReverseEntry});
  EXPECT_EQ(h.attr(2, 2), 0x69);  // yellow on blue reversed: brown on light blue, bright kept
  h.keys.type({key::Enter});
  drive(h, {.screen = &kReverseEntry});
  EXPECT_EQ(h.attr(2, 2), 0x1E);  // and in its own colour again once left
  EXPECT_EQ(h.display.cursor.row, 3);
}

// ---- point fields --------------------------------------------------------

std::uint8_t g_bar = 1;
const char* const kNames[] = {"Ann", "Bob", "Cy", "Di", "Ed"};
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

// Writes kNames into the rows of the list that `rows` marks with '+'.
void fill_list(std::string_view rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    g_bar = static_cast<std::uint8_t>(i + 1);
    set_string(kRow, rows[i] == '+' ? kNames[i] : "");
  }
}

struct ListRun {
  int field, key, bar;
  friend bool operator==(const ListRun&, const ListRun&) = default;
};
std::ostream& operator<<(std::ostream& o, const ListRun& r) {
  return o << "{" << r.field << ", " << r.key << ", " << r.bar << "}";
}

// Runs the list with the rows `filled` marks, the bar starting on row `bar`,
// going back to the list after every run that ended elsewhere; with `held`
// not below 0, the screen says that rows 1 .. held hold something.
std::vector<ListRun> drive_list(ScreenHarness& h, std::string_view filled, std::vector<int> keys,
                                int bar = 1, int held = -1) {
  for (int k : keys) h.keys.type(k);
  std::vector<std::uint8_t> bars;
  auto runs = drive(h, {.screen = &kList,
                        .local0 = var(g_bar),
                        .start = 3,
                        .after_open =
                            [&] {
                              fill_list(filled);
                              g_bar = static_cast<std::uint8_t>(bar);
                              if (held >= 0) set_list_rows(3, held);
                            },
                        .after_run =
                            [&] {
                              bars.push_back(g_bar);
                              if (current_field() != 3) select(3);
                            },
                        .max_runs = 20});  // a list passed over never waits for a key
  std::vector<ListRun> out;
  for (std::size_t i = 0; i < runs.size(); ++i)
    out.push_back({runs[i].field, runs[i].key, bars[i]});
  return out;
}

TEST(PointField, TheBarMovesOverFilledRowsAndCompletesAtTheEdges) {
  struct Case {
    const char* what;
    const char* filled;
    std::vector<int> keys;
    ListRun ended;
    int bar = 1;    // the index variable before the run
    int held = -1;  // set_list_rows(): rows 1 .. held hold something
  };
  const Case cases[] = {
      {"down moves, enter completes", "+++--", {key::Down, key::Enter}, {3, key::Enter, 2}},
      {"up on the top row completes with up", "+++--", {key::Up}, {3, key::Up, 1}},
      {"down on the last filled row completes at the bottom row",
       "+++--",
       {key::Down, key::Down, key::Down},
       {3, key::Down, 5}},
      {"tab acts as down", "+++--", {key::Tab, key::Tab, key::Tab}, {3, key::Down, 5}},
      {"end goes to the last filled row", "+++--", {key::End, key::Ins}, {3, key::Ins, 3}},
      {"home goes to the first row", "+++--", {key::End, key::Home, key::Del}, {3, key::Del, 1}},
      {"a character completes", "+++--", {key::Down, 'x'}, {3, 'x', 2}},
      {"page keys complete", "+++--", {key::PgDn}, {3, key::PgDn, 1}},
      {"esc goes to the escape target", "+++--", {key::Esc}, {2, key::Esc, 1}},
      {"left on the first row goes to the escape target", "+++--", {key::Left}, {2, key::Left, 1}},
      {"shift-tab on a lower row acts as up",
       "+++--",
       {key::Down, key::ShiftTab, key::Enter},
       {3, key::Enter, 1}},
      // Lists with blank rows between filled ones.
      {"a bar on a blank row goes to the first filled row",
       "+-++-",
       {key::Enter},
       {3, key::Enter, 1},
       2},
      {"down passes over a blank row", "+-++-", {key::Down, key::Enter}, {3, key::Enter, 3}},
      {"up passes over a blank row",
       "+-++-",
       {key::End, key::Up, key::Up, key::Enter},
       {3, key::Enter, 1}},
      {"down on the last filled row above blank rows completes at the bottom row",
       "+-++-",
       {key::End, key::Down},
       {3, key::Down, 5}},
      {"home with the first row blank goes to the first filled row",
       "-+-+-",
       {key::End, key::Home, key::Enter},
       {3, key::Enter, 2}},
      {"end goes to the last filled row past blank ones",
       "+--+-",
       {key::End, key::Enter},
       {3, key::Enter, 4}},
      // Lists whose screen says which rows hold something (the last column),
      // whatever they show.
      {"down to a held blank row", "+-+--", {key::Down, key::Enter}, {3, key::Enter, 2}, 1, 3},
      {"the bar stays on a held blank row", "-+---", {key::Del}, {3, key::Del, 1}, 1, 2},
      {"end to the last row held", "+----", {key::End, key::Enter}, {3, key::Enter, 2}, 1, 2},
      {"down on the last row held", "+----", {key::Down, key::Down}, {3, key::Down, 5}, 1, 2},
      {"a row not held passed over", "+++--", {key::Down}, {3, key::Down, 5}, 1, 1},
      {"a bar below the rows held", "+++--", {key::Enter}, {3, key::Enter, 1}, 3, 2},
      {"no row held: passed over", "+----", {}, {3, 0, 1}, 1, 0},
  };
  for (const auto& c : cases) {
    ScreenHarness h;
    auto runs = drive_list(h, c.filled, c.keys, c.bar, c.held);
    ASSERT_FALSE(runs.empty()) << c.what;
    EXPECT_EQ(runs[0], c.ended) << c.what;
  }
}

// A list between two entry fields.
const Item kAroundListItems[] = {
    catcher(1, 1),
    entry(1, 2, Picture::S(10), var(g_name)),  // row 3 on the screen
    group(5, 1, 1, 0, 2, local(0)),
    point(2, 2, 1, 12),
    string(2, 3, 10).named(kRow),
    entry(8, 2, Picture::S(10), var(g_code)),
};
const ScreenDesc kAroundList{8, 20, 3, 30, 0x1E, kAroundListItems};

TEST(PointField, GoingBackPassesOverAListThatWasPassedOver) {
  // The list is worked in, then emptied and passed over; Up in the field
  // after it goes back to the field before it, not into the empty list.
  ScreenHarness h;
  h.keys.type({key::Enter, key::Enter, key::Up});
  bool emptied = false;
  auto runs = drive(h, {.screen = &kAroundList,
                        .local0 = var(g_bar),
                        .after_open = [] { fill_list("+"); },
                        .after_run =
                            [&] {
                              if (current_field() != 3 || emptied) return;
                              emptied = true;
                              fill_list("-");
                              select(3);
                            }});
  const std::vector<Ended> want = {{1, 0}, {2, key::Enter}, {3, key::Enter}, {3, key::Enter}};
  EXPECT_EQ(runs, want);
  EXPECT_EQ(h.display.cursor.row, 3);  // waiting in the field before the list
}

TEST(PointField, AListWithNothingInItIsPassedOverWithoutAKey) {
  ScreenHarness h;
  auto runs = drive_list(h, "-----", {});
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs[0], (ListRun{3, 0, 1}));
}

TEST(PointField, TheBarIsTheReverseOfTheListColour) {
  ScreenHarness h;
  drive_list(h, "+++--", {key::Down});
  // Waiting with the bar on row 2 of the list (screen row 5).
  EXPECT_EQ(h.attr(5, 31), 0x17);
  EXPECT_EQ(h.attr(4, 31), 0x71);
  EXPECT_EQ(h.text(5, 32, 10), "Bob       ");
  // Arrows beep at unknown keys only.
  EXPECT_EQ(h.display.beeps, 0);
}

TEST(PointField, UnknownKeysBeep) {
  ScreenHarness h;
  drive_list(h, "+++--", {key::F(5), key::Ctrl('A')});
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
    fill_list("+++");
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
