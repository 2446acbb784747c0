// The five printouts, in-process over real data files, byte for byte against
// the golden files in golden/ (printer bytes in the visible form of
// tests/testkit/report/print_kit.h: <CR>, <FF>, <LF*n> and a line break).
#include "printouts/printouts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "data/declarations.h"
#include "runtime/keys/keys.h"
#include "tests/printouts/print_fixtures.h"
#include "tests/testkit/report/print_kit.h"

namespace cz {
namespace {

using testkit::Ending;
using testkit::golden;
using testkit::PrintoutHarness;
using testkit::visible;

struct GoldenCase {
  const char* golden;
  void (*procedure)();
  int rides, bikes, riders;
};
const GoldenCase kGoldenCases[] = {
    {"prtlog_0.txt", PRTLOG, 0, 0, 0},    // one page: header, 62 LFs, footer
    {"prtlog_1.txt", PRTLOG, 1, 0, 0},    //
    {"prtlog_7.txt", PRTLOG, 7, 0, 0},    // 56 of 62 lines: one page
    {"prtlog_8.txt", PRTLOG, 8, 0, 0},    // the eighth ride starts page 2
    {"prtbike_0.txt", PRTBIKE, 0, 0, 0},  // title, CR, CR, a whole page of padding
    {"prtbike_1.txt", PRTBIKE, 0, 1, 0},  //
    {"prtbike_2.txt", PRTBIKE, 0, 2, 0},  // two pages parted by 27 LFs; bianchi first
    {"prtname_0.txt", PRTNAME, 0, 0, 0},  // empty line, 63 LFs, footer
    {"prtname_1.txt", PRTNAME, 0, 0, 1},  //
    {"prtname_6.txt", PRTNAME, 0, 0, 6},  // 60 of 63 lines: one page
    {"prtname_7.txt", PRTNAME, 0, 0, 7},  // the seventh rider starts page 2
    {"prtempty.txt", PRTEMPTY, 0, 0, 0},  // 1770 + 17 characters, no FF
    {"prtreg.txt", PRTREG, 0, 0, 0},      // 703 + 27 characters, no FF
};

class GoldenTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenTest, PrintsTheGoldenBytes) {
  const GoldenCase& c = GetParam();
  PrintoutHarness h;
  testkit::make_data_files();
  testkit::add_rides(c.rides);
  testkit::add_bikes(c.bikes);
  testkit::add_riders(c.riders);
  PER = PersonRecord{};
  PER.NAME = testkit::kTitleRider;  // the titles show all 25 characters
  ASSERT_EQ(h.run(c.procedure).kind, Ending::kReturned);
  EXPECT_EQ(visible(h.printed()), golden(c.golden));
  EXPECT_EQ(h.keys.prompts, 0);
}

INSTANTIATE_TEST_SUITE_P(Printouts, GoldenTest, ::testing::ValuesIn(kGoldenCases),
                         [](const auto& info) {
                           std::string n = info.param.golden;
                           return n.substr(0, n.find('.'));
                         });

// The characters each structure sends, as its table states them.
TEST(Printouts, TheFormsSendTheirStatedCharacterCounts) {
  PrintoutHarness h;
  ASSERT_EQ(h.run(PRTEMPTY).kind, Ending::kReturned);
  // CR (title), CR (header), the form, CR (closing), CR, 13 LFs, CR.
  EXPECT_EQ(h.printed().size(), 2 + 1770 + 1 + 1 + 13 + 1);
  std::filesystem::remove(h.printer_file());
  ASSERT_EQ(h.run(PRTREG).kind, Ending::kReturned);
  // The form is 703 characters.
  EXPECT_EQ(h.printed().size(), 2 + 703 + 1 + 1 + 23 + 1);
  EXPECT_EQ(h.printed().find('\f'), std::string::npos);
}

TEST(Printouts, PageNumbersRunOnFromOnePrintoutToTheNext) {
  PrintoutHarness h;
  testkit::make_data_files();
  testkit::add_rides(8);
  ASSERT_EQ(h.run(PRTREG).kind, Ending::kReturned);  // page 1, unnumbered
  std::filesystem::remove(h.printer_file());
  ASSERT_EQ(h.run(PRTLOG).kind, Ending::kReturned);
  const std::string out = visible(h.printed());
  EXPECT_NE(out.find("PAGE   2<CR>"), std::string::npos) << out;
  EXPECT_NE(out.find("PAGE   3<CR>"), std::string::npos) << out;
  EXPECT_EQ(out.find("PAGE   1<CR>"), std::string::npos) << out;
  EXPECT_EQ(GL.PAGENO, 3);
  // The listing's last page: the footer padding left the line number past
  // the page's 62 detail lines and the footer's 2.
  EXPECT_EQ(GL.LINENO, 3 + 8 + 54 + 2);
}

TEST(Printouts, APageNumberPast999StaysAt999) {
  PrintoutHarness h;
  testkit::make_data_files();
  GL.PAGENO = 998;
  ASSERT_EQ(h.run(PRTNAME).kind, Ending::kReturned);
  ASSERT_EQ(h.run(PRTNAME).kind, Ending::kReturned);
  EXPECT_EQ(GL.PAGENO, 999);
  EXPECT_NE(visible(h.printed()).rfind("PAGE 999<CR>"), std::string::npos);
}

// ---- the rider's name in the titles -----------------------------------------

std::string log_title(const std::string& printed) {
  return printed.substr(1 + 18, 25);  // after the title report's CR and 18 blanks
}

TEST(Printouts, TheLogBookNamesTheRiderTheRidersPrintoutLeftInTheBuffer) {
  PrintoutHarness h;
  testkit::make_data_files();
  testkit::add_riders(7);
  close(PERSON);  // as after start-up: no rider read yet
  open(PERSON);
  PER = PersonRecord{};
  ASSERT_EQ(h.run(PRTNAME).kind, Ending::kReturned);
  EXPECT_EQ(PER.NAME, "Zachary Quentin Longname");  // the last one printed
  std::filesystem::remove(h.printer_file());
  ASSERT_EQ(h.run(PRTLOG).kind, Ending::kReturned);
  EXPECT_EQ(log_title(h.printed()), "Zachary Quentin Longname ");
  std::filesystem::remove(h.printer_file());
  ASSERT_EQ(h.run(PRTBIKE).kind, Ending::kReturned);
  EXPECT_EQ(h.printed().substr(37, 25), "Zachary Quentin Longname ");
}

TEST(Printouts, TheRidersPrintoutReadsAgainTheRiderABrowseReadLast) {
  PrintoutHarness h;
  testkit::make_data_files();
  testkit::add_riders(7);
  get(PERSON, 2);  // a browse read "bob jones" and blanked the buffer for its page
  ASSERT_EQ(errorcode(), 0);
  clear(PERSON);
  ASSERT_EQ(h.run(PRTNAME).kind, Ending::kReturned);
  EXPECT_EQ(PER.NAME, "bob jones");
  EXPECT_EQ(pointer(PERSON), 2);
}

TEST(Printouts, AnEmptyRidersFileLeavesNulsThatTheLogBookTitlePrints) {
  PrintoutHarness h;
  testkit::make_data_files();
  ASSERT_EQ(h.run(PRTNAME).kind, Ending::kReturned);
  EXPECT_EQ(PER.NAME.view(), std::string(25, '\0'));
  std::filesystem::remove(h.printer_file());
  ASSERT_EQ(h.run(PRTLOG).kind, Ending::kReturned);
  EXPECT_EQ(log_title(h.printed()), std::string(25, '\0'));
}

// The log book reads only the fields it prints, yet leaves the last ride
// whole in the buffer, as reading every ride in date order would.
TEST(Printouts, WithNoCurrentRideTheLogBookLeavesTheLastRideWholeInTheBuffer) {
  PrintoutHarness h;
  testkit::make_data_files();
  testkit::add_rides(8);
  close(LOG_FILE);  // as after start-up: no ride read yet
  open(LOG_FILE);
  ASSERT_EQ(h.run(PRTLOG).kind, Ending::kReturned);
  const LogRecord printed = LOG;
  const std::int32_t current = pointer(LOG_FILE);
  LOG = LogRecord{};
  set(LOG_BYDATE);
  std::int32_t last = 0;
  for (next(LOG_FILE); errorcode() == 0; next(LOG_FILE)) last = pointer(LOG_FILE);
  get(LOG_FILE, last);
  EXPECT_EQ(current, last);
  EXPECT_EQ(std::memcmp(&printed, &LOG, sizeof LOG), 0);
  EXPECT_TRUE(printed.BIKE == "Colnago Super");
}

TEST(Printouts, TheBlankFormsLeaveTheBuffersAlone) {
  PrintoutHarness h;
  PER.NAME = "Someone";
  LOG.MILE = 12.5;
  ASSERT_EQ(h.run(PRTEMPTY).kind, Ending::kReturned);
  ASSERT_EQ(h.run(PRTREG).kind, Ending::kReturned);
  EXPECT_EQ(PER.NAME, "Someone");
  EXPECT_EQ(LOG.MILE, 12.5);
  EXPECT_EQ(h.keys.polls, 0);  // and read no key
}

// ---- Ctrl-Esc ---------------------------------------------------------------

TEST(Printouts, CtrlEscStopsAfterTheCurrentRideWithThePagesFooter) {
  PrintoutHarness h;
  testkit::make_data_files();
  testkit::add_rides(8);
  PER.NAME = testkit::kTitleRider;
  // Other keys, plain Esc among them, are read and dropped; Ctrl-Esc after
  // the second ride stops the printout there and leaves the F1 after it.
  h.keys.at_poll(1, {key::Esc, 'x', key::Enter});
  h.keys.at_poll(2, {key::CtrlEsc, key::F1});
  ASSERT_EQ(h.run(PRTLOG).kind, Ending::kReturned);
  EXPECT_EQ(h.keys.polls, 2);
  EXPECT_EQ(h.keys.waiting(), 1u);
  const std::string full = golden("prtlog_8.txt");
  // The first two rides as the whole printout has them, then no closing CR:
  // the footer sequence at once, with the padding of 62 - 16 lines.
  const std::string two_rides = full.substr(0, full.find("<CR>  1/05/92           5.00"));
  EXPECT_EQ(visible(h.printed()), two_rides +
                                      "<CR><CR><LF*47>\n"
                                      "<CR>                                    PAGE   1<CR><LF>\n"
                                      "<CR><FF><CR>");
  // The ride last read before the printout is current again.
  EXPECT_EQ(pointer(LOG_FILE), 8);
}

TEST(Printouts, CtrlEscAfterTheLastRecordStillEndsThePrintoutAsUsual) {
  PrintoutHarness h;
  testkit::make_data_files();
  testkit::add_riders(1);
  h.keys.at_poll(2, {key::CtrlEsc});  // the poll after the closing detail
  ASSERT_EQ(h.run(PRTNAME).kind, Ending::kReturned);
  EXPECT_EQ(visible(h.printed()), golden("prtname_1.txt"));
}

}  // namespace
}  // namespace cz
