// The report service: page overflow, the header and footer sequences with
// their padding, the counters and the four field kinds, on small reports of
// the tests' own, printed to a real file.
#include "runtime/report/report.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/dates.h"
#include "runtime/report/layout.h"
#include "tests/testkit/report/print_kit.h"

namespace cz {
namespace {

using testkit::PrintHarness;
using testkit::visible;

Decimal<3, 0> page, line;

// A page of 5 detail lines with a header and a footer of one line each; the
// footer shows the page number.
extern const Report kPaged;
const Structure kHead{&kPaged, "HEAD\r\n"};
const ReportField kFootFields[] = {literal(2, 1, "P"), formatted(2, 2, Picture::N(3), var(page))};
const Structure kFoot{&kPaged, "\n\rP   \r\f", kFootFields};
const Report kPaged{5, var(page), var(line), &kHead, &kFoot};
const Structure kTwo{&kPaged, "two\r\n\n"};
const Structure kOne{&kPaged, "one\r\n"};
const Structure kSeven{&kPaged, "seven\n\n\n\n\n\n\n"};

// No footer: no padding either.
extern const Report kBare;
const Structure kBareHead{&kBare, "top\r\n"};
const Report kBare{2, var(page), var(line), &kBareHead};
const Structure kBareLine{&kBare, "x\r\n"};

// No paging at all.
extern const Report kEndless;
const Structure kEndlessFoot{&kEndless, "end"};
const Report kEndless{0, {}, {}, nullptr, &kEndlessFoot};
const Structure kEndlessLine{&kEndless, "y\n"};

class ReportTest : public ::testing::Test {
 protected:
  ReportTest() {
    page = 0;
    line = 0;
  }
  std::string printed() { return visible(h.printed()); }
  PrintHarness h;
};

TEST_F(ReportTest, AnEmptyListingIsAHeaderAndAWholePageOfPadding) {
  open(kPaged);
  close(kPaged);
  EXPECT_EQ(printed(), "HEAD<CR><LF>\n<CR><LF*6>\n<CR>P  1<CR><FF>");
  EXPECT_EQ(page, 1);
  EXPECT_EQ(line, 2 + 5 + 1);
}

TEST_F(ReportTest, ADetailThatFillsThePageStaysOnItOneLineMoreStartsTheNext) {
  print(kTwo);  // opens the report: header first
  EXPECT_EQ(line, 4);
  print(kTwo);
  print(kOne);  // 5 of 5
  EXPECT_EQ(page, 1);
  print(kOne);  // footer without padding, then a new page
  EXPECT_EQ(page, 2);
  EXPECT_EQ(line, 3);
  close(kPaged);
  EXPECT_EQ(printed(),
            "HEAD<CR><LF>\n"
            "two<CR><LF*2>\n"
            "two<CR><LF*2>\n"
            "one<CR><LF>\n"
            "<CR><LF>\n"  // no padding: n = 0
            "<CR>P  1<CR><FF>HEAD<CR><LF>\n"
            "one<CR><LF>\n"
            "<CR><LF*5>\n"
            "<CR>P  2<CR><FF>");
}

TEST_F(ReportTest, ADetailLongerThanThePageGetsAPageOfItsOwn) {
  print(kSeven);  // 0 + 7 > 5: footer and header first, then it runs over
  print(kOne);    // lines used exceed the page: no footer, a header
  close(kPaged);
  EXPECT_EQ(printed(),
            "HEAD<CR><LF>\n"
            "<CR><LF*6>\n"
            "<CR>P  1<CR><FF>HEAD<CR><LF>\n"
            "seven<LF*7>\n"
            "HEAD<CR><LF>\n"
            "one<CR><LF>\n"
            "<CR><LF*5>\n"
            "<CR>P  3<CR><FF>");
}

TEST_F(ReportTest, AReportWithoutFooterGetsNoPadding) {
  for (int i = 0; i < 3; ++i) print(kBareLine);
  close(kBare);
  EXPECT_EQ(printed(), "top<CR><LF>\nx<CR><LF>\nx<CR><LF>\ntop<CR><LF>\nx<CR><LF>\n");
  EXPECT_EQ(page, 2);
}

TEST_F(ReportTest, PageLengthZeroNeverBreaksAndCountsNothing) {
  for (int i = 0; i < 100; ++i) print(kEndlessLine);
  close(kEndless);
  const std::string out = h.printed();
  EXPECT_EQ(out.size(), 200u + 1 + 3);  // the footer's CR with no LF, then "end"
  EXPECT_EQ(out.substr(out.size() - 4), "\rend");
  EXPECT_EQ(page, 0);
}

TEST_F(ReportTest, OpenAndCloseTwiceDoNothingTheSecondTime) {
  open(kPaged);
  open(kPaged);
  close(kPaged);
  close(kPaged);
  EXPECT_EQ(page, 1);
  EXPECT_EQ(printed(), "HEAD<CR><LF>\n<CR><LF*6>\n<CR>P  1<CR><FF>");
}

// ---- fields -------------------------------------------------------------------

Str<6> name;
Long day;
Decimal<9, 2> miles;
double computed_value;

extern const Report kFields;
const ReportField kKinds[] = {
    literal(1, 1, "N:"),
    field(1, 3, 4, var(name)),  // cut to 4
    literal(2, 1, "D:"),
    formatted(2, 3, Picture::D1(), var(day)),
    formatted(3, 1, Picture::N(9, 2), var(miles)),
    computed(3, 11, Picture::N(5, 2), var(computed_value)),
};
const Structure kKindsLine{&kFields,
                           "N:    |\n"
                           "\rD:        |\n"
                           "\r               |\r",
                           kKinds};
const Report kFields{0};

TEST_F(ReportTest, EachFieldKindIsWrittenIntoItsSlot) {
  name = std::string_view("ab\0cdefg", 8);  // every byte is copied, NULs included
  day = day_number(1992, 1, 5);
  miles = 12345.678;
  computed_value = 99.995;  // too wide for N5.2
  print(kKindsLine);
  close(kFields);
  EXPECT_EQ(printed(), "N:ab<NUL>c|<LF>\n<CR>D: 1/05/92|<LF>\n<CR>12,345.68 *****|<CR>");
  name = "x";
  day = 0;
  miles = 0;
  computed_value = 16.2725;
  std::filesystem::remove(h.printer_file());
  print(kKindsLine);
  close(kFields);
  EXPECT_EQ(printed(), "N:x   |<LF>\n<CR>D:  /  /  |<LF>\n<CR>     0.00 16.27|<CR>");
}

TEST(ReportLayout, ATableThatDoesNotMatchItsTemplateIsReported) {
  static const Report r{0};
  static const ReportField wrong[] = {
      literal(1, 1, "TITLE"),      // the template has "TITEL"
      field(1, 7, 3, var(name)),   // over "xyz"
      field(2, 1, 10, var(name)),  // line 2 is 4 long
      field(3, 1, 1, var(name)),   // there is no line 3
  };
  static const Structure s{&r, "TITEL xyz\n\r    \r", wrong};
  const auto problems = report_detail::check(s);
  ASSERT_EQ(problems.size(), 4u);
  EXPECT_EQ(problems[0], "field at line 1 column 1: template has \"TITEL\"");
  EXPECT_EQ(problems[1], "field at line 1 column 7: slot is not blank");
  EXPECT_EQ(problems[2], "field at line 2 column 1: no room for 10 characters");
  EXPECT_EQ(problems[3], "field at line 3 column 1: no room for 1 characters");
}

}  // namespace
}  // namespace cz
