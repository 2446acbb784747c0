// The browse engine through scripted keys, over a small list of its own:
// three rows of riders' names, with a two-field form over PERSON.
#include "records/browse.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/keys/keys.h"
#include "tests/records/small_screens.h"
#include "tests/testkit/data/data_files.h"
#include "tests/testkit/screen_kit.h"

namespace cz {
namespace {

using testkit::add_rider;
using testkit::DataFiles;
using testkit::Ending;
using testkit::rider;
using testkit::rider_names;
using testkit::ScreenHarness;
using testkit::Stroke;
using testkit::type;

// The list's name string carries this tag and kBrowse passes the same one, so the two must stay in
// step.
enum Tag { kRow = 1 };

// The list: 6 x 20 at row 5, column 10; its rows are screen rows 6 to 8, the
// bar columns 11 to 22, the names from column 12.
constexpr Item kListItems[] = {
    paint(2, 1, 3, 20, 0x71),
    catcher(1, 1).field(kBrowseEscCatcher),
    catcher(1, 1).field(kBrowseToList),
    group(3, 1, 1, 0, 2, local(0)),
    point(2, 2, 1, 12).select_colour(kReverse).field(kBrowseList),
    string(2, 3, 10).named(kRow),
};
// A list that does not meet the engine's layout rules stops the build here instead of failing in
// the key tests.
static_assert(is_browse_screen(kListItems));
const ScreenDesc kList{6, 20, 5, 10, 0x1E, kListItems};
// Item positions count from 1 inside the list, so item row 2 of a list at row 5 is screen row 5 +
// 2 - 1 = 6. This must change with kList, or rows() and bar() read the wrong cells.
constexpr int kFirstRow = 6;
// The same 3 as in the paint and group items of kListItems.
constexpr int kPageSize = 3;
const BrowseVariant kBrowse{kList, PER_BYNAME, var(PER.NAME), kRow, testkit::SMALLFORM};

// The list's rows as the screen shows them, trailing blanks removed.
std::vector<std::string> rows(const ScreenHarness& h) {
  std::vector<std::string> out;
  for (int r = 0; r < kPageSize; ++r) {
    std::string t = h.text(kFirstRow + r, 12, 10);
    // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text
    // is erased and an unused row compares equal to "". A record with a blank name looks the same.
    t.erase(t.find_last_not_of(' ') + 1);
    out.push_back(t);
  }
  return out;
}
// The row the bar is drawn on (the reverse of the list colour), 0 when none.
int bar(const ScreenHarness& h) {
  // Column 11 lies inside the bar but left of the names. The result counts from 1, which leaves 0
  // free to mean that no row is highlighted.
  for (int r = 0; r < kPageSize; ++r)
    if (h.attr(kFirstRow + r, 11) == 0x17) return r + 1;
  return 0;
}
// Needs both the colour just right of the list, which ends at column 29, and some text in the
// message area.
bool form_shown(const ScreenHarness& h) {
  return h.attr(testkit::kSmallMessageRow, 30) == 0x1E &&
         h.text(testkit::kSmallMessageRow, 31, 30).find_first_not_of(' ') != std::string::npos;
}

class BrowseTest : public testkit::ScreenTest<&PERSON, &BIKE> {
 protected:
  // The keys go behind whatever the test has already queued on h, steps given to then() included,
  // so a test can queue a deletion first and pass the key that follows it here.
  Ending run(const std::vector<Stroke>& keys) {
    type(h, keys);
    return h.run([] { browse(kBrowse); });
  }
};

// Seven names on three rows leave the last page, Eve to Gus, overlapping the second, Dee to Fay.
// Paging by whole pages and showing a full last page therefore give different results.
const std::vector<std::string> kSeven = {"Ann", "Bob", "Cy", "Dee", "Eve", "Fay", "Gus"};

TEST_F(BrowseTest, KeysMoveScrollAndPageThroughTheFile) {
  struct Case {
    const char* what;
    std::vector<std::string> names;  // added in this order
    std::vector<Stroke> keys;
    std::vector<std::string> rows;
    int bar;
  };
  using V = std::vector<std::string>;
  // Paging counts from the top row shown. Two PgDn go from Ann to Dee and then, with Gus alone
  // left, back up to Eve to fill the page. PgUp from there shows the three before Eve, which are
  // Bob, Cy and Dee, and not the page seen before.
  const Case cases[] = {
      {"the first page, the bar on its first row", kSeven, {}, {"Ann", "Bob", "Cy"}, 1},
      {"down inside the page moves the bar", kSeven, {key::Down}, {"Ann", "Bob", "Cy"}, 2},
      {"down on the bottom row scrolls one row",
       kSeven,
       {key::Down, key::Down, key::Down},
       {"Bob", "Cy", "Dee"},
       3},
      {"up on the top row scrolls back",
       kSeven,
       {key::Down, key::Down, key::Down, key::Up, key::Up, key::Up},
       {"Ann", "Bob", "Cy"},
       1},
      {"up on the first record does nothing", kSeven, {key::Up}, {"Ann", "Bob", "Cy"}, 1},
      {"down on the last record does nothing",
       kSeven,
       {key::CtrlPgDn, key::Down},
       {"Eve", "Fay", "Gus"},
       3},
      {"pgdn shows the next page", kSeven, {key::PgDn}, {"Dee", "Eve", "Fay"}, 1},
      {"pgdn with fewer left shows the last page, the bar on its row",
       kSeven,
       {key::Down, key::PgDn, key::PgDn},
       {"Eve", "Fay", "Gus"},
       2},
      {"pgdn on the last page shows it again",
       kSeven,
       {key::CtrlPgDn, key::PgDn},
       {"Eve", "Fay", "Gus"},
       3},
      {"pgup shows the page before",
       kSeven,
       {key::PgDn, key::PgDn, key::PgUp},
       {"Bob", "Cy", "Dee"},
       1},
      {"pgup on the first page shows it again",
       kSeven,
       {key::Down, key::PgUp},
       {"Ann", "Bob", "Cy"},
       2},
      {"ctrl-pgdn: the last page, the bar on its last row",
       kSeven,
       {key::CtrlPgDn},
       {"Eve", "Fay", "Gus"},
       3},
      {"ctrl-pgup: the first page, the bar on its first row",
       kSeven,
       {key::CtrlPgDn, key::CtrlPgUp},
       {"Ann", "Bob", "Cy"},
       1},
      {"characters and backspace have no role",
       kSeven,
       {key::Down, "x", key::Backspace},
       {"Ann", "Bob", "Cy"},
       2},
      {"a short page: down on its last row, then the bar is back on the first",
       {"Ann", "Bob"},
       {key::Down, key::Down},
       {"Ann", "Bob", ""},
       1},
      {"letter case does not order, equal names stay apart in the order added",
       {"bob", "Ann", "BOB"},
       {},
       {"Ann", "bob", "BOB"},
       1},
      {"pgdn with no more records after a short page keeps it",
       {"Ann", "Bob"},
       {key::PgDn},
       {"Ann", "Bob", ""},
       1},
      // A record whose name is blank has its row, which the bar goes to.
      {"the bar on the row without a name", {"Ann", ""}, {}, {"", "Ann", ""}, 1},
      {"down and up reach it", {"Ann", ""}, {key::Down, key::Up}, {"", "Ann", ""}, 1},
      {"records without names alone are a list, not an empty file",
       {"", ""},
       {key::Down},
       {"", "", ""},
       2},
  };
  for (const auto& c : cases) {
    // Each case starts with empty files of its own, made before the riders are added, so no case
    // sees the names of the one before.
    DataFiles fresh;
    ScreenHarness screen;
    for (const auto& n : c.names) add_rider(rider(n));
    type(screen, c.keys);
    Ending e = screen.run([] { browse(kBrowse); });
    // Running out of keys means the browse was still waiting for one; a browse that closed by
    // itself would give kReturned.
    EXPECT_EQ(e.kind, Ending::kKeysRanOut) << c.what;
    EXPECT_EQ(rows(screen), V(c.rows)) << c.what;
    EXPECT_EQ(bar(screen), c.bar) << c.what;
    EXPECT_EQ(screen.display.beeps, 0) << c.what;
  }
}

TEST_F(BrowseTest, EscAndCtrlEscLeaveGlRequestAsItWas) {
  for (int k : {key::Esc, key::CtrlEsc}) {
    DataFiles fresh;
    ScreenHarness screen;
    add_rider(rider("Ann"));
    // 7 is none of the requests 1 to 3 that the form is opened with, so a request written on the
    // way out would show.
    GL.REQUEST = 7;
    screen.keys.type({key::Down, k});
    EXPECT_EQ(screen.run([] { browse(kBrowse); }).kind, Ending::kReturned) << k;
    EXPECT_EQ(GL.REQUEST, 7) << k;
  }
}

TEST_F(BrowseTest, AddChangeAndDeleteThroughTheForm) {
  const std::vector<std::string> four = {"Ann", "Bob", "Cy", "Dee"};
  struct Case {
    const char* what;
    std::vector<Stroke> keys;
    std::vector<std::string> rows;
    int bar;
    std::vector<std::string> file;  // the names in key order afterwards
    // A case that leaves this out starts from the four names; the blank-name cases give their own.
    std::vector<std::string> names = {"Ann", "Bob", "Cy", "Dee"};  // added before
  };
  // The form has two fields, so Enter twice goes through both and stores, while Ctrl-Enter stores
  // from the first. After an add or change the page starts at that record even if rows stay empty
  // below it: Zed, last by name, stands alone. Deleting Zed leaves nothing from there on, so the
  // last full page, Bob to Dee, is shown.
  const Case cases[] = {
      {"ins adds; the page starts with the new record, the bar on it",
       {key::Ins, "Ben", key::Enter, key::Enter},
       {"Ben", "Bob", "Cy"},
       1,
       {"Ann", "Ben", "Bob", "Cy", "Dee"}},
      {"ins left with esc adds nothing, the bar stays",
       {key::Down, key::Ins, key::Esc},
       {"Ann", "Bob", "Cy"},
       2,
       four},
      {"enter changes; the page starts with the changed record",
       {key::Down, key::Enter, key::CtrlHome, "Cat", key::CtrlEnter},
       {"Cat", "Cy", "Dee"},
       1,
       {"Ann", "Cat", "Cy", "Dee"}},
      {"ctrl-enter on a row changes it as enter does",
       {key::Down, key::CtrlEnter, key::CtrlHome, "Zed", key::CtrlEnter},
       {"Zed", "", ""},
       1,
       {"Ann", "Cy", "Dee", "Zed"}},
      {"a change left with esc keeps the bar where it was",
       {key::Down, key::Enter, key::Esc},
       {"Ann", "Bob", "Cy"},
       2,
       four},
      {"del then enter deletes; the page is read again, the bar keeps its row",
       {key::Down, key::Del, key::Enter},
       {"Ann", "Cy", "Dee"},
       2,
       {"Ann", "Cy", "Dee"}},
      {"del then ctrl-enter deletes too",
       {key::Down, key::Del, key::CtrlEnter},
       {"Ann", "Cy", "Dee"},
       2,
       {"Ann", "Cy", "Dee"}},
      {"deleting the last record of a short page shows the last page",
       {key::Ins, "Zed", key::Enter, key::Enter, key::Del, key::Enter},
       {"Bob", "Cy", "Dee"},
       1,
       four},
      {"del then esc deletes nothing",
       {key::Down, key::Del, key::Esc},
       {"Ann", "Bob", "Cy"},
       2,
       four},
      {"enter changes a record whose name is blank",
       {key::Enter, "Abe", key::CtrlEnter},
       {"Abe", "", ""},
       1,
       {"", "Abe"},
       {"", ""}},
      {"del deletes it", {key::Del, key::Enter}, {"Ann", "", ""}, 1, {"Ann"}, {"Ann", ""}},
  };
  for (const auto& c : cases) {
    DataFiles fresh;
    ScreenHarness screen;
    for (const auto& n : c.names) add_rider(rider(n));
    type(screen, c.keys);
    Ending e = screen.run([] { browse(kBrowse); });
    EXPECT_EQ(e.kind, Ending::kKeysRanOut) << c.what;
    EXPECT_EQ(rows(screen), c.rows) << c.what;
    EXPECT_EQ(bar(screen), c.bar) << c.what;
    // The file is checked apart from the screen, so a page that looks right over a wrong file
    // still fails.
    EXPECT_EQ(rider_names(), c.file) << c.what;
  }
}

TEST_F(BrowseTest, AnEmptyFileOpensTheFormForAnAddAtOnce) {
  Ending e = run({});
  EXPECT_EQ(e.kind, Ending::kKeysRanOut);
  EXPECT_EQ(h.text(testkit::kSmallMessageRow, 31, 30), centre_text("Record will be Added", 30));
  EXPECT_EQ(h.display.cursor.row, testkit::kSmallNameRow);

  // Left with Esc while the file is still empty, the browse closes too.
  ScreenHarness esc;
  // One Esc has to close both the form and the browse; a return to the empty list would wait for
  // another key and end as kKeysRanOut.
  esc.keys.type({key::Esc});
  EXPECT_EQ(esc.run([] { browse(kBrowse); }).kind, Ending::kReturned);
  EXPECT_TRUE(rider_names().empty());

  // Completed, the first page shows with the bar on the new record.
  ScreenHarness added;
  added.keys.type_text("Ann");
  // The first Enter leaves the name, the second leaves the mileage, the last field, and stores the
  // record. The file is still empty here because both runs above added nothing.
  added.keys.type({key::Enter, key::Enter});
  EXPECT_EQ(added.run([] { browse(kBrowse); }).kind, Ending::kKeysRanOut);
  EXPECT_EQ(rows(added), (std::vector<std::string>{"Ann", "", ""}));
  EXPECT_EQ(bar(added), 1);
}

TEST_F(BrowseTest, DeletingTheOnlyRecordOpensTheFormForAnAdd) {
  add_rider(rider("Ann"));
  // Del opens the form and Enter confirms. With nothing left to list, the browse goes on to the
  // add form instead of closing.
  EXPECT_EQ(run({key::Del, key::Enter}).kind, Ending::kKeysRanOut);
  EXPECT_TRUE(rider_names().empty());
  EXPECT_EQ(h.text(testkit::kSmallMessageRow, 31, 30), centre_text("Record will be Added", 30));
}

// The three names are one key value, so the mileages 1, 2 and 3 mark which rider is which.
TEST_F(BrowseTest, EqualNamesAreFoundAgainByTheirPositions) {
  add_rider(rider("Ann", 1));
  add_rider(rider("ANN", 2));
  add_rider(rider("ann", 3));
  // Enter on the third row changes the third rider, not the first "ann".
  run({key::Down, key::Down, key::Enter, key::CtrlHome, "Amy", key::CtrlEnter});
  // Amy sorts before the others, and the two left keep the order they were added in.
  EXPECT_EQ(rider_names(), (std::vector<std::string>{"Amy", "Ann", "ANN"}));
  set(PER_BYNAME);
  next(PERSON);
  // scaled() counts hundredths, so a mileage of 3 is 300. Changing the first rider by mistake
  // would give 100.
  EXPECT_EQ(PER.PREVMILE.scaled(), 300);  // Amy is the former third "ann"
}

TEST_F(BrowseTest, HelpReadsTheHighlightedRecordAndComesBackToTheSameRow) {
  for (const auto& n : kSeven) add_rider(rider(n));
  std::string during_help;
  h.keys.type({key::PgDn, key::Down, key::F1});
  // Runs between F1 and Esc, while the help is open, and so catches the record in the buffer at
  // that moment. PgDn and Down have put the bar on Eve.
  h.keys.then([&] { during_help = PER.NAME.trimmed(); });
  h.keys.type({key::Esc});
  run({});
  EXPECT_EQ(during_help, "Eve");
  EXPECT_EQ(rows(h), (std::vector<std::string>{"Dee", "Eve", "Fay"}));
  EXPECT_EQ(bar(h), 2);
}

TEST_F(BrowseTest, ARecordThatVanishedUnderTheBar) {
  std::int32_t bob = 0;
  for (const auto& n : {"Ann", "Bob", "Cy", "Dee"}) {
    std::int32_t at = add_rider(rider(n));
    if (std::string_view(n) == "Bob") bob = at;
  }
  // Enter does not open the form: the list is found again where the record
  // stood.
  h.keys.type({key::Down});
  // Deletes Bob after the bar has reached him and before Enter, so the screen still lists a record
  // the file no longer has.
  h.keys.then([&] { testkit::delete_behind(PERSON, bob); });
  run({key::Enter});
  // The page restarts at the first record after Bob's place, so Ann is not on it and the third row
  // stays empty.
  EXPECT_EQ(rows(h), (std::vector<std::string>{"Cy", "Dee", ""}));
  EXPECT_EQ(bar(h), 1);
  EXPECT_EQ(h.display.beeps, 0);

  // Del does nothing at all.
  ScreenHarness del;
  // The files still hold Ann, Cy and Dee from the first half. Adding Bob again restores the list,
  // and his new position replaces the old one in bob.
  bob = add_rider(rider("Bob"));
  del.keys.type({key::Down});
  del.keys.then([&] { testkit::delete_behind(PERSON, bob); });
  del.keys.type({key::Del});
  del.run([] { browse(kBrowse); });
  // Bob still shows although he is gone from the file, because Del does not read the page again.
  EXPECT_EQ(rows(del), (std::vector<std::string>{"Ann", "Bob", "Cy"}));
  EXPECT_EQ(bar(del), 2);
  EXPECT_FALSE(form_shown(del));
}

TEST_F(BrowseTest, TheLastRecordVanishingUnderTheBarShowsTheLastPage) {
  add_rider(rider("Ann"));
  add_rider(rider("Bob"));
  std::int32_t cy = add_rider(rider("Cy"));
  h.keys.type({key::Down, key::Down});
  h.keys.then([&] { testkit::delete_behind(PERSON, cy); });
  run({key::Enter});
  // No record follows Cy's place, so the list falls back to the last page, which now holds two
  // names.
  EXPECT_EQ(rows(h), (std::vector<std::string>{"Ann", "Bob", ""}));
}

// The hooks a variant adds, recorded.
struct Recorder : BrowseHooks {
  std::vector<std::string> calls;
  void opened() override { calls.push_back("opened"); }
  // Counted rather than logged, since the test fixes a least number of calls and not where each
  // one falls among the others.
  void before_run() override { ++runs; }
  // The value comes back as e.extra in wanted_shown, which lets the log show which reading of the
  // record the page entry holds.
  double entry_extra() override { return PER.PREVMILE; }
  void wanted_shown(const PageEntry& e) override {
    calls.push_back("wanted " + std::to_string(static_cast<int>(e.extra)));
  }
  void before_form(int request) override {
    // The name is taken from the buffer at the time of the call: empty for an add, the chosen
    // rider for a change or a deletion.
    calls.push_back("before " + std::to_string(request) + " " + std::string(PER.NAME.trimmed()));
  }
  void after_form(int request, bool done) override {
    calls.push_back("after " + std::to_string(request) + (done ? " done" : " left"));
  }
  int runs = 0;
};

TEST_F(BrowseTest, HooksAreCalledWhereTheVariantsNeedThem) {
  add_rider(rider("Ann", 5));
  add_rider(rider("Bob", 6));
  Recorder rec;
  h.keys.type({key::Ins, key::Esc});  // an add left
  // Down reaches Bob, the first Enter opens him and the second moves on to the mileage.
  h.keys.type({key::Down, key::Enter, key::Enter, key::CtrlHome});
  h.keys.type_text("9");
  h.keys.type({key::Enter});            // Bob's mileage changed to 9
  h.keys.type({key::Del, key::Enter});  // Bob deleted
  h.run([&] { browse(kBrowse, rec); });
  // Requests are 1 for an add, 2 for a change and 3 for a deletion. The single "wanted" follows
  // the completed change and carries 9, not the old 6, so the entry was read after the record was
  // stored; the add that was left and the deletion log none.
  const std::vector<std::string> want = {"opened",       "before 1 ",    "after 1 left",
                                         "before 2 Bob", "after 2 done", "wanted 9",
                                         "before 3 Bob", "after 3 done"};
  EXPECT_EQ(rec.calls, want);
  EXPECT_GE(rec.runs, 6);
}

}  // namespace
}  // namespace cz
