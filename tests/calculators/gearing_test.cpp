// SHOWGEAR and UPDGEAR: their screens cell for cell, the gear-inch chart's
// numbers, and set-ups kept through them with the chart following each field.
#include "calculators/gearing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/keys/keys.h"
#include "runtime/screen/screen.h"
#include "tests/testkit/data/data_files.h"
#include "tests/testkit/data/form_fields.h"
#include "tests/testkit/screen_kit.h"

namespace cz {
namespace {

using testkit::add_set_up;
using testkit::as_typed;
using testkit::DataFiles;
using testkit::Ending;
using testkit::expect_screen;
using testkit::ScreenColour;
using testkit::ScreenHarness;
using testkit::set_up_names;
using testkit::type;

struct Gears {
  const char* name;
  double wheel;
  std::vector<int> chainwheels;  // CH1 ... as far as given, the rest 0
  std::vector<int> freewheels;   // FW1 ...
};

// The tooth counts of a set-up: chainwheel 1-5, freewheel 1-10.
Decimal<3, 0>& chainwheel(GearRecord& g, int i) {
  Decimal<3, 0>* ch[] = {&g.CH1, &g.CH2, &g.CH3, &g.CH4, &g.CH5};
  return *ch[i - 1];
}
Decimal<3, 0>& freewheel(GearRecord& g, int j) {
  Decimal<3, 0>* fw[] = {&g.FW1, &g.FW2, &g.FW3, &g.FW4, &g.FW5,
                         &g.FW6, &g.FW7, &g.FW8, &g.FW9, &g.FW10};
  return *fw[j - 1];
}

GearRecord set_up(const Gears& s) {
  GearRecord g;
  g.NAME = s.name;
  g.WHEEL = s.wheel;
  for (std::size_t i = 0; i < s.chainwheels.size(); ++i)
    chainwheel(g, static_cast<int>(i) + 1) = s.chainwheels[i];
  for (std::size_t j = 0; j < s.freewheels.size(); ++j)
    freewheel(g, static_cast<int>(j) + 1) = s.freewheels[j];
  return g;
}

// The chart cell of chainwheel i and freewheel j on the screen, and the
// header of chainwheel i.
std::string gear_cell(const ScreenHarness& h, int i, int j) {
  return h.text(10 + j, 48 + 5 * (i - 1), 3);
}
std::string header_cell(const ScreenHarness& h, int i) {
  return h.text(9, 48 + 5 * (i - 1), 2);
}

// The form over the set-up in the buffer, as the browse calls it for an add.
Ending show_chart(ScreenHarness& h) {
  GL.REQUEST = 1;
  return h.run([] { UPDGEAR(); });
}

class GearingTest : public testkit::ScreenTest<&PERSON, &BIKE, &GEAR, &CALORIE> {};

const Gears kRoad{"Road", 27.00, {52, 39}, {12, 13, 14, 15, 17, 19, 21, 23}};

TEST_F(GearingTest, TheListIsDrawnCellForCell) {
  const std::vector<ScreenColour> colours = {
      {3, 21, 0x1E},  {7, 22, 0x1E}, {8, 21, 0x1E}, {8, 22, 0x71}, {20, 61, 0x71},
      {21, 22, 0x1E}, {8, 32, 0x71}, {8, 33, 0x17}, {8, 49, 0x17}, {8, 50, 0x71},
      {9, 33, 0x71},  {8, 62, 0x1E}, {5, 31, 0x1E},
  };
  add_set_up(set_up({"Track", 27, {}, {}}));
  add_set_up(set_up(kRoad));
  h.run([] { SHOWGEAR(); });
  expect_screen(h,
                {
                    {2, ""},
                    {3, "╔════════════════════════════════════════╗"},
                    {4, "║        Bicycle Gear Calculator         ║"},
                    {5, "║ Use the ↑↓ arrow keys to select record ║"},
                    {6, "║ INS to Add and DEL to Delete a record  ║"},
                    {7, "╠════════════════════════════════════════╣"},
                    {8, "║            Road                        ║"},
                    {9, "║            Track                       ║"},
                    {10, "║                                        ║", 20},
                    {21, "╠════════════════════════════════════════╣"},
                    {22, "║       Press the F1 key for help        ║"},
                    {23, "╚════════════════════════════════════════╝"},
                    {24, ""},
                },
                colours, {.col = 21});
  EXPECT_EQ(h.ch(5, 31), 0x18);  // the arrows are the code page's own
  EXPECT_EQ(h.ch(5, 32), 0x19);
}

TEST_F(GearingTest, TheFormIsDrawnCellForCell) {
  // The colours: first the labels' painted areas and the window colour just
  // past them, then the name being edited, the entries not being edited and
  // the chart.
  const std::vector<ScreenColour> colours = {
      {6, 9, 0x1C},   {6, 22, 0x1C},  {7, 25, 0x1C}, {7, 26, 0x1E},  {8, 9, 0x1C},
      {22, 22, 0x1C}, {5, 9, 0x1E},   {6, 23, 0x70}, {6, 37, 0x70},  {6, 38, 0x1E},
      {7, 27, 0x1E},  {22, 23, 0x1E}, {9, 48, 0x1E}, {11, 48, 0x1E}, {8, 46, 0x1E},
  };
  add_set_up(set_up(kRoad));
  h.keys.type(key::Enter);  // the browse calls the form with this set-up
  h.run([] { SHOWGEAR(); });
  expect_screen(
      h,
      {
          {1, "╔══════════════════════════════════════════════════════════════════════════╗"},
          {2, "║               Ctrl-J is Ctrl-Enter and Ctrl-C is Ctrl-Esc.               ║"},
          {3, "╠══════════════════════════════════════════════════════════════════════════╣"},
          {4, "║                          Record will be Changed                          ║"},
          {5, "║                                                                          ║"},
          {6, "║     BICYCLE NAME :Road                                                   ║"},
          {7, "║     WHEEL SIZE INCHES 27.00                  Your Gearing Chart          ║"},
          {8, "║     CHAINWHEEL 1 :52                     ╔════╦════╦════╦════╦═════╗     ║"},
          {9, "║     CHAINWHEEL 2 :39                     ║ 52 ║ 39 ║  0 ║  0 ║  0  ║     ║"},
          {10, "║     CHAINWHEEL 3 : 0                     ╠════╬════╬════╬════╬═════╣     ║"},
          {11, "║     CHAINWHEEL 4 : 0                     ║ 117║  88║   0║   0║   0 ║     ║"},
          {12, "║     CHAINWHEEL 5 : 0                     ║ 108║  81║   0║   0║   0 ║     ║"},
          {13, "║     FREEWHEEL 1  :12                     ║ 100║  75║   0║   0║   0 ║     ║"},
          {14, "║     FREEWHEEL 2  :13                     ║  94║  70║   0║   0║   0 ║     ║"},
          {15, "║     FREEWHEEL 3  :14                     ║  83║  62║   0║   0║   0 ║     ║"},
          {16, "║     FREEWHEEL 4  :15                     ║  74║  55║   0║   0║   0 ║     ║"},
          {17, "║     FREEWHEEL 5  :17                     ║  67║  50║   0║   0║   0 ║     ║"},
          {18, "║     FREEWHEEL 6  :19                     ║  61║  46║   0║   0║   0 ║     ║"},
          {19, "║     FREEWHEEL 7  :21                     ║   0║   0║   0║   0║   0 ║     ║"},
          {20, "║     FREEWHEEL 8  :23                     ║   0║   0║   0║   0║   0 ║     ║"},
          {21, "║     FREEWHEEL 9  : 0                     ╚════╩════╩════╩════╩═════╝     ║"},
          {22, "║     FREEWHEEL 10 : 0                                                     ║"},
          {23, "╠══════════════════════════════════════════════════════════════════════════╣"},
          {24, "║                         Press the F1 key for help                        ║"},
          {25, "╚══════════════════════════════════════════════════════════════════════════╝"},
      },
      colours, {.col = 3});
  EXPECT_EQ(h.display.cursor.row, 6);  // waiting in the name
}

TEST_F(GearingTest, TheGearOfEachCell) {
  struct Cell {
    const char* what;
    int chainwheel, freewheel;  // their positions, 1-5 and 1-10
    int teeth, sprocket;
    double wheel;
    const char* shows;
  };
  // The gear rounded half up from its text of 14 digits.
  const std::vector<Cell> rounded = {
      {"52 x 13 on 27.00", 1, 1, 52, 13, 27.00, "108"},
      {"42 x 17: 66.705... rounds up", 2, 3, 42, 17, 27.00, " 67"},
      {"39 x 21: 50.142... after one blank", 5, 10, 39, 21, 27.00, " 50"},
      {"39 x 18: the double 58.49999999999999 is 58.5 in 14 digits", 3, 7, 39, 18, 27.00, " 59"},
      {"45 x 12 on 26.00: exactly 97.5", 4, 2, 45, 12, 26.00, " 98"},
      {"50 x 12: exactly 112.5", 1, 4, 50, 12, 27.00, "113"},
  };
  // Up to three integer digits fit the cell.
  const std::vector<Cell> widest = {
      {"99 x 1 on 99.99: four integer digits", 1, 1, 99, 1, 99.99, "***"},
      {"99 x 1 on 10.09: 998.91", 1, 1, 99, 1, 10.09, "999"},
      {"99 x 1 on 10.10: 999.9 rounds to four digits", 1, 1, 99, 1, 10.10, "***"},
  };
  // No teeth or no wheel: no gear.
  const std::vector<Cell> none = {
      {"a freewheel of 0 teeth", 1, 1, 52, 0, 27.00, "  0"},
      {"a chainwheel of 0 teeth", 1, 1, 0, 13, 27.00, "  0"},
      {"a wheel of 0", 1, 1, 52, 13, 0, "  0"},
  };
  for (const std::vector<Cell>* cells : {&rounded, &widest, &none}) {
    for (const Cell& c : *cells) {
      ScreenHarness chart;
      clear(GEAR);
      chainwheel(GEA, c.chainwheel) = c.teeth;
      freewheel(GEA, c.freewheel) = c.sprocket;
      GEA.WHEEL = c.wheel;
      show_chart(chart);
      EXPECT_EQ(gear_cell(chart, c.chainwheel, c.freewheel), c.shows) << c.what;
      EXPECT_EQ(header_cell(chart, c.chainwheel), c.teeth ? std::to_string(c.teeth) : " 0")
          << c.what;
    }
  }
}

TEST_F(GearingTest, EveryEntryStoresItsOwnField) {
  const testkit::FormFields fields = {
      {"NAME", "Alpine compact", "Alpine compact", 6, 23, "Alpine compact "},
      {"WHEEL", "26.5", "26.50", 7, 27, "26.50"},
      as_typed("CH1", "53", 8, 23),
      as_typed("CH2", "52", 9, 23),
      as_typed("CH3", "42", 10, 23),
      as_typed("CH4", "39", 11, 23),
      as_typed("CH5", "34", 12, 23),
      as_typed("FW1", "11", 13, 23),
      as_typed("FW2", "12", 14, 23),
      as_typed("FW3", "13", 15, 23),
      as_typed("FW4", "14", 16, 23),
      as_typed("FW5", "15", 17, 23),
      as_typed("FW6", "16", 18, 23),
      as_typed("FW7", "17", 19, 23),
      as_typed("FW8", "19", 20, 23),
      as_typed("FW9", "21", 21, 23),
      as_typed("FW10", "23", 22, 23),
      {"TEMP", nullptr, "0"},  // on no entry: an add writes it as cleared
  };
  testkit::expect_every_field_kept(GEAR, "gears", UPDGEAR, fields);
}

TEST_F(GearingTest, ANewSetUpShowsZeroEverywhere) {
  clear(GEAR);
  show_chart(h);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(header_cell(h, i), " 0") << i;
    for (int j = 1; j <= 10; ++j) EXPECT_EQ(gear_cell(h, i, j), "  0") << i << "," << j;
  }
}

TEST_F(GearingTest, TheChartFollowsEveryFieldLeft) {
  // The file is empty: the form opens for an add at once.
  std::vector<std::string> seen;
  auto look = [&](int i, int j) { h.keys.then([&, i, j] { seen.push_back(gear_cell(h, i, j)); }); };
  type(h, {"Road", key::Enter, key::CtrlHome, "27", key::Enter, key::CtrlHome, "52", key::Enter});
  look(1, 1);  // a chainwheel without a freewheel yet
  type(h, {key::Enter, key::Enter, key::Enter, key::Enter, key::CtrlHome, "13", key::Enter});
  look(1, 1);
  look(1, 3);
  type(h, {key::Enter, key::CtrlHome, "15"});
  look(1, 3);  // typed, not yet left: the buffer still holds 0
  type(h, {key::Enter});
  look(1, 3);
  // Enter in the last freewheel stores it and completes the form.
  type(h, {key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter});
  look(1, 1);  // the chart is gone: the list is back
  h.keys.then([&] { seen.push_back(h.text(8, 34, 15)); });
  EXPECT_EQ(h.run([] { SHOWGEAR(); }).kind, Ending::kKeysRanOut);
  EXPECT_EQ(seen, (std::vector<std::string>{"  0", "108", "  0", "  0", " 94", "   ",
                                            "Road           "}));
  EXPECT_EQ(set_up_names(), std::vector<std::string>{"Road"});
  set(GEA_BYNAME);
  next(GEAR);
  EXPECT_EQ(GEA.WHEEL.scaled(), 2700);
  EXPECT_EQ(GEA.CH1.scaled(), 52);
  EXPECT_EQ(GEA.FW1.scaled(), 13);
  EXPECT_EQ(GEA.FW2.scaled(), 0);
  EXPECT_EQ(GEA.FW3.scaled(), 15);
  EXPECT_EQ(GEA.TEMP.scaled(), 0);
}

TEST_F(GearingTest, ChangeAndDeleteShowTheChartOfTheSetUpRead) {
  add_set_up(set_up(kRoad));
  add_set_up(set_up({"Track", 27, {48}, {15}}));
  std::vector<std::string> seen;
  auto look = [&] {
    h.keys.then([&] {
      seen.push_back(gear_cell(h, 1, 1));
      seen.push_back(h.text(4, 26, 30));
    });
  };
  // A change: the chart of the set-up read; Esc leaves it as it was.
  type(h, {key::Down, key::Enter});
  look();
  type(h, {key::Esc});
  // A delete: the chart stays while the confirmation waits.
  type(h, {key::Del});
  look();
  type(h, {key::Enter});
  h.run([] { SHOWGEAR(); });
  EXPECT_EQ(seen, (std::vector<std::string>{" 86", centre_text("Record will be Changed", 30), " 86",
                                            centre_text("Press Enter to Delete", 30)}));
  EXPECT_EQ(set_up_names(), std::vector<std::string>{"Road"});
}

}  // namespace
}  // namespace cz
