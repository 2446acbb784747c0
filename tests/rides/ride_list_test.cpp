// SHOWRIDE: its screen cell for cell, and the total mileage through adds,
// changes, deletes, requests left undone and writes that failed.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "rides/rides.h"
#include "runtime/dates.h"
#include "runtime/keys/keys.h"
#include "runtime/screen/screen.h"
#include "tests/rides/rides_kit.h"
#include "tests/testkit/screen_kit.h"

namespace cz {
namespace {

using testkit::add_ride;
using testkit::delete_behind;
using testkit::Ending;
using testkit::expect_screen;
using testkit::file_total;
using testkit::ride_on;
using testkit::RideFiles;
using testkit::row_with;
using testkit::ScreenColour;
using testkit::ScreenHarness;
using testkit::Stroke;
using testkit::type;
using testkit::typed;

const std::int32_t kJan5 = day_number(1992, 1, 5), kFeb5 = day_number(1992, 2, 5);

// "Total Mileage:" as the list shows it: 12 characters from row 3, column 46.
std::string total(const ScreenHarness& h) {
  return h.text(3, 46, 12);
}
std::string shown(const std::string& t) {
  return std::string(12 - t.size(), ' ') + t;
}

class RideListTest : public testkit::ScreenTest<&LOG_FILE> {};

TEST_F(RideListTest, TheListIsDrawnCellForCell) {
  const std::vector<ScreenColour> colours = {
      {1, 21, 0x1E},  {3, 31, 0x1E},  {3, 46, 0x1E},  {5, 22, 0x1E}, {6, 21, 0x1E},  {6, 22, 0x71},
      {6, 35, 0x71},  {6, 36, 0x17},  {6, 45, 0x17},  {6, 46, 0x71}, {7, 37, 0x71},  {20, 60, 0x71},
      {20, 61, 0x1E}, {21, 22, 0x1E}, {22, 29, 0x1E}, {1, 20, 0x07}, {24, 30, 0x07},
  };
  add_ride(ride_on(day_number(2005, 12, 10), 100));
  add_ride(ride_on(kJan5, 10.5));
  add_ride(ride_on(kJan5, 2.25));  // two rides on one date: two rows, and both count
  h.run([] { SHOWRIDE(); });
  expect_screen(h,
                {
                    {1, "╔═══════════════════════════════════════╗"},
                    {2, "║ INS to Add and DEL to Delete a record ║"},
                    {3, "║         Total Mileage:       112.75   ║"},
                    {4, "║             DATE OF RIDE              ║"},
                    {5, "╠═══════════════════════════════════════╣"},
                    {6, "║                1/05/92                ║"},
                    {7, "║                1/05/92                ║"},
                    {8, "║               12/10/05                ║"},
                    {9, "║                                       ║", 20},
                    {21, "╠═══════════════════════════════════════╣"},
                    {22, "║       Press the F1 key for help       ║"},
                    {23, "╚═══════════════════════════════════════╝"},
                    {24, ""},
                },
                colours, {.col = 21});
}

struct Ride {
  std::int32_t date;
  double mile;
};

TEST_F(RideListTest, TheTotalFollowsWhatTheFormsCarriedOut) {
  auto add = [](std::vector<Stroke> keys) {
    keys.insert(keys.begin(), key::Ins);
    keys.push_back(key::CtrlEnter);
    return keys;
  };
  auto change_mile = [](const char* mile) {
    return std::vector<Stroke>{key::Enter, key::Enter, key::CtrlHome, mile, key::CtrlEnter};
  };
  const std::vector<Ride> one{{kJan5, 10.5}}, two{{kJan5, 10.5}, {kFeb5, 5}};
  const std::vector<Ride> forty(40, {kJan5, 1.25});
  struct Case {
    const char* what;
    std::vector<Ride> rides;
    std::vector<Stroke> keys;  // typed in the list
    const char* total;
  };
  const Case cases[] = {
      {"the rides of the file", two, {}, "15.50"},
      {"more rides than a page", forty, {}, "50.00"},
      {"the largest total the field shows", {{kJan5, 9999999.99}}, {}, "9,999,999.99"},
      {"a total too large for it", {{kJan5, 9999999.99}, {kJan5, 0.01}}, {}, "************"},
      {"an add", one, add(typed({"020592", "1.75"})), "12.25"},
      {"the add an empty file starts with",
       {},
       {key::CtrlHome, "020592", key::Enter, key::CtrlHome, "3.5", key::CtrlEnter},
       "3.50"},
      {"a change of the mileage from 10.50 to 12.25", two, change_mile("12.25"), "17.25"},
      {"a change of the comments only",
       two,
       {key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, key::Enter, "windy",
        key::CtrlEnter},
       "15.50"},
      {"a change of the date", two, {key::Enter, key::CtrlHome, "030592", key::CtrlEnter}, "15.50"},
      {"a delete", two, {key::Del, key::Enter}, "5.00"},
      {"one of two rides on one date deleted",
       {{kJan5, 1.25}, {kJan5, 2.5}},
       {key::Down, key::Del, key::Enter},
       "1.25"},
      // The list of an empty file cannot wait: the form opens for an add at
      // once, and the total it leaves with is that ride's alone.
      {"the last ride deleted, then an add",
       one,
       {key::Del, key::Enter, key::CtrlHome, "020592", key::Enter, key::CtrlHome, "2",
        key::CtrlEnter},
       "2.00"},
      {"an add left from its first field", one, {key::Ins, key::Esc}, "10.50"},
      {"an add left with ctrl-esc",
       one,
       {key::Ins, key::CtrlHome, "020592", key::Enter, key::CtrlHome, "7", key::CtrlEsc},
       "10.50"},
      {"a change left with ctrl-esc",
       one,
       {key::Enter, key::Enter, key::CtrlHome, "99", key::CtrlEsc},
       "10.50"},
      {"a change left with esc", one, {key::Enter, key::Esc}, "10.50"},
      {"a delete left at the confirmation", one, {key::Del, key::Esc}, "10.50"},
      {"a change left undone adds nothing when the page is read again",
       two,
       {key::Enter, key::Enter, key::CtrlHome, "99", key::CtrlEsc, key::CtrlPgDn, key::CtrlPgUp,
        key::PgDn, key::F1, key::Esc},
       "15.50"},
      {"an add after a change left undone counts once",
       one,
       {key::Enter, key::CtrlEsc, key::Ins, key::CtrlHome, "020592", key::Enter, key::CtrlHome, "1",
        key::CtrlEnter},
       "11.50"},
  };
  for (const auto& c : cases) {
    RideFiles fresh;
    ScreenHarness list;
    for (const Ride& r : c.rides) add_ride(ride_on(r.date, r.mile));
    type(list, c.keys);
    Ending e = list.run([] { SHOWRIDE(); });
    EXPECT_EQ(e.kind, Ending::kKeysRanOut) << c.what;  // waiting in the list
    EXPECT_EQ(total(list), shown(c.total)) << c.what;
    // The file holds what the total says.
    EXPECT_EQ(format_number(file_total() / 100.0, Picture::N(12, 2)), shown(c.total)) << c.what;
  }
}

// When the highlighted ride has vanished (another program deleted it), Enter
// calls no form and the total keeps it; and a request before it, undone or
// a delete, leaves nothing that the page shown next could add.
TEST_F(RideListTest, ARideThatVanishedChangesNothing) {
  const std::int32_t a = add_ride(ride_on(kJan5, 10.5));
  add_ride(ride_on(kFeb5, 5));
  const std::int32_t c = add_ride(ride_on(day_number(1992, 3, 5), 2));
  add_ride(ride_on(day_number(1992, 4, 5), 1));
  std::vector<std::string> totals;
  auto look = [&] { h.keys.then([&] { totals.push_back(total(h)); }); };
  type(h, {key::Enter, key::CtrlEsc});  // a change of A left undone
  h.keys.then([&] { delete_behind(LOG_FILE, a); });
  type(h, {key::Enter});  // A is gone: the page starts at B
  look();
  type(h, {key::Del, key::Enter});  // B deleted: C on the top row
  look();
  h.keys.then([&] { delete_behind(LOG_FILE, c); });
  type(h, {key::Enter});  // C is gone: the page starts at D
  Ending e = h.run([] { SHOWRIDE(); });
  EXPECT_EQ(e.kind, Ending::kKeysRanOut);
  totals.push_back(total(h));
  EXPECT_EQ(totals, (std::vector<std::string>{shown("18.50"), shown("13.50"), shown("13.50")}));
  EXPECT_EQ(h.text(6, 37, 8), " 4/05/92");
}

// A write that fails: the stop box, Enter to go on; the total stays as the
// file is, and the next request that is carried out counts as it should.
TEST(RideListFaults, AFailedWriteLeavesTheTotalAsTheFileIs) {
  cz::testkit::FaultVfs& vfs = cz::testkit::FaultVfs::instance();
  const struct {
    const char* what;
    std::vector<Stroke> keys;  // up to the key that writes
    int write;                 // that key
  } cases[] = {
      {"an add",
       {key::Ins, key::CtrlHome, "020592", key::Enter, key::CtrlHome, "2"},
       key::CtrlEnter},
      {"a change", {key::Enter, key::Enter, key::CtrlHome, "12.25"}, key::CtrlEnter},
      {"a delete", {key::Del}, key::Enter},
  };
  for (const auto& c : cases) {
    RideFiles files(true);
    ScreenHarness h;
    add_ride(ride_on(kJan5, 10.5));
    std::string box;
    type(h, c.keys);
    h.keys.then([&] { vfs.fail_growth_after(0, SQLITE_FULL); });
    h.keys.type(c.write);
    h.keys.then([&] {
      box = row_with(h, "Error:");
      vfs.reset();
    });
    h.keys.type(key::Enter);  // past the stop box
    h.keys.then([&] { EXPECT_EQ(total(h), shown("10.50")) << c.what; });
    type(h, {key::Enter, key::Enter, key::CtrlHome, "12.25", key::CtrlEnter});
    Ending e = h.run([] { SHOWRIDE(); });
    EXPECT_EQ(e.kind, Ending::kKeysRanOut) << c.what;
    EXPECT_NE(box.find("Error: DISK IS FULL"), std::string::npos) << c.what << ": " << box;
    EXPECT_EQ(total(h), shown("12.25")) << c.what;
    EXPECT_EQ(file_total(), 1225) << c.what;
  }
}

}  // namespace
}  // namespace cz
