// UPDRIDE: its screen cell for cell, the average speed it shows and keeps in
// LOG.TTEMP, the minutes and seconds it refuses, the date it requires.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rides/rides.h"
#include "runtime/dates.h"
#include "runtime/keys/keys.h"
#include "runtime/screen/screen.h"
#include "tests/rides/rides_kit.h"
#include "tests/testkit/data/form_fields.h"
#include "tests/testkit/screen_kit.h"

namespace cz {
namespace {

using testkit::add_ride;
using testkit::as_typed;
using testkit::Ending;
using testkit::expect_screen;
using testkit::prepare_request;
using testkit::ride_miles;
using testkit::ride_on;
using testkit::RideFiles;
using testkit::ScreenColour;
using testkit::ScreenHarness;
using testkit::Stroke;
using testkit::type;
using testkit::typed;

// Where the form shows what the tests look at.
constexpr int kAverageRow = 19, kAverageCol = 42;
struct At {
  int row, col;
};
constexpr At kDateAt{8, 31}, kMileAt{8, 52}, kMinAt{10, 44}, kSecAt{10, 62}, kBikeAt{12, 36};

// The form run as the ride list calls it for `request` on the ride at
// `position`, the keys typed.
Ending run_form(ScreenHarness& h, int request, std::int32_t position,
                const std::vector<Stroke>& keys) {
  prepare_request(LOG_FILE, request, position);
  type(h, keys);
  return h.run([] { UPDRIDE(); });
}

std::string average(const ScreenHarness& h) {
  return h.text(kAverageRow, kAverageCol, 5);
}

bool cursor_at(const ScreenHarness& h, At at) {
  return h.display.cursor.row == at.row && h.display.cursor.col == at.col;
}

class RideFormTest : public testkit::ScreenTest<&LOG_FILE> {};

// A ride of 12.34 miles in 45 minutes 30 seconds on 5 January 1992; `ttemp`
// is what LOG.TTEMP held before the form.
std::int32_t add_sample_ride(double ttemp = 0) {
  LogRecord r = ride_on(day_number(1992, 1, 5), 12.34, 0, 45, 30);
  r.TTEMP = ttemp;
  r.BIKE = "Trek 520";
  r.C1 = "windy";
  r.C4 = "club ride";
  return add_ride(r);
}

TEST_F(RideFormTest, TheFormIsDrawnCellForCell) {
  const std::vector<ScreenColour> colours = {
      {1, 1, 0x1E},   {2, 3, 0x1E},   {6, 26, 0x1E},  {8, 21, 0x1E},  {8, 22, 0x1C},
      {8, 30, 0x1C},  {8, 31, 0x70},  {8, 38, 0x70},  {8, 39, 0x1E},  {8, 43, 0x1C},
      {8, 51, 0x1C},  {8, 52, 0x1E},  {10, 17, 0x1E}, {10, 18, 0x1C}, {10, 26, 0x1C},
      {10, 27, 0x1E}, {10, 35, 0x1C}, {10, 43, 0x1C}, {10, 44, 0x1E}, {10, 53, 0x1C},
      {10, 61, 0x1C}, {10, 62, 0x1E}, {12, 22, 0x1C}, {17, 35, 0x1C}, {12, 36, 0x1E},
      {13, 30, 0x1C}, {18, 22, 0x1E}, {19, 31, 0x1E}, {19, 32, 0x1C}, {19, 41, 0x1C},
      {19, 42, 0x1E}, {22, 33, 0x1E}, {25, 80, 0x1E},
  };
  run_form(h, 2, add_sample_ride(), {});
  expect_screen(
      h,
      {
          {1, "╔═════════════════════════════╦═══════════════════╦════════════════════════════╗"},
          {2, "║ Ctrl-Enter/^J: save the ride║                   ║      Ctrl-Esc/^C quit      ║"},
          {3, "╠═════════════════════════════╣ UPDATE DAILY RIDE ╠════════════════════════════╣"},
          {4, "╠═════════════════════════════╣                   ╠════════════════════════════╣"},
          {5, "╠═════════════════════════════╩═══════════════════╩════════════════════════════╣"},
          {6, "║                            Record will be Changed                            ║"},
          {7, "║                                                                              ║"},
          {8, "║                    DATE    : 1/05/92    MILE    :    12.34                   ║"},
          {9, "║                                                                              ║"},
          {10, "║                HOUR    :  0     MIN     :45       SEC     :30                ║"},
          {11, "║                                                                              ║"},
          {12, "║                    Bike Ridden  :Trek 520                                    ║"},
          {13, "║                                                                              ║"},
          {14, "║                    Comments     :windy                                       ║"},
          {15, "║                                 :                                            ║"},
          {16, "║                                 :                                            ║"},
          {17, "║                                 :club ride                                   ║"},
          {18, "║                                                                              ║"},
          {19, "║                               AVERAGE : 16.3                                 ║"},
          {20, "╠══════════════════════════════════════════════════════════════════════════════╣"},
          {21, "║                                                                              ║"},
          {22, "║                               Press the F1 key                               ║"},
          {23, "║                                   for HELP                                   ║"},
          {24, "║                                                                              ║"},
          {25, "╚══════════════════════════════════════════════════════════════════════════════╝"},
      },
      colours);
  EXPECT_TRUE(cursor_at(h, kDateAt));  // a change waits in the date first
}

TEST_F(RideFormTest, EveryEntryStoresItsOwnField) {
  const testkit::FormFields fields = {
      {"DATE", "070492", "1992-07-04", 8, 31, " 7/04/92"},
      {"MILE", "48.25", "48.25", 8, 52, "    48.25"},
      {"HOUR", "2", "2", 10, 27, "  2"},
      as_typed("MIN", "15", 10, 44),
      as_typed("SEC", "40", 10, 62),
      as_typed("BIKE", "Bianchi Specialissima", 12, 36),
      as_typed("C1", "Col du Galibier", 14, 36),
      as_typed("C2", "headwind all day", 15, 36),
      as_typed("C3", "two flats", 16, 36),
      as_typed("C4", "club ride", 17, 36),
      // On no entry: the average as shown, 48.25 miles in 2:15:40, and the
      // previous mileage as the list cleared it.
      {"TTEMP", nullptr, "21.30", kAverageRow, kAverageCol, " 21.3"},
      {"PREVMILE", nullptr, "0.00"},
  };
  testkit::expect_every_field_kept(LOG_FILE, "rides", UPDRIDE, fields);
}

TEST_F(RideFormTest, TheAverageIsShownAndKeptAsShown) {
  const struct {
    const char *mile, *hour, *min, *sec;
    const char* shown;
    std::int64_t kept;  // LOG.TTEMP in hundredths
  } cases[] = {
      {"20.00", "1", "0", "0", " 20.0", 2000},
      {"25.00", "1", "15", "0", " 20.0", 2000},
      {"10.00", "0", "40", "0", " 15.0", 1500},
      {"12.34", "0", "45", "30", " 16.3", 1630},  // 16.272...
      {"55", "0", "0", "0", "  0.0", 0},          // no time: no average, and no error
      {"999.94", "1", "0", "0", "999.9", 99990},
      {"999.95", "1", "0", "0", "*****", 99999},  // too fast for the picture
      {"1", "0", "0", "1", "*****", 99999},
  };
  for (const auto& c : cases) {
    RideFiles fresh;
    ScreenHarness form;
    std::string shown;
    type(form, typed({"010592", c.mile, c.hour, c.min, c.sec}));
    form.keys.then([&] { shown = average(form); });  // waiting in the bicycle
    type(form, {key::CtrlEnter});
    prepare_request(LOG_FILE, 1);
    Ending e = form.run([] { UPDRIDE(); });
    const std::string what = std::string(c.mile) + " in " + c.hour + ":" + c.min + ":" + c.sec;
    ASSERT_EQ(e.kind, Ending::kReturned) << what;
    EXPECT_EQ(shown, c.shown) << what;
    get(LOG_FILE, pointer(LOG_FILE));
    ASSERT_EQ(errorcode(), 0) << what;
    EXPECT_EQ(LOG.TTEMP.scaled(), c.kept) << what;
  }
}

TEST_F(RideFormTest, TheAverageFollowsEachEdit) {
  std::vector<std::string> shown;
  auto look = [&] { h.keys.then([&] { shown.push_back(average(h)); }); };
  look();  // in the date
  type(h, typed({"010592", "20"}));
  look();  // mileage without a time
  type(h, typed({"2"}));
  look();  // 20 miles in 2 hours
  type(h, typed({"30"}));
  look();  // in 2:30
  type(h, {key::Up, key::Up, key::Up});
  type(h, typed({"25"}));
  look();  // 25 miles in 2:30
  run_form(h, 1, 0, {});
  EXPECT_EQ(shown, (std::vector<std::string>{"  0.0", "  0.0", " 10.0", "  8.0", " 10.0"}));
}

TEST_F(RideFormTest, ARideFromTheFileShowsItsAverageAndAChangeKeepsIt) {
  const std::int32_t ride = add_sample_ride(99.9);
  // A change rewrites LOG.TTEMP with the average shown, whatever it held.
  Ending e = run_form(h, 2, ride, {key::CtrlEnter});
  ASSERT_EQ(e.kind, Ending::kReturned);
  get(LOG_FILE, ride);
  EXPECT_EQ(LOG.TTEMP.scaled(), 1630);
  // A delete shows the average of the ride it would delete.
  ScreenHarness del;
  run_form(del, 3, ride, {});
  EXPECT_EQ(del.text(6, 26, 30), centre_text("Press Enter to Delete", 30));
  EXPECT_EQ(average(del), " 16.3");
}

TEST_F(RideFormTest, MinutesAndSecondsOutside0To59AreRefused) {
  const struct {
    const char* what;
    std::vector<Stroke> keys;  // after the date and the mileage
    int beeps;
    At waiting;
  } cases[] = {
      {"60 minutes", typed({"0", "60"}), 1, kMinAt},
      {"99 minutes", typed({"0", "99"}), 1, kMinAt},
      {"59 minutes", typed({"0", "59"}), 0, kSecAt},
      {"60 seconds", typed({"0", "0", "60"}), 1, kSecAt},
      {"59 seconds", typed({"0", "0", "59"}), 0, kBikeAt},
      {"100 hours", typed({"100"}), 0, kMinAt},
      {"a refused minute typed again", typed({"0", "60", "5"}), 1, kSecAt},
      {"ctrl-enter in 60 minutes",
       {key::CtrlHome, "0", key::Enter, key::CtrlHome, "60", key::CtrlEnter},
       1,
       kMinAt},
  };
  for (const auto& c : cases) {
    RideFiles fresh;
    ScreenHarness form;
    type(form, typed({"010592", "10"}));
    type(form, c.keys);
    Ending e = run_form(form, 1, 0, {});
    EXPECT_EQ(e.kind, Ending::kKeysRanOut) << c.what;
    EXPECT_EQ(form.display.beeps, c.beeps) << c.what;
    EXPECT_TRUE(cursor_at(form, c.waiting))
        << c.what << ": waiting at " << form.display.cursor.row << "," << form.display.cursor.col;
    EXPECT_TRUE(ride_miles().empty()) << c.what;
  }
  // A ride another program wrote with 75 minutes: the completion pass stops
  // there, and the ride stays as it was.
  RideFiles fresh;
  ScreenHarness change;
  const std::int32_t ride = add_ride(ride_on(day_number(1992, 1, 5), 10, 1, 75));
  Ending e = run_form(change, 2, ride, {key::CtrlEnter});
  EXPECT_EQ(e.kind, Ending::kKeysRanOut);
  EXPECT_EQ(change.display.beeps, 1);
  EXPECT_TRUE(cursor_at(change, kMinAt));
  get(LOG_FILE, ride);
  EXPECT_EQ(LOG.TTEMP.scaled(), 0);  // not rewritten
}

TEST_F(RideFormTest, NoRideIsStoredWithoutADate) {
  const struct {
    const char* what;
    std::vector<Stroke> keys;
  } cases[] = {
      {"enter in the empty date", {key::Enter}},
      {"down in the empty date", {key::Down}},
      {"ctrl-enter in the empty date", {key::CtrlEnter}},
      {"the date blanked again", {key::CtrlHome, "010592", key::Up, key::CtrlHome, key::Enter}},
  };
  for (const auto& c : cases) {
    RideFiles fresh;
    ScreenHarness form;
    Ending e = run_form(form, 1, 0, c.keys);
    EXPECT_EQ(e.kind, Ending::kKeysRanOut) << c.what;
    EXPECT_EQ(form.display.beeps, 1) << c.what;
    EXPECT_EQ(form.text(kDateAt.row, kDateAt.col, 8), "████████") << c.what;
    EXPECT_TRUE(ride_miles().empty()) << c.what;
  }
  // The key that ends the blocks is typed: the date mended, the form goes on.
  RideFiles fresh;
  ScreenHarness mend;
  Ending e = run_form(mend, 1, 0, {key::Enter, key::CtrlHome, "010592", key::Enter});
  EXPECT_EQ(e.kind, Ending::kKeysRanOut);
  EXPECT_TRUE(cursor_at(mend, kMileAt));
  EXPECT_EQ(LOG.DATE.value(), day_number(1992, 1, 5));
}

}  // namespace
}  // namespace cz
