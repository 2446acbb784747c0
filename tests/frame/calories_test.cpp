// SHOWCAL from the main menu, which places its window: the window cell for
// cell, the calorie table's numbers, the weight kept in the buffer from one
// visit to the next, and nothing written to CALORIE.DAT.
#include "calculators/calories.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/menu.h"
#include "runtime/keys/keys.h"
#include "tests/testkit/data/data_files.h"
#include "tests/testkit/screen_kit.h"
#include "tests/testkit/testkit.h"

namespace cz {
namespace {

using testkit::DataFiles;
using testkit::Ending;
using testkit::expect_screen;
using testkit::file_bytes;
using testkit::help_corner;
using testkit::on_screen;
using testkit::ScreenColour;
using testkit::ScreenHarness;
using testkit::type;

using Texts = std::vector<std::string>;

// Types the keys that choose Calorie Consumption in the main menu as it
// opens: five Down presses from "Personal Information".
void choose_calories(ScreenHarness& h) {
  for (int i = 0; i < 5; ++i) h.keys.type(key::Down);
  h.keys.type(key::Enter);
}

// Runs the main menu (its own window under the calculator's) until the keys
// run out.
Ending run_menu(ScreenHarness& h) {
  return h.run([] { MAIN(); });
}

// Where the window lands when it is opened from its menu entry on row 19.
constexpr int kTop = 3, kLeft = 16;

bool window_open(const ScreenHarness& h) {
  return h.text(kTop + 2, kLeft + 16, 19) == "Calorie Consumption";
}
std::string weight(const ScreenHarness& h) {
  return h.text(kTop + 4, kLeft + 29, 6);
}
// Thirteen values written in one line, each five characters wide, a blank
// between them.
Texts values(std::string_view line) {
  Texts out;
  for (std::size_t at = 0; at < line.size(); at += 6) out.emplace_back(line.substr(at, 5));
  return out;
}

// The thirteen values, 8 mph first.
Texts table(const ScreenHarness& h) {
  Texts out;
  for (int r = kTop + 6; r <= kTop + 18; ++r) out.push_back(h.text(r, kLeft + 13, 5));
  return out;
}

class CaloriesTest : public testkit::ScreenTest<&PERSON, &BIKE, &GEAR, &CALORIE> {};

TEST_F(CaloriesTest, TheWindowIsCentredUnderItsMenuEntryAndDrawnCellForCell) {
  const std::vector<ScreenColour> colours = {
      {3, 16, 0x1E},  {7, 30, 0x1E},  {7, 31, 0x1C},  {7, 43, 0x1C}, {7, 44, 0x1E},
      {7, 45, 0x70},  {7, 50, 0x70},  {7, 51, 0x1E},  {9, 20, 0x1E}, {9, 29, 0x1E},
      {21, 33, 0x1E}, {21, 36, 0x1E}, {22, 65, 0x1E},
  };
  CAL.WEIGHT = 150;
  choose_calories(h);
  run_menu(h);
  expect_screen(h,
                {
                    {3, "╔════════════════════════════════════════════════╗"},
                    {4, "║                                                ║"},
                    {5, "║               Calorie Consumption              ║"},
                    {6, "╠════════════════════════════════════════════════╣"},
                    {7, "║              Your Weight : 150.00              ║"},
                    {8, "║                                                ║"},
                    {9, "║   8 mph  =  4.43  Calories burned per minute   ║"},
                    {10, "║   10 mph =  5.33  Calories burned per minute   ║"},
                    {11, "║   12 mph =  6.39  Calories burned per minute   ║"},
                    {12, "║   14 mph =  7.68  Calories burned per minute   ║"},
                    {13, "║   15 mph =  8.42  Calories burned per minute   ║"},
                    {14, "║   16 mph =  9.23  Calories burned per minute   ║"},
                    {15, "║   17 mph = 10.13  Calories burned per minute   ║"},
                    {16, "║   18 mph = 11.10  Calories burned per minute   ║"},
                    {17, "║   19 mph = 12.17  Calories burned per minute   ║"},
                    {18, "║   20 mph = 13.37  Calories burned per minute   ║"},
                    {19, "║   21 mph = 14.63  Calories burned per minute   ║"},
                    {20, "║   23 mph = 17.60  Calories burned per minute   ║"},
                    {21, "║   25 mph = 21.17  Calories burned per minute   ║"},
                    {22, "╚════════════════════════════════════════════════╝"},
                },
                colours, {.col = kLeft, .blank_around = false});
  // The menu shows on either side and above.
  EXPECT_EQ(h.text(3, 11, 5), "║║   ");
  EXPECT_EQ(h.text(19, 66, 6), "    ║║");
  EXPECT_EQ(h.text(2, 29, 25), "Bicycle Logbook Main Menu");
  EXPECT_EQ(h.display.cursor.row, 7);  // waiting in the weight
  EXPECT_EQ(h.display.cursor.col, 45);
}

TEST_F(CaloriesTest, TheTableOfEachWeight) {
  const struct {
    double weight;
    const char* shows;  // the thirteen values, 8 mph first (values())
  } cases[] = {
      {0, " 0.00  0.00  0.00  0.00  0.00  0.00  0.00  0.00  0.00  0.00  0.00  0.00  0.00"},
      {100, " 2.95  3.55  4.26  5.12  5.61  6.15  6.75  7.40  8.11  8.91  9.75 11.73 14.11"},
      // 4.425, 5.325 (the double 5.324999999999999), 8.415 ... all round up
      {150, " 4.43  5.33  6.39  7.68  8.42  9.23 10.13 11.10 12.17 13.37 14.63 17.60 21.17"},
      {120, " 3.54  4.26  5.11  6.14  6.73  7.38  8.10  8.88  9.73 10.69 11.70 14.08 16.93"},
      {708.68, "20.91 25.16 30.19 36.28 39.76 43.58 47.84 52.44 57.47 63.14 69.10 83.13 99.99"},
      // 99.996... rounds to 100.00, three integer digits
      {708.69, "20.91 25.16 30.19 36.28 39.76 43.58 47.84 52.44 57.47 63.14 69.10 83.13 *****"},
      {999.99, "29.50 35.50 42.60 51.20 56.10 61.50 67.50 74.00 81.10 89.10 97.50 ***** *****"},
  };
  for (const auto& c : cases) {
    ScreenHarness visit;
    CAL.WEIGHT = c.weight;
    choose_calories(visit);
    run_menu(visit);
    EXPECT_EQ(table(visit), values(c.shows)) << c.weight;
  }
}

TEST_F(CaloriesTest, TheWeightStoredIsKeptFromOneVisitToTheNext) {
  const struct {
    const char* what;
    std::vector<testkit::Stroke> keys;
    int stored;       // CAL.WEIGHT afterwards, in hundredths
    bool still_open;  // the window waits on in the weight
  } cases[] = {
      {"enter", {key::CtrlHome, "150", key::Enter}, 15000, false},
      {"down", {key::CtrlHome, "150", key::Down}, 15000, false},
      {"ctrl-enter", {key::CtrlHome, "150", key::CtrlEnter}, 15000, false},
      {"ctrl-esc", {key::CtrlHome, "150", key::CtrlEsc}, 12000, false},
      {"esc puts the text back and goes on to the end",
       {key::CtrlHome, "150", key::Esc},
       12000,
       false},
      {"esc on the weight as it was", {key::Esc}, 12000, false},
      {"up brings the stored weight back", {key::CtrlHome, "150", key::Up}, 12000, true},
  };
  for (const auto& c : cases) {
    ScreenHarness visit;
    CAL.WEIGHT = 120;
    CAL.SPEED = 7;  // the record's other field, on no entry
    choose_calories(visit);
    type(visit, c.keys);
    run_menu(visit);
    EXPECT_EQ(CAL.WEIGHT.scaled(), c.stored) << c.what;
    EXPECT_EQ(CAL.SPEED.scaled(), 7) << c.what;
    EXPECT_EQ(window_open(visit), c.still_open) << c.what;
    if (c.still_open) {
      EXPECT_EQ(weight(visit), "120.00") << c.what;
    }
  }
}

TEST_F(CaloriesTest, TheFirstVisitShowsZeroAndTheNextTheWeightStored) {
  Texts before, after;
  std::string kept;
  choose_calories(h);
  h.keys.then([&] { before = table(h); });
  type(h, {key::CtrlHome, "150", key::Enter, key::Enter});
  h.keys.then([&] {
    kept = weight(h);
    after = table(h);
  });
  type(h, {key::Esc});
  run_menu(h);
  EXPECT_EQ(before, Texts(13, " 0.00"));
  EXPECT_EQ(kept, "150.00");
  EXPECT_EQ(after[0], " 4.43");
  EXPECT_EQ(after[12], "21.17");
  EXPECT_FALSE(window_open(h));
}

TEST_F(CaloriesTest, NothingIsWrittenAndNoEarlierErrorIsShown) {
  const std::string created = file_bytes(files.path("CALORIE.DAT"));
  ASSERT_FALSE(created.empty());
  // An error another screen's file operation left posted.
  get(PERSON, 0);
  ASSERT_NE(errorcode(), 0);
  bool stop_box = true;
  choose_calories(h);
  type(h, {key::CtrlHome, "150", key::Enter});
  h.keys.then([&] { stop_box = on_screen(h, "Press Esc to quit program"); });
  EXPECT_EQ(run_menu(h).kind, Ending::kKeysRanOut);
  EXPECT_FALSE(stop_box);
  EXPECT_FALSE(window_open(h));
  EXPECT_EQ(GL.REQUEST, 0);
  EXPECT_EQ(CAL.WEIGHT.scaled(), 15000);
  EXPECT_EQ(file_bytes(files.path("CALORIE.DAT")), created);
  set(CAL_BY_WEIGHT);
  next(CALORIE);
  EXPECT_NE(errorcode(), 0) << "the file holds no record";
}

TEST_F(CaloriesTest, F1IsNoKeyOfItsOwnHere) {
  choose_calories(h);
  type(h, {key::F1});
  run_menu(h);
  EXPECT_EQ(help_corner(h), (testkit::Corner{0, 0}));
  EXPECT_TRUE(window_open(h));
}

}  // namespace
}  // namespace cz
