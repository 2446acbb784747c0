// The update form engine through scripted keys, over a small form of its own
// (a name and a mileage over PERSON).
#include "records/form.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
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
using testkit::kSmallForm;
using testkit::kSmallMessageRow;
using testkit::kSmallMileRow;
using testkit::kSmallNameRow;
using testkit::prepare_request;
using testkit::rider;
using testkit::rider_names;
using testkit::row_with;
using testkit::ScreenHarness;
using testkit::Stroke;
using testkit::type;

using Names = std::vector<std::string>;

std::string message_line(const ScreenHarness& h) {
  return h.text(kSmallMessageRow, 31, 30);
}

// The form run as a browse calls it for `request` on the rider at
// `position`, the keys typed.
Ending run_form(ScreenHarness& h, int request, std::int32_t position,
                const std::vector<Stroke>& keys) {
  prepare_request(PERSON, request, position);
  type(h, keys);
  return h.run([] { update_form(kSmallForm); });
}

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ann_ = add_rider(rider("Ann", 1));
    bob_ = add_rider(rider("Bob", 2));
  }
  testkit::ShortLockWait short_lock_wait;  // for the locked file's stop box
  DataFiles files;
  std::int32_t ann_ = 0, bob_ = 0;
};

TEST_F(FormTest, TheMessageLineShowsTheRequestCentred) {
  const struct {
    int request;
    const char* message;
  } cases[] = {
      {1, "Record will be Added"}, {2, "Record will be Changed"}, {3, "Press Enter to Delete"}};
  for (const auto& c : cases) {
    ScreenHarness h;
    run_form(h, c.request, bob_, {});
    EXPECT_EQ(message_line(h), centre_text(c.message, 30)) << c.request;
    EXPECT_EQ(GL.MSG, centre_text(c.message, 30)) << c.request;
  }
}

TEST_F(FormTest, LeavingWithoutTheRequestWritesNothing) {
  struct Case {
    const char* what;
    int request;
    std::vector<Stroke> keys;
  };
  const Case cases[] = {
      {"esc in the first entry, nothing typed", 1, {key::Esc}},
      {"ctrl-esc after typing", 1, {"Cy", key::Enter, key::CtrlEsc}},
      {"ctrl-esc in a change", 2, {key::CtrlHome, "Zed", key::CtrlEsc}},
      {"esc puts back a changed field, then esc goes back and out",
       2,
       {key::CtrlHome, "Zed", key::Esc, key::Esc, key::Esc, key::Esc}},
      {"esc at the delete confirmation", 3, {key::Esc}},
      {"up at the confirmation, then esc", 3, {key::Up, key::Esc}},
  };
  for (const auto& c : cases) {
    ScreenHarness h;
    Ending e = run_form(h, c.request, bob_, c.keys);
    EXPECT_EQ(e.kind, Ending::kReturned) << c.what;
    EXPECT_EQ(GL.REQUEST, c.request) << c.what;
    EXPECT_EQ(rider_names(), (Names{"Ann", "Bob"})) << c.what;
    get(PERSON, bob_);
    EXPECT_EQ(PER.PREVMILE.scaled(), 200) << c.what;
  }
}

TEST_F(FormTest, CompletingCarriesTheRequestOut) {
  struct Case {
    const char* what;
    int request;
    std::vector<Stroke> keys;
    Names file;
  };
  const Case cases[] = {
      {"enter through every field adds", 1, {"Cy", key::Enter, key::Enter}, {"Ann", "Bob", "Cy"}},
      {"down completes a field as enter does",
       1,
       {"Cy", key::Down, key::Down},
       {"Ann", "Bob", "Cy"}},
      {"ctrl-enter in the first entry adds with the rest as cleared",
       1,
       {"Cy", key::CtrlEnter},
       {"Ann", "Bob", "Cy"}},
      {"enter through a change rewrites",
       2,
       {key::CtrlHome, "Al", key::Enter, key::Enter},
       {"Al", "Ann"}},
      {"enter at the confirmation deletes", 3, {key::Enter}, {"Ann"}},
      {"ctrl-enter at the confirmation deletes too", 3, {key::CtrlEnter}, {"Ann"}},
  };
  for (const auto& c : cases) {
    DataFiles fresh;
    ScreenHarness h;
    add_rider(rider("Ann", 1));
    std::int32_t bob = add_rider(rider("Bob", 2));
    Ending e = run_form(h, c.request, bob, c.keys);
    EXPECT_EQ(e.kind, Ending::kReturned) << c.what;
    EXPECT_EQ(GL.REQUEST, 0) << c.what;
    EXPECT_EQ(rider_names(), c.file) << c.what;
  }
}

TEST_F(FormTest, AnAddOrChangeLeavesTheWrittenRecordCurrentAndInTheBuffer) {
  ScreenHarness h;
  run_form(h, 1, 0, {"Cy", key::Enter, key::CtrlHome, "7", key::Enter});
  EXPECT_EQ(PER.NAME, "Cy");
  std::int32_t at = pointer(PERSON);
  ASSERT_GT(at, 0);
  get(PERSON, at);
  EXPECT_EQ(PER.PREVMILE.scaled(), 700);

  ScreenHarness change;
  run_form(change, 2, ann_, {key::CtrlEnter});  // stored as it was read
  EXPECT_EQ(pointer(PERSON), ann_);
  EXPECT_EQ(PER.NAME, "Ann");
  EXPECT_EQ(PER.PREVMILE.scaled(), 100);
}

TEST_F(FormTest, TheConfirmationBeepsAtOtherKeysAndWaitsAgain) {
  ScreenHarness h;
  Ending e = run_form(h, 3, bob_, {"y", key::Up, key::F(2)});
  EXPECT_EQ(e.kind, Ending::kKeysRanOut);
  EXPECT_EQ(h.display.beeps, 2);
  EXPECT_EQ(rider_names(), (Names{"Ann", "Bob"}));
  // The entries show the record while the confirmation waits.
  EXPECT_EQ(h.text(kSmallNameRow, 31, 10), "Bob       ");
  EXPECT_EQ(h.text(kSmallMileRow, 31, 9), "     2.00");
  run_form(h, 3, bob_, {key::Enter});
  EXPECT_EQ(rider_names(), (Names{"Ann"}));
}

TEST_F(FormTest, HelpKeepsWhatWasTypedAndTheRequest) {
  ScreenHarness h;
  std::int16_t request_in_help = -1;
  type(h, {key::CtrlHome, "Jo", key::F1});
  h.keys.then([&] { request_in_help = GL.REQUEST; });
  // Enter leaves the help (which sets GL.REQUEST to 0); the form puts its
  // request back and waits in the name again, the typed text taken.
  type(h, {key::Enter});
  Ending e = run_form(h, 2, bob_, {});
  EXPECT_EQ(e.kind, Ending::kKeysRanOut);
  EXPECT_EQ(request_in_help, 2);
  EXPECT_EQ(GL.REQUEST, 2);
  EXPECT_EQ(PER.NAME, "Jo");
  EXPECT_EQ(h.display.cursor.row, kSmallNameRow);
  EXPECT_EQ(h.text(kSmallNameRow, 31, 10), "Jo        ");
}

// Another connection holds the data file locked for its life, as another
// program would.
class Locker {
 public:
  Locker() {
    sqlite3_open("PERSON.DAT", &db_);
    EXPECT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  ~Locker() { sqlite3_close_v2(db_); }

 private:
  sqlite3* db_ = nullptr;
};

TEST_F(FormTest, AFailedWriteShowsTheStopBoxAndChangesNothing) {
  const struct {
    int request;
    const char* text;
  } cases[] = {{1, "Error: FILE IS LOCKED Adding to "},
               {2, "Error: FILE IS LOCKED Changing P"},
               {3, "Error: FILE IS LOCKED Deleting f"}};
  for (const auto& c : cases) {
    ScreenHarness h;
    std::string box;
    if (c.request == 3) {
      type(h, {key::Enter});
    } else {
      type(h, {"Cy", key::CtrlEnter});
    }
    h.keys.then([&] { box = row_with(h, "Error:"); });
    type(h, {key::Enter});  // continue past the stop box
    prepare_request(PERSON, c.request, bob_);
    {
      Locker lock;
      Ending e = h.run([] { update_form(kSmallForm); });
      EXPECT_EQ(e.kind, Ending::kReturned) << c.request;
    }
    EXPECT_NE(box.find(c.text), std::string::npos) << box;
    EXPECT_EQ(box.find(std::string(c.text) + "E"), std::string::npos) << "cut to 32: " << box;
    EXPECT_EQ(GL.REQUEST, c.request) << "the request was not carried out";
    EXPECT_EQ(rider_names(), (Names{"Ann", "Bob"})) << c.request;
  }
}

TEST_F(FormTest, EscInTheStopBoxEndsTheProgram) {
  ScreenHarness h;
  prepare_request(PERSON, 1);
  type(h, {"Cy", key::CtrlEnter, key::Esc});
  Locker lock;
  Ending e = h.run([] { update_form(kSmallForm); });
  EXPECT_EQ(e.kind, Ending::kProgramEnded);
  EXPECT_EQ(e.exit_code, 1);
}

TEST(FailureText, IsCutTo32Characters) {
  EXPECT_EQ(failure_text("DISK IS FULL", 1, "BIKE"), "Error: DISK IS FULL Adding to BI");
  EXPECT_EQ(failure_text("RECORD NOT AVAILABLE1", 1, "PERSON"), "Error: RECORD NOT AVAILABLE1 Add");
  EXPECT_EQ(failure_text("X", 2, "LOG"), "Error: X Changing LOG");
  EXPECT_EQ(failure_text("X", 3, "GEAR"), "Error: X Deleting from GEAR");
}

// Hooks: a refresh counter and a check on the mileage.
struct Checked : FormHooks {
  int refreshes = 0;
  void refresh() override { ++refreshes; }
  bool accept(int field) override { return field != testkit::kSmallMile || PER.PREVMILE <= 100; }
};

TEST_F(FormTest, ARefusedFieldBeepsAndWaitsInItAgain) {
  ScreenHarness h;
  Checked hooks;
  prepare_request(PERSON, 1);
  int waiting_in = 0;
  type(h, {"Cy", key::Enter, key::CtrlHome, "150", key::Enter});
  h.keys.then([&] { waiting_in = h.display.cursor.row; });
  type(h, {key::CtrlHome, "50", key::Enter});
  Ending e = h.run([&] { update_form(kSmallForm, hooks); });
  EXPECT_EQ(e.kind, Ending::kReturned);
  EXPECT_EQ(h.display.beeps, 1);
  EXPECT_EQ(waiting_in, kSmallMileRow);
  EXPECT_EQ(rider_names(), (Names{"Ann", "Bob", "Cy"}));
  EXPECT_EQ(PER.PREVMILE.scaled(), 5000);
}

TEST_F(FormTest, TheRefreshStepIsSkippedWhileACompletionPassMovesOn) {
  const struct {
    const char* what;
    std::vector<Stroke> keys;
    int refreshes;
  } cases[] = {
      // Before the first run, after field 1, and before each wait.
      {"enter through the fields", {key::Enter, key::Enter}, 4},
      // Before the first run, after field 1, and as the pass starts.
      {"ctrl-enter in the first entry", {key::CtrlEnter}, 3},
  };
  for (const auto& c : cases) {
    ScreenHarness h;
    Checked hooks;
    prepare_request(PERSON, 1);
    type(h, c.keys);
    h.run([&] { update_form(kSmallForm, hooks); });
    EXPECT_EQ(hooks.refreshes, c.refreshes) << c.what;
  }
}

TEST_F(FormTest, WithoutARequestTheCompletionWritesNothing) {
  ScreenHarness h;
  Ending e = run_form(h, 0, 0, {"Cy", key::Enter, key::Enter});
  EXPECT_EQ(e.kind, Ending::kReturned);
  EXPECT_EQ(GL.REQUEST, 0);
  EXPECT_EQ(rider_names(), (Names{"Ann", "Bob"}));
}

}  // namespace
}  // namespace cz
