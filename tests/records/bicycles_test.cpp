// SHOWBIKE and UPDBIKE: their screens cell for cell, the field order across
// the rows, help from them, and bicycles kept through them.
#include "records/bicycles.h"

#include <gtest/gtest.h>

#include "runtime/keys/keys.h"
#include "tests/testkit/data/data_files.h"
#include "tests/testkit/data/form_fields.h"
#include "tests/testkit/screen_kit.h"

namespace cz {
namespace {

using testkit::add_bicycle;
using testkit::as_typed;
using testkit::bicycle;
using testkit::bicycle_names;
using testkit::DataFiles;
using testkit::expect_screen;
using testkit::ScreenColour;
using testkit::ScreenHarness;
using testkit::type;

using Names = std::vector<std::string>;

// The base supplies the harness h. A test that needs several screens makes further ScreenHarness
// objects, which still find the bicycles added before them.
class BicyclesTest : public testkit::ScreenTest<&PERSON, &BIKE> {};

TEST_F(BicyclesTest, TheListIsDrawnCellForCell) {
  // Each entry is row, column and attribute, picked on both sides of an edge. The bar on row 9 is
  // 0x17 at columns 28 and 54, while column 55 and the row below are 0x71, so a bar one cell too
  // wide or too tall fails.
  const std::vector<ScreenColour> colours = {
      {4, 21, 0x1E},  {8, 21, 0x1E}, {9, 21, 0x1E}, {9, 22, 0x71}, {20, 61, 0x71}, {9, 62, 0x1E},
      {21, 22, 0x1E}, {9, 28, 0x17}, {9, 54, 0x17}, {9, 55, 0x71}, {10, 28, 0x71}, {7, 35, 0x1E},
  };
  // Trek goes in first so that Bianchi above it on the screen proves the order by name, not the
  // order added.
  add_bicycle(bicycle("Trek"));
  add_bicycle(bicycle("Bianchi"));
  h.run([] { SHOWBIKE(); });
  // A third number in a row entry is the last row holding the same text: 11 with 20 covers ten
  // empty rows. The texts start at column 21, the left border.
  expect_screen(h,
                {
                    {3, ""},
                    {4, "╔════════════════════════════════════════╗"},
                    {5, "║ INS to Add and DEL to Delete a record  ║"},
                    {6, "║                                        ║"},
                    {7, "║             Bicycle Name               ║"},
                    {8, "║════════════════════════════════════════╣"},
                    {9, "║       Bianchi                          ║"},
                    {10, "║       Trek                             ║"},
                    {11, "║                                        ║", 20},
                    {21, "╠════════════════════════════════════════╣"},
                    {22, "║       Press the F1 key for help        ║"},
                    {23, "╚════════════════════════════════════════╝"},
                    {24, ""},
                },
                colours, {.col = 21});
}

TEST_F(BicyclesTest, TheFormIsDrawnCellForCell) {
  // Columns 14 to 38 of row 7 are the 25 cells of the name entry, where the cursor starts. Both
  // ends are 0x70 while the bar's entry at column 54 is 0x1E, so the entry in use is highlighted
  // and its neighbour is not.
  const std::vector<ScreenColour> colours = {
      {7, 3, 0x1E},  {7, 4, 0x1C},  {19, 13, 0x1C}, {7, 14, 0x70},  {7, 38, 0x70},
      {7, 39, 0x1E}, {7, 43, 0x1E}, {7, 44, 0x1C},  {19, 53, 0x1C}, {7, 54, 0x1E},
      {20, 4, 0x1E}, {6, 44, 0x1E}, {4, 26, 0x1E},
  };
  BikeRecord trek = bicycle("Trek", "WTU123");
  trek.PREVMILE = 1500;
  trek.BAR = "Deda";
  trek.TIRE = "Conti GP";
  trek.TCLIP = "none";
  trek.FORK = "carbon";
  add_bicycle(trek);
  // Enter opens the bicycle under the bar, so the form comes up for a change. No key follows, and
  // the screen is compared with the form still open.
  h.keys.type({key::Enter});
  h.run([] { SHOWBIKE(); });
  const std::string inside = "║" + std::string(78, ' ') + "║";
  expect_screen(
      h,
      {
          {1, "╔══════════════════════════════════════════════════════════════════════════════╗"},
          {2, "║      Press the F1 key for help            UPDATE BICYCLE INFORMATION         ║"},
          {3, "║══════════════════════════════════════════════════════════════════════════════╣"},
          {4, "║                            Record will be Changed                            ║"},
          {5, inside, 6},
          {7, "║  NAME     :Trek                          BAR      :Deda                      ║"},
          {8, "║  PREV MILE: 1,500.00                     STEM     :                          ║"},
          {9, "║  SERIAL   :WTU123                        HEADSET  :                          ║"},
          {10, "║  BRAKES   :                              HUBS     :                          ║"},
          {11, "║  BRAKE LEV:                              QUICK REL:                          ║"},
          {12, "║  CHAIN    :                              RIMS     :                          ║"},
          {13, "║  COLOR    :                              SPOKES   :                          ║"},
          {14, "║  CRANKSET :                              TIRES    :Conti GP                  ║"},
          {15, "║  FRONT DER:                              FREEWHEEL:                          ║"},
          {16, "║  SADDLE   :                              CAGES    :                          ║"},
          {17, "║  REAR DER :                              PEDALS   :                          ║"},
          {18, "║  SEATPOST :                              TOESTRAP :                          ║"},
          {19, "║  FORKS    :carbon                        TOECLIP  :none                      ║"},
          {20, inside, 24},
          {25, "╚══════════════════════════════════════════════════════════════════════════════╝"},
      },
      colours);
}

// With n Enters after the one that opens the form, the cursor is on row 7 + n / 2, in column 14
// when n is even and 54 when it is odd: 4 gives row 9, column 14, and 25 gives row 19, column 54,
// the last entry.
TEST_F(BicyclesTest, EnterGoesAcrossEachRowBeforeGoingDown) {
  add_bicycle(bicycle("Trek"));
  const struct {
    int enters, row, col;
  } cases[] = {{0, 7, 14}, {1, 7, 54},   {2, 8, 14},  {3, 8, 54},
               {4, 9, 14}, {24, 19, 14}, {25, 19, 54}};
  for (const auto& c : cases) {
    ScreenHarness form;
    form.keys.type({key::Enter});
    for (int i = 0; i < c.enters; ++i) form.keys.type({key::Enter});
    form.run([] { SHOWBIKE(); });
    EXPECT_EQ(form.display.cursor.row, c.row) << c.enters;
    EXPECT_EQ(form.display.cursor.col, c.col) << c.enters;
  }
}

TEST_F(BicyclesTest, WhatTheFormKeeps) {
  // A new bicycle stored by Ctrl-Enter in its name: everything else cleared.
  BIK.OTHER = "left over";
  // The file is empty, so the form is open for an add without Ins and the text lands in the name.
  type(h, {"Trek", key::CtrlEnter});
  h.run([] { SHOWBIKE(); });
  ASSERT_EQ(bicycle_names(), (Names{"Trek"}));
  set(BIK_BYNAME);
  // Reads the first bicycle by name back into BIK, so the checks see what was stored and not what
  // was left in the buffer.
  next(BIKE);
  EXPECT_TRUE(BIK.SERIAL.blank());
  EXPECT_TRUE(BIK.OTHER.blank());
  EXPECT_EQ(BIK.PREVMILE.scaled(), 0);

  // A change keeps BIK.OTHER as it was read.
  get(BIKE, pointer(BIKE));
  BIK.OTHER = "reserved";
  put(BIKE);
  ScreenHarness change;
  // The first Enter opens Trek, the second moves from the name to the bar. Ctrl-Enter then stores
  // from there without passing the entries that follow.
  type(change, {key::Enter, key::Enter});
  type(change, {key::CtrlHome, "Cinelli", key::CtrlEnter});  // the bar
  change.run([] { SHOWBIKE(); });
  set(BIK_BYNAME);
  next(BIKE);
  EXPECT_EQ(BIK.BAR, "Cinelli");
  EXPECT_EQ(BIK.OTHER, "reserved");
}

// The values all differ, so one stored in a neighbour's field cannot pass. The mileage spells out
// its typed, stored and shown forms: 1234.5 is stored as 1234.50 and shown as " 1,234.50". The
// name fills all 25 cells of its entry.
TEST_F(BicyclesTest, EveryEntryStoresItsOwnField) {
  // In the order Enter takes: across each row, then down.
  const testkit::FormFields fields = {
      as_typed("NAME", "Colnago Master Olympic 56", 7, 14),
      as_typed("BAR", "Cinelli Giro d'Italia", 7, 54),
      {"PREVMILE", "1234.5", "1234.50", 8, 14, " 1,234.50"},
      as_typed("STEM", "3ttt Record 84", 8, 54),
      {"SERIAL", "CX-90417", "CX-90417", 9, 14, "CX-90417       "},
      as_typed("HEADSET", "Record headset", 9, 54),
      as_typed("BRAKE", "Delta brakes", 10, 14),
      as_typed("HUB", "C-Record hubs", 10, 54),
      as_typed("BRAKEL", "C-Record levers", 11, 14),
      as_typed("QUICKR", "Record skewers", 11, 54),
      as_typed("CHAIN", "Regina Extra", 12, 14),
      as_typed("RIM", "Mavic GEL 280", 12, 54),
      as_typed("COLOR", "Saronni red", 13, 14),
      as_typed("SPOKE", "DT double butted", 13, 54),
      as_typed("CRANK", "Super Record 170", 14, 14),
      as_typed("TIRE", "Clement Criterium", 14, 54),
      as_typed("FDER", "Super Record front", 15, 14),
      as_typed("FWHEEL", "Regina America 13-21", 15, 54),
      as_typed("SADDLE", "Turbo saddle", 16, 14),
      as_typed("WBCAGE", "Alloy cages", 16, 54),
      as_typed("RDER", "Super Record rear", 17, 14),
      as_typed("PEDAL", "Super Leggeri", 17, 54),
      as_typed("SEATP", "Record post 27.2", 18, 14),
      as_typed("TSTRAP", "Binda Extra", 18, 54),
      as_typed("FORK", "Columbus SL", 19, 14),
      as_typed("TCLIP", "Christophe steel", 19, 54),
      {"OTHER", nullptr, ""},  // on no entry: an add writes it blank
  };
  testkit::expect_every_field_kept(BIKE, "bikes", UPDBIKE, fields);
}

// The names differ in letter case alone, which the key ignores, so the serial numbers tell the
// records apart.
TEST_F(BicyclesTest, TwoBicyclesWithOneNameAreBothKept) {
  add_bicycle(bicycle("Trek", "A1"));
  add_bicycle(bicycle("TREK", "B2"));
  // The second row opens the second bicycle.
  h.keys.type({key::Down, key::Enter});
  h.run([] { SHOWBIKE(); });
  // A lookup by name alone would stop at the first bicycle and show A1.
  EXPECT_EQ(h.text(9, 14, 6), "B2    ");
  ScreenHarness list;
  list.run([] { SHOWBIKE(); });
  EXPECT_EQ(list.text(9, 29, 4), "Trek");
  EXPECT_EQ(list.text(10, 29, 4), "TREK");
}

// The help's place depends on the width of the entry as well as its side: the name and the
// previous mileage both start in column 14, yet the 25-wide name puts the corner in column 16 and
// the 9-wide mileage in 23.
TEST_F(BicyclesTest, HelpOpensBesideTheFieldInUse) {
  add_bicycle(bicycle("Trek"));
  const struct {
    const char* what;
    int enters;  // after the one that opens the form; -1: from the list
    int row, col;
  } cases[] = {
      {"from the list", -1, 2, 16},
      {"from the name, a left entry", 0, 2, 16},
      {"from the bar, a right entry", 1, 2, 6},
      {"from the 9-wide previous mileage", 2, 2, 23},
  };
  for (const auto& c : cases) {
    ScreenHarness help;
    // Starting at -1 types one Enter more than the case says: none for -1, which stays on the
    // list, and one for 0, which just opens the form.
    for (int i = -1; i < c.enters; ++i) help.keys.type({key::Enter});
    help.keys.type({key::F1});
    help.run([] { SHOWBIKE(); });
    EXPECT_EQ(testkit::help_corner(help), (testkit::Corner{c.row, c.col})) << c.what;
    EXPECT_EQ(help.text(c.row + 1, c.col + 19, 11), "HELP SCREEN") << c.what;
  }
}

}  // namespace
}  // namespace cz
