// SHOWPER and UPDPER: their screens cell for cell, their fields, help from
// them, and riders kept through them.
#include "records/riders.h"

#include <gtest/gtest.h>

#include "runtime/dates.h"
#include "runtime/keys/keys.h"
#include "tests/testkit/data/data_files.h"
#include "tests/testkit/data/form_fields.h"
#include "tests/testkit/screen_kit.h"

namespace cz {
namespace {

using testkit::add_rider;
using testkit::as_typed;
using testkit::Corner;
using testkit::DataFiles;
using testkit::Ending;
using testkit::expect_screen;
using testkit::help_corner;
using testkit::rider;
using testkit::rider_names;
using testkit::ScreenColour;
using testkit::ScreenHarness;
using testkit::type;

using Names = std::vector<std::string>;

class RidersTest : public testkit::ScreenTest<&PERSON, &BIKE> {};

TEST_F(RidersTest, TheListIsDrawnCellForCell) {
  const std::vector<ScreenColour> colours = {
      {3, 21, 0x1E},  {4, 25, 0x1E},  {9, 39, 0x1E},  {11, 21, 0x1E}, {11, 60, 0x1E},
      {11, 22, 0x71}, {20, 59, 0x71}, {21, 22, 0x1E}, {12, 29, 0x71}, {11, 27, 0x71},
      {11, 28, 0x17}, {11, 54, 0x17}, {11, 55, 0x71}, {12, 28, 0x71}, {2, 30, 0x07},
  };
  add_rider(rider("Ann"));
  add_rider(rider("Bob"));
  h.run([] { SHOWPER(); });
  expect_screen(h,
                {
                    {2, ""},
                    {3, "╔══════════════════════════════════════╗"},
                    {4, "║   Select Record to Update or Change  ║"},
                    {5, "║ INS to Add and DEL to Delete records ║"},
                    {6, "║                                      ║"},
                    {7, "║                                      ║"},
                    {8, "╠══════════════════════════════════════╣"},
                    {9, "║                 Name                 ║"},
                    {10, "╠══════════════════════════════════════╣"},
                    {11, "║       Ann                            ║"},
                    {12, "║       Bob                            ║"},
                    {13, "║                                      ║", 20},
                    {21, "╠══════════════════════════════════════╣"},
                    {22, "║       Press the F1 key for help      ║"},
                    {23, "╚══════════════════════════════════════╝"},
                    {24, ""},
                },
                colours, {.col = 21});
}

TEST_F(RidersTest, TheListShowsTheWholeName) {
  add_rider(rider("Abcdefghijklmnopqrstuvwxy"));
  h.run([] { SHOWPER(); });
  EXPECT_EQ(h.text(11, 29, 25), "Abcdefghijklmnopqrstuvwxy");
  EXPECT_EQ(h.text(11, 54, 7), "      ║");
}

PersonRecord ann_smith() {
  PersonRecord r;
  r.NAME = "Ann Smith";
  r.ADDR = "1 Main St";
  r.CITY = "Springfield";
  r.STATE = "IL";
  r.ZIP = "62701";
  r.BDATE = day_number(1962, 3, 7);
  r.PHONE = "555-0100";
  r.PREVMILE = 12345.6;
  r.AGE = 40;
  r.UPPER = 0.85;
  r.LOWER = 0.65;
  return r;
}

TEST_F(RidersTest, TheFormIsDrawnCellForCell) {
  const std::vector<ScreenColour> colours = {
      {1, 1, 0x1E},   {2, 3, 0x1E},   {7, 27, 0x1E},  {9, 23, 0x1E}, {9, 24, 0x1C},
      {23, 33, 0x1C}, {10, 24, 0x1C}, {9, 34, 0x70},  {9, 58, 0x70}, {9, 59, 0x1E},
      {11, 34, 0x1E}, {23, 42, 0x1E}, {24, 34, 0x1E},
  };
  std::int32_t at = add_rider(ann_smith());
  h.keys.type({key::Enter});  // the browse calls the form with this rider
  h.run([] { SHOWPER(); });
  expect_screen(
      h,
      {
          {1, "╔════════════════════════╦══════════════════════════════╦══════════════════════╗"},
          {2, "║ The Cadenzo Log Book   ║                              ║  Press F1 for help   ║"},
          {3, "╠════════════════════════╣ Update Personal Information  ╠══════════════════════╣"},
          {4, "║ Ctrl-Enter/Ctrl-J: save║                              ║Ctrl-Esc/Ctrl-C: quit ║"},
          {5, "╠════════════════════════╣                              ╠══════════════════════╣"},
          {6, "╠════════════════════╦═══╩══════════════════════════════╩═══╦══════════════════╣"},
          {7, "║                    ║        Record will be Changed        ║                  ║"},
          {8, "║                    ║                                      ║                  ║"},
          {9, "║                    ║ NAME     :Ann Smith                  ║                  ║"},
          {10, "║                    ║                                      ║                  ║"},
          {11, "║                    ║ ADDRESS  :1 Main St                  ║                  ║"},
          {12, "║                    ║                                      ║                  ║"},
          {13, "║                    ║ CITY     :Springfield                ║                  ║"},
          {14, "║                    ║                                      ║                  ║"},
          {15, "║                    ║ STATE    :IL                         ║                  ║"},
          {16, "║                    ║                                      ║                  ║"},
          {17, "║                    ║ ZIP      :62701                      ║                  ║"},
          {18, "║                    ║                                      ║                  ║"},
          {19, "║                    ║ BIRTHDATE: 3/07/62                   ║                  ║"},
          {20, "║                    ║                                      ║                  ║"},
          {21, "║                    ║ PHONE    :555-0100                   ║                  ║"},
          {22, "║                    ║                                      ║                  ║"},
          {23, "║                    ║ PREVMILE :12,345.60                  ║                  ║"},
          {24, "║                    ║                                      ║                  ║"},
          {25, "╚════════════════════╩══════════════════════════════════════╩══════════════════╝"},
      },
      colours);
  EXPECT_EQ(h.display.cursor.row, 9);  // waiting in the name
  EXPECT_EQ(pointer(PERSON), at);
}

TEST_F(RidersTest, WhatTheFieldsStore) {
  // An add with the name only: the state in capitals, the date 0, nothing else.
  type(h, {key::Ins, "ann", key::Enter, key::Enter, key::Enter, "il", key::CtrlEnter});
  add_rider(rider("Bob"));
  h.run([] { SHOWPER(); });
  ASSERT_EQ(rider_names(), (Names{"ann", "Bob"}));
  set(PER_BYNAME);
  next(PERSON);
  EXPECT_EQ(PER.STATE, "IL");
  EXPECT_TRUE(PER.ADDR.blank());
  EXPECT_EQ(PER.BDATE.value(), 0);
  EXPECT_EQ(PER.PREVMILE.scaled(), 0);

  // A change writes back the heart-zone fields as read.
  DataFiles fresh;
  add_rider(ann_smith());
  ScreenHarness change;
  type(change, {key::Enter, key::CtrlHome, "Ann Jones", key::CtrlEnter});
  change.run([] { SHOWPER(); });
  set(PER_BYNAME);
  next(PERSON);
  EXPECT_EQ(PER.NAME, "Ann Jones");
  EXPECT_EQ(PER.BDATE.value(), day_number(1962, 3, 7));
  EXPECT_EQ(PER.AGE.scaled(), 40);
  EXPECT_EQ(PER.UPPER.scaled(), 85);
  EXPECT_EQ(PER.LOWER.scaled(), 65);
  // The page starts with the changed rider, the bar on it.
  EXPECT_EQ(change.text(11, 29, 9), "Ann Jones");
  EXPECT_EQ(change.attr(11, 28), 0x17);
}

TEST_F(RidersTest, EveryEntryStoresItsOwnField) {
  const testkit::FormFields fields = {
      as_typed("NAME", "Christabel Montgomery-Fox", 9, 34),
      as_typed("ADDR", "221B Baker Street", 11, 34),
      as_typed("CITY", "Springfield", 13, 34),
      {"STATE", "il", "IL", 15, 34, "IL"},
      as_typed("ZIP", "62701-4321", 17, 34),
      {"BDATE", "030762", "1962-03-07", 19, 34, " 3/07/62"},
      as_typed("PHONE", "217-555-0142", 21, 34),
      {"PREVMILE", "23456.78", "23456.78", 23, 34, "23,456.78"},
      // On no entry (the heart-zone form's): an add writes them as cleared.
      {"AGE", nullptr, "0"},
      {"UPPER", nullptr, "0.00"},
      {"LOWER", nullptr, "0.00"},
  };
  testkit::expect_every_field_kept(PERSON, "riders", UPDPER, fields);
}

TEST_F(RidersTest, ANewRiderShowsNoDateAndNoMileage) {
  h.keys.type({});  // the empty file opens the form at once
  h.run([] { SHOWPER(); });
  EXPECT_EQ(h.text(19, 34, 8), "  /  /  ");
  EXPECT_EQ(h.text(23, 34, 9), "     0.00");
}

// Where the help window opens after `keys` in the list.
struct HelpCase {
  const char* what;
  std::vector<int> keys;
  Corner at;
};

TEST_F(RidersTest, HelpOpensBesideTheFieldInUse) {
  const HelpCase cases[] = {
      {"from the list", {}, {2, 16}},
      {"from the list's last row", {key::Down}, {2, 16}},
      {"from the name", {key::Enter}, {2, 16}},
      {"from the previous mileage on row 23",
       {key::Enter, key::Down, key::Down, key::Down, key::Down, key::Down, key::Down, key::Down},
       {1, 16}},
  };
  for (const auto& c : cases) {
    DataFiles fresh;
    ScreenHarness help;
    add_rider(rider("Ann"));
    add_rider(rider("Bob"));
    for (int k : c.keys) help.keys.type(k);
    help.keys.type({key::F1});
    help.run([] { SHOWPER(); });
    EXPECT_EQ(help_corner(help), c.at) << c.what;
    EXPECT_EQ(help.text(c.at.row + 1, c.at.col + 19, 11), "HELP SCREEN") << c.what;
  }
}

}  // namespace
}  // namespace cz
