// The critical-error box against destinations that really fail: a directory
// (cannot be opened), /dev/full (the disk is full), commands that exit with
// an error, do not exist, or stop reading. Each answer: Retry, Ignore, Fail,
// Abort.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "entry/printer_destination.h"
#include "runtime/errors.h"
#include "runtime/keys/keys.h"
#include "runtime/program.h"
#include "runtime/report/report.h"
#include "runtime/screen/screen.h"
#include "runtime/settings.h"
#include "tests/runtime/report/printer_kit.h"
#include "tests/testkit/report/print_kit.h"

namespace cz {
namespace {

namespace fs = std::filesystem;
using testkit::Ending;
using testkit::PrintHarness;

using testkit::kFormBytes;
using testkit::print_form;
// Failed writes one print_form printout causes on a file or device, where each write is tried by
// itself. A command counts as a single write instead.
constexpr int kWrites = testkit::kFormWrites;

// Covers the screen with a known pattern, prints to a destination that may fail, and compares the
// cells afterwards. Queued keys and on_prompt must be set before print_to(), because the box asks
// while the printout runs.
class CriticalTest : public ::testing::Test {
 protected:
  CriticalTest() : under_(testkit::cover_the_screen()) {}
  void print_to(const std::string& destination) {
    set_printer_destination(parse_printer_destination(destination));
    ending_ = h.run(print_form);
  }
  void expect_screen_restored() {
    EXPECT_TRUE(screen_cells() == under_) << "the cells under the box did not come back";
  }

  // Declared before under_, so the harness exists by the time the constructor covers the screen.
  PrintHarness h;
  Ending ending_{Ending::kReturned, 0, ""};
  CellGrid under_;
};

TEST_F(CriticalTest, TheBoxShowsItsTextsAndHighlightsTheLetters) {
  fs::create_directory(h.dir.file("adir"));
  h.keys.on_prompt = [&](int n) {
    // Only the first prompt checks the box; the later ones just use up keys.
    if (n > 1) return;
    const auto& s = h.display.shown;
    // The box's left edge is screen column 12. The choice letter is 19 cells further in, which
    // gives column 31 below, with its opening bracket at 30.
    EXPECT_EQ(h.box_row(7), "╔════════════════════════════════════════════════════╗");
    EXPECT_EQ(h.box_row(8), "║                                                    ║");
    EXPECT_EQ(h.box_row(9), "║ Error on Printer                                   ║");
    EXPECT_EQ(h.box_row(10), "║ Printer off-line                                   ║");
    EXPECT_EQ(h.box_row(11), "║ Action:         (R)etry  - After correcting error  ║");
    EXPECT_EQ(h.box_row(12), "║                 (A)bort  - End this program!       ║");
    EXPECT_EQ(h.box_row(13), "║                 (F)ail   - Return error to program ║");
    EXPECT_EQ(h.box_row(14), "║                 (I)gnore - Error is not important  ║");
    EXPECT_EQ(h.box_row(15), "╚════════════════════════════════════════════════════╝");
    for (int r = 11; r <= 14; ++r) {
      EXPECT_EQ(s.at(r, 31).attr, 0x4E) << "row " << r;  // the letter
      EXPECT_EQ(s.at(r, 30).attr, 0x4F) << "row " << r;
    }
    // The covered screen has one letter per row, so row 6 must still show 'g' and row 16 'q',
    // directly above and below the box's left corner.
    EXPECT_EQ(s.at(6, 12).ch, 'a' + 6);  // outside the box: as it was
    EXPECT_EQ(s.at(16, 12).ch, 'a' + 16);
  };
  // Keys that are no choice are ignored; either case chooses.
  h.keys.answer({'x', key::Esc, key::Enter, key::CtrlEsc, 'i', 'I', 'i', 'I', 'i', 'I'});
  print_to(h.dir.file("adir"));
  EXPECT_EQ(ending_.kind, Ending::kReturned);
  // Prompts count keys asked for, not boxes: the four keys that choose nothing cost one each, then
  // every failed write takes one i or I.
  EXPECT_EQ(h.keys.prompts, 4 + kWrites);
  expect_screen_restored();
}

TEST_F(CriticalTest, IgnoreAndFailDropEachWriteAndThePrintoutGoesOn) {
  const testkit::BoxAnswer cases[] = {{'I', kNoError}, {'F', kAccessDenied}};
  for (const auto& c : cases) {
    fs::create_directory(h.dir.file("adir"));
    // The counter runs on across printouts of one harness, so each case starts it again.
    h.keys.prompts = 0;
    h.keys.answer_always(c.key);
    print_to(h.dir.file("adir"));
    EXPECT_EQ(ending_.kind, Ending::kReturned);
    EXPECT_EQ(h.keys.prompts, kWrites) << char(c.key);  // every write tried and asked about
    EXPECT_EQ(print_error(), c.recorded) << char(c.key);
    EXPECT_TRUE(fs::is_empty(h.dir.file("adir")));
    expect_screen_restored();
  }
}

TEST_F(CriticalTest, RetryWritesAgainOnceTheCauseIsGone) {
  const std::string target = h.dir.file("adir");
  fs::create_directory(target);
  // Runs while the box waits, before 'R' is taken, so the retry finds the name free and creates a
  // plain file there.
  h.keys.on_prompt = [&](int) { fs::remove(target); };  // the user makes room for the file
  h.keys.answer({'R'});
  print_to(target);
  EXPECT_EQ(ending_.kind, Ending::kReturned);
  EXPECT_EQ(h.keys.prompts, 1);
  // The write that failed is neither lost nor doubled.
  EXPECT_EQ(testkit::file_bytes(target), kFormBytes);
  EXPECT_EQ(print_error(), kNoError);
  expect_screen_restored();
}

TEST_F(CriticalTest, AFullDiskIsAPrinterOutOfPaper) {
  // substr counts bytes: the border character is three in UTF-8 and the blank one, so the message
  // starts at 4.
  h.keys.on_prompt = [&](int) { EXPECT_EQ(h.box_row(10).substr(4, 20), "Printer out of paper"); };
  h.keys.answer_always('F');
  // The device opens normally and fails only when written to, unlike the directory above.
  print_to("/dev/full");
  EXPECT_EQ(ending_.kind, Ending::kReturned);
  EXPECT_EQ(h.keys.prompts, kWrites);
  EXPECT_EQ(print_error(), kDiskFull);
}

TEST_F(CriticalTest, AbortEndsTheProgramWithTheCriticalErrorReport) {
  const struct {
    std::string destination;
    std::string report;
  } cases[] = {
      {"/dev/full",
       "cadenzo: PRINT /dev/full (write: No space left on device): error 39 CRITICAL ERROR ABORT"},
      {"|exit 3",
       "cadenzo: PRINT |exit 3 (the command exited with status 3): error 90 CRITICAL ERROR ABORT"},
      {"|no-such-command-for-cadenzo",
       "cadenzo: PRINT |no-such-command-for-cadenzo (the command was not found): error 90 "
       "CRITICAL ERROR ABORT"},
  };
  for (const auto& c : cases) {
    // One key is enough, since Abort ends the printout at its first failed write.
    h.keys.answer({'a'});
    print_to(c.destination);
    EXPECT_EQ(ending_.kind, Ending::kProgramEnded) << c.destination;
    EXPECT_EQ(ending_.exit_code, kExitFatal);
    EXPECT_EQ(ending_.report, c.report);
    // The program would end here; the next printout starts afresh.
    set_printer_destination(PrinterDestination::file(h.printer_file()));
    ASSERT_EQ(h.run(print_form).kind, Ending::kReturned);
    EXPECT_EQ(h.printed(), kFormBytes);
    // File destinations are appended to, so a file left here would give the next case two
    // printouts.
    fs::remove(h.printer_file());
  }
}

TEST_F(CriticalTest, ACommandGetsTheWholePrintoutOnItsInput) {
  // The relative name turns up in the harness directory, so the command must run there.
  print_to("|cat > piped.txt");
  EXPECT_EQ(ending_.kind, Ending::kReturned);
  EXPECT_EQ(h.keys.prompts, 0);
  EXPECT_EQ(testkit::file_bytes(h.dir.file("piped.txt")), kFormBytes);
}

TEST_F(CriticalTest, ACommandThatFailsIsOneWriteAndRetryRunsItAgainOverEverything) {
  // Fails until the user has made "ready"; then takes the printout.
  h.keys.on_prompt = [&](int n) {
    EXPECT_EQ(h.box_row(10).substr(4, 16), "Printer off-line");
    // The first retry still finds no file and fails; the second prompt creates it, so the third
    // run succeeds.
    if (n == 2) std::ofstream(h.dir.file("ready"));
  };
  h.keys.answer({'R', 'R'});
  print_to("|test -e ready && cat > piped.txt");
  EXPECT_EQ(ending_.kind, Ending::kReturned);
  EXPECT_EQ(h.keys.prompts, 2);
  // Exactly one copy shows that the retry sent the printout from its first byte.
  EXPECT_EQ(testkit::file_bytes(h.dir.file("piped.txt")), kFormBytes);
  expect_screen_restored();
}

TEST_F(CriticalTest, ACommandThatDoesNotExistOrExitsBadlyAsksOnceAndFailIsRecorded) {
  for (const char* command : {"|no-such-command-for-cadenzo", "|exit 3"}) {
    h.keys.prompts = 0;
    h.keys.answer({'F'});
    print_to(command);
    EXPECT_EQ(ending_.kind, Ending::kReturned) << command;
    EXPECT_EQ(h.keys.prompts, 1) << command;
    EXPECT_EQ(print_error(), kFileSystemError) << command;
    expect_screen_restored();
  }
}

TEST_F(CriticalTest, ACommandThatStopsReadingIsAFailedWrite) {
  h.keys.answer({'I'});
  // head leaves with status 0 after ten bytes, so only the broken pipe can reveal the failure. The
  // printout must be long enough to be still writing by then.
  set_printer_destination(parse_printer_destination("|head -c 10 > head.txt"));
  ASSERT_EQ(h.run(testkit::print_long).kind, Ending::kReturned);
  EXPECT_EQ(h.keys.prompts, 1);
  EXPECT_EQ(testkit::file_bytes(h.dir.file("head.txt")), "0123456789");
}

TEST_F(CriticalTest, AFileDestinationIsAppendedTo) {
  // The temporary stream closes at the end of the statement, so the text is in the file before
  // printing starts.
  std::ofstream(h.printer_file()) << "before";
  print_to(h.printer_file());
  print_to(h.printer_file());
  EXPECT_EQ(h.printed(), "before" + std::string(kFormBytes) + std::string(kFormBytes));
}

}  // namespace
}  // namespace cz
