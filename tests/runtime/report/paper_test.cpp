// Printer bytes on line-printer sheets: where each character lands and when
// a sheet comes out. The rendered pages are pdf_test.cpp's.
#include "runtime/report/paper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testkit/report/pdf_kit.h"
#include "tests/testkit/report/print_kit.h"

namespace cz {
namespace {

using report_detail::kSheetColumns;
using report_detail::kSheetLines;
using report_detail::Mark;
using report_detail::Paper;
using report_detail::Sheet;

std::vector<Sheet> sheets_of(std::string_view bytes) {
  std::vector<Sheet> sheets;
  Paper paper([&](const Sheet& s) { sheets.push_back(s); });
  paper.feed(bytes);
  paper.end();
  return sheets;
}

std::string lfs(int n) {
  return std::string(static_cast<std::size_t>(n), '\n');
}

TEST(Paper, ASheetComesOutAtAFormFeedAfterSixtySixLinesAndAtTheEnd) {
  const struct {
    std::string bytes;
    int sheets;
  } cases[] = {
      {"", 0},
      {"\r", 0},       // a CR moves the head only
      {"\f\f\r", 0},   // nothing begun: no sheet to eject
      {"\rA", 1},      // the end ejects the sheet
      {"\rA\f", 1},    // a trailing form feed makes no empty sheet
      {"\rA\f\r", 1},  // nor a CR after it, as every paged printout ends
      {"\rA\f\f", 1},  // a form feed on a sheet not begun does nothing
      {"\rA\fB", 2},
      {" ", 1},             // a blank is printed too
      {lfs(65), 1},         // blank lines are paper
      {lfs(66), 1},         // the 66th line feed ends the sheet ...
      {lfs(66) + "\f", 1},  // ... and the form feed after it makes no second one
      {lfs(66) + "\r", 1},
      {lfs(67), 2},
      {lfs(66) + "B", 2},
      {lfs(132), 2},
      {lfs(65) + "\f" + lfs(65) + "\f", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sheets_of(c.bytes).size(), static_cast<std::size_t>(c.sheets))
        << testkit::visible(c.bytes);
  }
}

TEST(Paper, EachCharacterLandsAtItsLineAndColumn) {
  const struct {
    std::string bytes;
    std::vector<Mark> marks;  // of the first sheet
  } cases[] = {
      {"\rAB", {{1, 1, 'A'}, {1, 2, 'B'}}},
      // A line feed keeps the column, as the report layout counts.
      {"\rAB\nC", {{1, 1, 'A'}, {1, 2, 'B'}, {2, 3, 'C'}}},
      {"\rAB\n\rC", {{1, 1, 'A'}, {1, 2, 'B'}, {2, 1, 'C'}}},
      // After a CR the characters print over the line: both are kept.
      {"\rAB\r__", {{1, 1, 'A'}, {1, 2, 'B'}, {1, 1, '_'}, {1, 2, '_'}}},
      // Blanks, NUL and 0xFF take their column and print no ink.
      {std::string("\r \0\xFFX", 5), {{1, 4, 'X'}}},
      // Control bytes other than CR, LF and FF are characters.
      {"\r\x01\x1B\x7F", {{1, 1, 0x01}, {1, 2, 0x1B}, {1, 3, 0x7F}}},
      // The form feed: line 1 of the next sheet, the column kept.
      {"\rA\n\fB", {{1, 1, 'A'}}},
  };
  for (const auto& c : cases) {
    const auto sheets = sheets_of(c.bytes);
    ASSERT_FALSE(sheets.empty()) << testkit::visible(c.bytes);
    EXPECT_EQ(sheets[0].marks, c.marks) << testkit::visible(c.bytes);
  }
  const auto two = sheets_of("\rA\n\fB");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1].marks, (std::vector<Mark>{{1, 2, 'B'}}));
}

TEST(Paper, ALineLongerThanTheCarriageWrapsAndMayEndTheSheet) {
  const std::string full(kSheetColumns, 'x');
  auto sheets = sheets_of("\r" + full + "\r\n\rY");  // exactly 80: no wrap
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0].marks.back(), (Mark{2, 1, 'Y'}));

  sheets = sheets_of("\r" + full + "YZ");
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0].marks[kSheetColumns - 1], (Mark{1, kSheetColumns, 'x'}));
  EXPECT_EQ(sheets[0].marks[kSheetColumns], (Mark{2, 1, 'Y'}));
  EXPECT_EQ(sheets[0].marks[kSheetColumns + 1], (Mark{2, 2, 'Z'}));

  // Wrapping from the last line goes on to the next sheet.
  sheets = sheets_of(lfs(kSheetLines - 1) + "\r" + full + "Y");
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[0].marks.back(), (Mark{kSheetLines, kSheetColumns, 'x'}));
  EXPECT_EQ(sheets[1].marks, (std::vector<Mark>{{1, 1, 'Y'}}));
}

TEST(Paper, BytesFedInPiecesMakeTheSameSheets) {
  const std::string bytes = testkit::golden_bytes("prtlog_8.txt");
  std::vector<Sheet> pieces;
  Paper paper([&](const Sheet& s) { pieces.push_back(s); });
  for (std::size_t at = 0; at < bytes.size(); at += 7) paper.feed(bytes.substr(at, 7));
  paper.end();
  const auto whole = sheets_of(bytes);
  ASSERT_EQ(pieces.size(), whole.size());
  for (std::size_t i = 0; i < whole.size(); ++i) EXPECT_EQ(pieces[i].marks, whole[i].marks);
}

TEST(Paper, APrintoutOfItsOwnBeginsAtTheTopLeftOfANewSheet) {
  const struct {
    std::string first, second;  // two printouts
    std::size_t sheets;
  } cases[] = {
      {"\rA" + lfs(58), "\rB", 2},  // 59 lines: B is not on line 60
      {"\rA", " B", 2},             // the head's column does not carry over
      {lfs(66), "\rB", 2},          // a full sheet is out already: no empty one
      {"\rA\f", "\rB", 2},
      {"", "\rB", 1},
  };
  for (const auto& c : cases) {
    std::vector<Sheet> sheets;
    Paper paper([&](const Sheet& s) { sheets.push_back(s); });
    paper.start_printout();
    paper.feed(c.first);
    paper.start_printout();
    paper.feed(c.second);
    paper.end();
    ASSERT_EQ(sheets.size(), c.sheets) << testkit::visible(c.first);
    const unsigned char column = c.second[0] == ' ' ? 2 : 1;
    EXPECT_EQ(sheets.back().marks, (std::vector<Mark>{{1, column, 'B'}}))
        << testkit::visible(c.first);
  }
}

// A line of a sheet as text: the last character printed in each column.
std::string line_text(const Sheet& sheet, int line) {
  std::string text(kSheetColumns, ' ');
  for (const Mark& m : sheet.marks) {
    if (m.line == line) text[m.column - 1] = static_cast<char>(m.byte);
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The printouts as the program sends them: one sheet per page the report
// tables make, whether a page ends with a form feed after its 66th line
// (log book, riders) or with line feeds alone (components), and the page
// number on the last line of its sheet.
TEST(Paper, TheGoldenPrintoutsMakeTheirPages) {
  const struct {
    const char* golden;
    int sheets;
    bool numbered;
  } cases[] = {
      {"prtlog_0.txt", 1, true},   {"prtlog_7.txt", 1, true},  {"prtlog_8.txt", 2, true},
      {"prtname_6.txt", 1, true},  {"prtname_7.txt", 2, true}, {"prtbike_1.txt", 1, false},
      {"prtbike_2.txt", 2, false}, {"prtreg.txt", 1, false},   {"prtempty.txt", 1, false},
  };
  for (const auto& c : cases) {
    const auto sheets = sheets_of(testkit::golden_bytes(c.golden));
    ASSERT_EQ(sheets.size(), static_cast<std::size_t>(c.sheets)) << c.golden;
    for (std::size_t i = 0; c.numbered && i < sheets.size(); ++i) {
      const std::string last = line_text(sheets[i], kSheetLines);
      EXPECT_TRUE(last.ends_with("PAGE   " + std::to_string(i + 1))) << c.golden << ": " << last;
    }
  }
  const auto bike = sheets_of(testkit::golden_bytes("prtbike_2.txt"));
  EXPECT_EQ(line_text(bike[1], 1).substr(0, 12), "BICYCLE NAME");  // each bicycle on a sheet
}

}  // namespace
}  // namespace cz
