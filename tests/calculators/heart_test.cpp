// SHOWHEART and UPDHEART: their screens cell for cell, the three heart
// rates, and the heart-zone fields kept in whole PERSON records.
#include "calculators/heart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/dates.h"
#include "runtime/keys/keys.h"
#include "runtime/screen/screen.h"
#include "tests/testkit/data/data_files.h"
#include "tests/testkit/data/form_fields.h"
#include "tests/testkit/screen_kit.h"

namespace cz {
namespace {

using testkit::add_rider;
using testkit::as_typed;
using testkit::DataFiles;
using testkit::Ending;
using testkit::expect_screen;
using testkit::on_screen;
using testkit::rider;
using testkit::rider_names;
using testkit::ScreenColour;
using testkit::ScreenHarness;
using testkit::type;

using Names = std::vector<std::string>;

// A rider of Springfield with a previous mileage and this heart zone.
PersonRecord zone(const char* name, int age, double upper, double lower) {
  PersonRecord r = rider(name, 1234.5);
  r.CITY = "Springfield";
  r.AGE = age;
  r.UPPER = upper;
  r.LOWER = lower;
  return r;
}

// Age, upper and lower limit (in hundredths) of the first rider in name
// order, read into the PERSON buffer.
using Zone = std::vector<std::int64_t>;
Zone first_zone() {
  set(PER_BYNAME);
  next(PERSON);
  return {PER.AGE.scaled(), PER.UPPER.scaled(), PER.LOWER.scaled()};
}

// The maximum, upper-limit and lower-limit rates on the screen.
std::vector<std::string> rates(const ScreenHarness& h) {
  return {h.text(14, 55, 3), h.text(17, 55, 3), h.text(18, 55, 3)};
}

class HeartTest : public testkit::ScreenTest<&PERSON, &BIKE, &GEAR, &CALORIE> {};

TEST_F(HeartTest, TheListIsDrawnCellForCell) {
  // The colours: light blue on light grey, the bar in its reverse.
  const std::vector<ScreenColour> colours = {
      {6, 16, 0x1E}, {6, 17, 0x79}, {18, 64, 0x79}, {18, 65, 0x1E}, {5, 17, 0x1E}, {19, 17, 0x1E},
      {6, 27, 0x79}, {6, 28, 0x1F}, {6, 54, 0x1F},  {6, 55, 0x79},  {7, 28, 0x79}, {21, 29, 0x1E},
  };
  add_rider(rider("Bob"));
  add_rider(rider("Ann"));
  h.run([] { SHOWHEART(); });
  expect_screen(h,
                {
                    {3, "╔════════════════════════════════════════════════╗"},
                    {4, "║                Target Heart Zone               ║"},
                    {5, "╠════════════════════════════════════════════════╣"},
                    {6, "║            Ann                                 ║"},
                    {7, "║            Bob                                 ║"},
                    {8, "║                                                ║", 18},
                    {19, "╠════════════════════════════════════════════════╣"},
                    {20, "║   Press INS to add or DEL to delete a record.  ║"},
                    {21, "║    Use the ↑↓ arrow keys to select a record.   ║"},
                    {22, "║            Press the F1 key for help           ║"},
                    {23, "╚════════════════════════════════════════════════╝"},
                },
                colours, {.col = 16});
  EXPECT_EQ(h.ch(21, 29), 0x18);
  EXPECT_EQ(h.ch(21, 30), 0x19);
}

TEST_F(HeartTest, TheFormIsDrawnCellForCell) {
  // The colours: first the labels' painted areas, then the age
  // being edited in the reverse of yellow on blue, and the rest.
  const std::vector<ScreenColour> colours = {
      {8, 43, 0x1E},  {8, 44, 0x1C},  {8, 47, 0x1C},  {9, 40, 0x1C},  {10, 52, 0x1C},
      {14, 39, 0x1C}, {14, 52, 0x1C}, {14, 53, 0x1E}, {17, 38, 0x1C}, {18, 48, 0x1C},
      {18, 49, 0x1E}, {8, 48, 0x69},  {8, 49, 0x69},  {8, 50, 0x1E},  {9, 53, 0x1E},
      {9, 56, 0x1E},  {14, 55, 0x1E}, {18, 57, 0x1E},
  };
  get(PERSON, add_rider(zone("Ann", 40, 0.85, 0.65)));
  GL.REQUEST = 2;
  h.run([] { UPDHEART(); });
  expect_screen(h,
                {
                    {4, "╔════════════════════════════════════════════════════╗"},
                    {5, "║          Calculate Your Target Heart Zone          ║"},
                    {6, "║              Press the F1 key for Help             ║"},
                    {7, "╠════════════════════════════════════════════════════╣"},
                    {8, "║                      Age:40                        ║"},
                    {9, "║                   Upper Limit:.85%                 ║"},
                    {10, "║                   Lower Limit:.65%                 ║"},
                    {11, "╠════════════════════════════════════════════════════╣"},
                    {12, "╠══════════╦══════════════════════════════╦══════════╣"},
                    {13, "║          ║                              ║          ║"},
                    {14, "║          ║      MAX HEART RATE  180     ║          ║"},
                    {15, "║          ║                              ║          ║", 16},
                    {17, "║          ║     UPPER LIMIT      153     ║          ║"},
                    {18, "║          ║     LOWER LIMIT      117     ║          ║"},
                    {19, "║          ║                              ║          ║", 21},
                    {22, "║          ╠══════════════════════════════╣          ║"},
                    {23, "║          ║   Ctrl-J is Ctrl-Enter and   ║          ║"},
                    {24, "║          ║      Ctrl-C is Ctrl-Esc.     ║          ║"},
                    {25, "╚══════════╩══════════════════════════════╩══════════╝"},
                },
                colours, {.col = 21});
  EXPECT_EQ(h.display.cursor.row, 8);                            // waiting in the age
  EXPECT_EQ(GL.MSG, centre_text("Record will be Changed", 30));  // set, but shown nowhere
  EXPECT_FALSE(on_screen(h, "Record will be"));
}

TEST_F(HeartTest, TheThreeRates) {
  const struct {
    const char* what;
    int age;
    double upper, lower;
    std::vector<std::string> shows;
  } cases[] = {
      {"40 at .85 and .65", 40, 0.85, 0.65, {"180", "153", "117"}},
      {"170 x .85 is 144.5: half up", 50, 0.85, 0, {"170", "145", "  0"}},
      {"210 x .65 is 136.5: half up", 10, 0, 0.65, {"210", "  0", "137"}},
      {"175 x .70: the double 122.49999999999999 is 122.5 in 14 digits",
       45,
       0.70,
       0,
       {"175", "123", "  0"}},
      {"187 gives 158.95 and 121.55", 33, 0.85, 0.65, {"187", "159", "122"}},
      {"nothing entered", 0, 0, 0, {"220", "  0", "  0"}},
      {"age 0", 0, 0.85, 0.65, {"220", "187", "143"}},
  };
  for (const auto& c : cases) {
    ScreenHarness form;
    clear(PERSON);
    PER.AGE = c.age;
    PER.UPPER = c.upper;
    PER.LOWER = c.lower;
    GL.REQUEST = 1;
    form.run([] { UPDHEART(); });
    EXPECT_EQ(rates(form), c.shows) << c.what;
  }
}

TEST_F(HeartTest, TheRatesFollowTheAgeAndTheRecordKeepsTheRest) {
  add_rider(zone("Ann", 40, 0.85, 0.65));
  std::vector<std::vector<std::string>> seen;
  auto look = [&] { h.keys.then([&] { seen.push_back(rates(h)); }); };
  type(h, {key::Enter, key::CtrlHome, "60"});
  look();  // typed, not yet left
  type(h, {key::Enter});
  look();
  // Enter in the lower limit, the last entry, stores it and completes the form.
  type(h, {key::Enter, key::CtrlHome, ".70", key::Enter});
  h.keys.then([&] { seen.push_back({h.text(6, 29, 3)}); });  // the list again
  type(h, {key::Enter});                                     // and the form once more
  look();
  h.run([] { SHOWHEART(); });
  EXPECT_EQ(seen,
            (std::vector<std::vector<std::string>>{
                {"180", "153", "117"}, {"160", "136", "104"}, {"Ann"}, {"160", "136", "112"}}));
  EXPECT_EQ(first_zone(), (Zone{60, 85, 70}));
  EXPECT_EQ(PER.NAME, "Ann");
  EXPECT_EQ(PER.CITY, "Springfield");
  EXPECT_EQ(PER.PREVMILE.scaled(), 123450);
}

TEST_F(HeartTest, EveryEntryStoresItsOwnFieldAndAChangeKeepsTheRest) {
  PersonRecord ann = zone("Ann Smith", 30, 0.80, 0.60);
  ann.ADDR = "1 Main St";
  ann.STATE = "IL";
  ann.ZIP = "62701";
  ann.BDATE = day_number(1962, 3, 7);
  ann.PHONE = "555-0100";
  const testkit::FormFields fields = {
      as_typed("AGE", "47", 8, 48),
      {"UPPER", ".88", "0.88", 9, 53, ".88"},
      {"LOWER", ".62", "0.62", 10, 53, ".62"},
      // On no entry: written back as they were read.
      {"NAME", nullptr, "Ann Smith"},
      {"ADDR", nullptr, "1 Main St"},
      {"CITY", nullptr, "Springfield"},
      {"STATE", nullptr, "IL"},
      {"ZIP", nullptr, "62701"},
      {"BDATE", nullptr, "1962-03-07"},
      {"PHONE", nullptr, "555-0100"},
      {"PREVMILE", nullptr, "1234.50"},
  };
  testkit::expect_every_field_kept(PERSON, "riders", UPDHEART, fields, 2, add_rider(ann));
}

TEST_F(HeartTest, AnInsertAddsARiderWithOnlyTheZone) {
  add_rider(zone("Ann", 40, 0.85, 0.65));
  type(h, {key::Ins, key::CtrlHome, "30", key::Enter, key::CtrlHome, ".80", key::Enter,
           key::CtrlHome, ".60", key::Enter});
  h.run([] { SHOWHEART(); });
  ASSERT_EQ(rider_names(), (Names{"", "Ann"}));
  EXPECT_EQ(first_zone(), (Zone{30, 80, 60}));
  EXPECT_TRUE(PER.NAME.blank());
  EXPECT_TRUE(PER.CITY.blank());
  EXPECT_EQ(PER.BDATE.value(), 0);
  EXPECT_EQ(PER.PREVMILE.scaled(), 0);
}

TEST_F(HeartTest, ADeleteRemovesTheWholeRiderWithoutAPrompt) {
  add_rider(zone("Ann", 40, 0.85, 0.65));
  add_rider(zone("Bob", 50, 0.80, 0.60));
  bool prompted = true;
  std::vector<std::string> seen;
  type(h, {key::Down, key::Del});
  h.keys.then([&] {
    prompted = on_screen(h, "Press Enter to Delete");
    seen = rates(h);
  });
  type(h, {'Y'});  // anything but Enter beeps and the confirmation waits on
  type(h, {key::Enter});
  h.run([] { SHOWHEART(); });
  EXPECT_FALSE(prompted);
  EXPECT_EQ(seen, (std::vector<std::string>{"170", "136", "102"}));
  EXPECT_EQ(h.display.beeps, 1);
  EXPECT_EQ(rider_names(), Names{"Ann"});
}

TEST_F(HeartTest, ARiderAddedWithoutANameIsListedAndKeepsItsRates) {
  // The file is empty: the form adds at once, a rider without a name, whom
  // the list then shows with the bar on the row.
  type(h, {"40", key::Enter, ".85", key::Enter, ".65", key::Enter});
  h.keys.then([&] { EXPECT_EQ(h.attr(6, 28), 0x1F) << "the bar on the rider's row"; });
  type(h, {key::Esc});
  EXPECT_EQ(h.run([] { SHOWHEART(); }).kind, Ending::kReturned);
  ASSERT_EQ(rider_names(), Names{""});
  // The next visit lists the rider again, and Enter shows the rates.
  ScreenHarness again;
  std::vector<std::string> seen;
  type(again, {key::Enter});
  again.keys.then([&] { seen = rates(again); });
  type(again, {key::Esc, key::Del});
  again.keys.then([&] { EXPECT_EQ(GL.MSG, centre_text("Press Enter to Delete", 30)); });
  type(again, {key::Enter});
  again.run([] { SHOWHEART(); });
  EXPECT_EQ(seen, (std::vector<std::string>{"180", "153", "117"}));
  // And Del deleted the rider: the file is empty and the form adds again.
  EXPECT_TRUE(rider_names().empty());
  EXPECT_TRUE(on_screen(again, "Calculate Your Target Heart Zone"));
  EXPECT_EQ(rates(again), (std::vector<std::string>{"220", "  0", "  0"}));
}

}  // namespace
}  // namespace cz
