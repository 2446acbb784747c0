// The PDF pages as a reader sees them: rendered by poppler (pdftoppm) and
// measured in the page's own cells. Page counts, text where it belongs,
// box lines that join, every code page 437 glyph drawn from the embedded
// font, overprinting, and files that cannot be written.
#include "runtime/report/pdf.h"

#include <cairo-pdf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "runtime/owned.h"
#include "runtime/report/report.h"
#include "tests/testkit/report/pdf_kit.h"
#include "tests/testkit/report/print_kit.h"

namespace cz {
namespace {

namespace fs = std::filesystem;
using report_detail::blank_glyph;
using report_detail::kCellWidth;
using report_detail::kLeastMargin;
using report_detail::kLineHeight;
using report_detail::kSheetColumns;
using report_detail::kSheetLines;
using report_detail::left_margin;
using report_detail::Mark;
using report_detail::page_size;
using report_detail::pdf_font;
using report_detail::PdfPages;
using report_detail::Sheet;
using report_detail::top_margin;
using testkit::RenderedPage;

std::string lfs(int n) {
  return std::string(static_cast<std::size_t>(n), '\n');
}

class PdfPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testkit::poppler_available()) GTEST_SKIP() << "poppler-utils is not installed";
  }
  // write_pdf() over the bytes, as a printer file holds them.
  Status write(std::string_view bytes, const std::string& pdf,
               PaperSize paper = PaperSize::kLetter) {
    testkit::write_file(dir.file("printer.prn"), bytes);
    const UniqueFd from(::open(dir.file("printer.prn").c_str(), O_RDONLY));
    return write_pdf(from.get(), pdf, paper);
  }
  std::string pdf_of(std::string_view bytes, PaperSize paper = PaperSize::kLetter) {
    const std::string pdf = dir.file("out.pdf");
    const auto failed = write(bytes, pdf, paper);
    EXPECT_TRUE(failed.ok()) << failed.reason();
    return pdf;
  }

  testkit::TempDir dir;
};

TEST_F(PdfPagesTest, ThePdfHasAPageForEverySheet) {
  const struct {
    std::string bytes;
    int pages;
  } cases[] = {
      {"", 1},  // no sheet at all: a PDF still has a page, a blank one
      {"\rA", 1},
      {"\rA\f\r", 1},
      {"\rA\fB", 2},
      {lfs(66) + "\f\rB", 2},
      {lfs(67), 2},
      {testkit::golden_bytes("prtlog_8.txt"), 2},
      {testkit::golden_bytes("prtname_7.txt") + testkit::golden_bytes("prtreg.txt"), 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(testkit::pdf_page_count(pdf_of(c.bytes)), c.pages) << testkit::visible(c.bytes);
  }
}

TEST_F(PdfPagesTest, TextIsInItsCellsAndBlankLinesAndCellsHaveNoInk) {
  const std::string pdf =
      pdf_of("\rHELLO WORLD\r\n\r\n\rLINE THREE" + lfs(63) + "\r" + std::string(79, ' ') + "Z");
  const RenderedPage page(pdf, 1);
  ASSERT_FALSE(page.empty());
  const std::string line1 = "HELLO WORLD", line3 = "LINE THREE";
  // A wide letter (W, M) reaches a pixel or two past its cell: a line of
  // text is read in the middle of its cells, a blank line in all of them.
  for (int col = 1; col <= kSheetColumns; ++col) {
    const auto want = [&](const std::string& text) {
      return col <= static_cast<int>(text.size()) && text[col - 1] != ' ';
    };
    EXPECT_EQ(page.ink(page.middle(1, col)) > 0, want(line1)) << "line 1, column " << col;
    EXPECT_EQ(page.ink(2, col), 0) << "line 2, column " << col;
    EXPECT_EQ(page.ink(page.middle(3, col)) > 0, want(line3)) << "line 3, column " << col;
    EXPECT_EQ(page.ink(page.middle(kSheetLines, col)) > 0, col == kSheetColumns)
        << "line 66, column " << col;
  }
  // Nothing in the margins beside the 80 columns.
  const RenderedPage::Box left{0, 0, page.cell(1, 1).x0, page.height()};
  const RenderedPage::Box right{page.cell(1, kSheetColumns).x1, 0, page.width(), page.height()};
  EXPECT_EQ(page.ink(left), 0);
  EXPECT_EQ(page.ink(right), 0);
}

TEST_F(PdfPagesTest, EveryLineAndColumnIsInsideTheMarginsOfEitherPaper) {
  // Every cell of a sheet full, with the glyphs that reach farthest: the
  // full block, a capital with an accent, the descenders, a wide letter
  // and the box lines that run into the next cell.
  const std::string reaching = "\xDB\x90g_W\xCE\xC4\xB3";
  std::string full;
  for (int line = 1; line <= kSheetLines; ++line) {
    full += '\r';
    for (int col = 1; col <= kSheetColumns; ++col) full += reaching[(line + col) % reaching.size()];
    full += '\n';
  }
  const struct {
    PaperSize paper;
    std::string size;  // as pdfinfo says it
  } cases[] = {
      {PaperSize::kLetter, "612 x 792 pts (letter)"},
      {PaperSize::kA4, "595.276 x 841.89 pts (A4)"},
  };
  for (const auto& c : cases) {
    const std::string pdf = pdf_of(full, c.paper);
    EXPECT_EQ(testkit::pdfinfo_field(pdf, "Page size"), c.size);
    ASSERT_EQ(testkit::pdf_page_count(pdf), 1) << c.size;
    const RenderedPage page(pdf, 1);
    ASSERT_FALSE(page.empty());
    ASSERT_EQ(page.paper(), c.paper);
    // Nothing is cut off: the corners' cells and a middle one are drawn ...
    for (const auto& [line, col] : {std::pair{1, 1}, {1, 80}, {66, 1}, {66, 80}, {33, 40}}) {
      EXPECT_GT(page.ink(page.middle(line, col)), 0)
          << c.size << ": line " << line << ", column " << col;
    }
    // ... and no ink comes nearer an edge than the least margin.
    const int margin = static_cast<int>(kLeastMargin * page.scale());
    const int w = page.width(), h = page.height();
    const RenderedPage::Box edges[] = {
        {0, 0, w, margin}, {0, h - margin, w, h}, {0, 0, margin, h}, {w - margin, 0, w, h}};
    for (const auto& edge : edges) {
      EXPECT_EQ(page.ink(edge), 0) << c.size << ": ink in the margin " << edge.x0 << "," << edge.y0
                                   << " to " << edge.x1 << "," << edge.y1;
    }
  }
}

TEST_F(PdfPagesTest, PlainTextExtractionReadsEachLineLeftToRight) {
  // A form's columns with wide gaps between them, which a text extractor
  // would otherwise take for columns of text; an overprint reads as what
  // was printed first.
  const std::string pdf = pdf_of(
      "\rNAME  ALICE BROWN                        ADDRESS 12 Elm Street\r\n"
      "\rCITY  Springfield                        STATE  IL   ZIPCODE 62701\r\n"
      "\r\n"
      "\rBIRTHDATE   3/14/60                      PHONE NUMBER  217-555-0101\r\n"
      "\r   TOTAL\r   _____   \xC4\xC4 1,234.56\r\n" +
      lfs(30) +
      "\r                                                       PAGE   1\r\n\f"
      "\r  2/29/80           7.50      0    30     0 15.00\r\n");
  EXPECT_EQ(testkit::pdf_text_lines(pdf),
            (std::vector<std::string>{
                "NAME  ALICE BROWN                        ADDRESS 12 Elm Street",
                "CITY  Springfield                        STATE  IL   ZIPCODE 62701",
                "BIRTHDATE   3/14/60                      PHONE NUMBER  217-555-0101",
                "   TOTAL   ── 1,234.56",
                "                                                       PAGE   1",
                "  2/29/80           7.50      0    30     0 15.00",
            }));
}

// The strokes of a box-drawing line crossing `b`: the middle rows (across)
// or columns (down) of the runs with nearly the most ink, in order. A
// double line has two.
std::vector<int> strokes(const RenderedPage& page, const RenderedPage::Box& b, bool rows) {
  std::vector<int> ink;
  for (int i = rows ? b.y0 : b.x0; i < (rows ? b.y1 : b.x1); ++i) {
    ink.push_back(rows ? page.ink({b.x0, i, b.x1, i + 1}) : page.ink({i, b.y0, i + 1, b.y1}));
  }
  const int most = *std::max_element(ink.begin(), ink.end());
  std::vector<int> middles;  // of each run of such rows or columns
  const int first = rows ? b.y0 : b.x0;
  for (std::size_t i = 0; i < ink.size(); ++i) {
    if (ink[i] * 10 < most * 9) continue;
    std::size_t end = i;
    while (end + 1 < ink.size() && ink[end + 1] * 10 >= most * 9) ++end;
    middles.push_back(first + static_cast<int>(i + end) / 2);
    i = end;
  }
  return middles;
}

TEST_F(PdfPagesTest, BoxDrawingLinesRunOnFromCellToCellAndLineToLine) {
  // A single box (lines 5-10, columns 1-40) and a double one (lines 12-17).
  const auto box = [](char tl, char h, char tr, char v, char bl, char br) {
    // Appended piece by piece: GCC 12 at -O3 takes "\r" + string for an
    // overlapping copy (-Wrestrict), which fails a Release build with -Werror.
    const auto line = [](std::string& b, char left, char fill, char right) {
      b += '\r';
      b += left;
      b.append(38, fill);
      b += right;
      b += '\n';
    };
    std::string b;
    line(b, tl, h, tr);
    for (int i = 0; i < 4; ++i) line(b, v, ' ', v);
    line(b, bl, h, br);
    return b;
  };
  const std::string pdf = pdf_of(lfs(4) + box('\xDA', '\xC4', '\xBF', '\xB3', '\xC0', '\xD9') +
                                 "\n" + box('\xC9', '\xCD', '\xBB', '\xBA', '\xC8', '\xBC'));
  // At 300 dpi a stroke is some 3 pixels thick: its middle row is its own.
  const RenderedPage page(pdf, 1, 300);
  ASSERT_FALSE(page.empty());
  for (const int top : {5, 12}) {
    const int bottom = top + 5;
    // The outer strokes, where the corners join them: between them, no
    // pixel without ink.
    const auto across = [&](int line) {
      return strokes(page,
                     {page.cell(line, 2).x0, page.cell(line, 2).y0, page.cell(line, 39).x1,
                      page.cell(line, 2).y1},
                     true);
    };
    const int top_row = across(top).front();
    const int bottom_row = across(bottom).back();
    const int left = strokes(page, page.cell(top + 2, 1), false).front();
    const int right = strokes(page, page.cell(top + 2, 40), false).back();
    for (const int row : {top_row, bottom_row}) {
      for (int x = left; x <= right; ++x)
        EXPECT_TRUE(page.dark(x, row)) << "line " << top << ": a gap at " << x << "," << row;
    }
    for (const int column : {left, right}) {
      for (int y = top_row; y <= bottom_row; ++y)
        EXPECT_TRUE(page.dark(column, y)) << "line " << top << ": a gap at " << column << "," << y;
    }
  }
}

// The font's missing-glyph box (glyph 0) drawn at line 2, column 2 of a
// page of its own, as a glyph the font lacked would be drawn.
std::vector<bool> missing_glyph_mask(const std::string& pdf) {
  const PaperSize letter = PaperSize::kLetter;
  cairo_surface_t* s =
      cairo_pdf_surface_create(pdf.c_str(), page_size(letter).width, page_size(letter).height);
  cairo_t* cr = cairo_create(s);
  cairo_set_font_face(cr, pdf_font().face);
  cairo_set_font_size(cr, pdf_font().size);
  const cairo_glyph_t notdef{0, left_margin(letter) + kCellWidth,
                             top_margin(letter) + kLineHeight + pdf_font().baseline};
  cairo_show_glyphs(cr, &notdef, 1);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return RenderedPage(pdf, 1).mask(2, 2);
}

int differing(const std::vector<bool>& a, const std::vector<bool>& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
  return n;
}

TEST_F(PdfPagesTest, EveryCodePage437GlyphIsDrawnFromTheEmbeddedFont) {
  ASSERT_EQ(pdf_font().status.reason(), "");
  // All 256 bytes, CR, LF and FF too (a printer stream cannot print those,
  // but the font must have them), each with empty cells around it: byte b
  // at line 2 + 2 * (b / 16), column 2 + 2 * (b % 16).
  Sheet all;
  for (int b = 0; b < 256; ++b) {
    all.marks.push_back({static_cast<std::uint8_t>(2 + 2 * (b / 16)),
                         static_cast<std::uint8_t>(2 + 2 * (b % 16)),
                         static_cast<unsigned char>(b)});
  }
  const std::string pdf = dir.file("all.pdf");
  {
    OutputFile out(pdf, {});
    PdfPages pages(out, "all.pdf", PaperSize::kLetter);
    pages.add(all);
    ASSERT_TRUE(pages.finish().ok());
  }
  const RenderedPage page(pdf, 1);
  ASSERT_FALSE(page.empty());
  const std::vector<bool> notdef = missing_glyph_mask(dir.file("notdef.pdf"));
  const int notdef_ink = static_cast<int>(std::count(notdef.begin(), notdef.end(), true));
  ASSERT_GT(notdef_ink, 20);
  for (const Mark& m : all.marks) {
    const int ink = page.ink(m.line, m.column);
    if (blank_glyph(m.byte)) {
      EXPECT_EQ(ink, 0) << "byte " << int(m.byte) << " has no glyph to draw";
      continue;
    }
    EXPECT_GT(ink, 0) << "byte " << int(m.byte) << ": an empty cell";
    EXPECT_GT(differing(page.mask(m.line, m.column), notdef), notdef_ink / 4)
        << "byte " << int(m.byte) << ": the missing-glyph box";
  }
  // cairo embeds the glyphs in subsets, one or more, each of the one font.
  const auto fonts = testkit::pdf_fonts(pdf);
  EXPECT_FALSE(fonts.empty());
  for (const auto& font : fonts) {
    EXPECT_TRUE(font.name.ends_with("+DejaVuSansMono")) << font.name;
    EXPECT_TRUE(font.embedded) << font.name;
  }
}

TEST_F(PdfPagesTest, ACarriageReturnPrintsOverTheLine) {
  const RenderedPage letters(pdf_of("\rAB"), 1);
  const RenderedPage rule(pdf_of("\r__"), 1);
  const RenderedPage both(pdf_of("\rAB\r__"), 1);
  ASSERT_FALSE(both.empty());
  for (int col = 1; col <= 2; ++col) {
    const auto [x0, y0, x1, y1] = both.cell(1, col);
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        if (letters.dark(x, y) || rule.dark(x, y)) {
          EXPECT_TRUE(both.dark(x, y)) << "column " << col << " at " << x << "," << y;
        }
      }
    }
    EXPECT_GT(both.ink(1, col), letters.ink(1, col));
    EXPECT_GT(both.ink(1, col), rule.ink(1, col));
  }
}

TEST_F(PdfPagesTest, ANewFileGetsTheUsualModeAndNoTemporaryFileStays) {
  const std::string pdf = pdf_of("\rA");
  struct stat st {};
  ASSERT_EQ(stat(pdf.c_str(), &st), 0);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
  EXPECT_EQ(testkit::file_names(dir.path()), (std::vector<std::string>{"out.pdf", "printer.prn"}));
}

TEST_F(PdfPagesTest, AFileThatCannotBeWrittenIsReportedAndLeftAsItWas) {
  const struct {
    std::string name;
    int err;
    std::string reason;
  } cases[] = {
      {"missing/out.pdf", ENOENT, "open DIR/missing/out.pdf: No such file or directory"},
      {"adir", EISDIR, "replace DIR/adir: Is a directory"},
  };
  fs::create_directory(dir.file("adir"));
  for (const auto& c : cases) {
    const auto failed = write("\rA", dir.file(c.name));
    ASSERT_FALSE(failed.ok()) << c.name;
    EXPECT_EQ(failed.err(), c.err) << c.name;
    std::string reason = c.reason;
    reason.replace(reason.find("DIR"), 3, dir.path());
    EXPECT_EQ(failed.reason(), reason);
  }
  EXPECT_TRUE(fs::is_empty(dir.file("adir")));
  EXPECT_EQ(testkit::file_names(dir.path()), (std::vector<std::string>{"adir", "printer.prn"}));
}

TEST_F(PdfPagesTest, AFullDiskLeavesTheOldPdfWhole) {
  const std::string pdf = pdf_of("\rOLD");
  const std::string old = testkit::file_bytes(pdf);
  testkit::write_file(dir.file("printer.prn"), testkit::golden_bytes("prtlog_8.txt"));
  Status failed;
  {
    testkit::FileSizeLimit limit(old.size() / 2);
    const UniqueFd from(::open(dir.file("printer.prn").c_str(), O_RDONLY));
    failed = write_pdf(from.get(), pdf);
  }
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.err(), EFBIG);
  EXPECT_EQ(failed.reason(), "write " + pdf + ": File too large");
  EXPECT_EQ(testkit::file_bytes(pdf), old);
  EXPECT_EQ(testkit::file_names(dir.path()), (std::vector<std::string>{"out.pdf", "printer.prn"}));
}

// A stream without positions (a pipe) is read as it comes, up to the limit;
// one longer is refused and no PDF is left.
TEST_F(PdfPagesTest, APipeIsReadAsItComesUpToTheLimit) {
  const std::string bytes = "\rPAGE ONE\r\n\fPAGE TWO\r\n";
  for (const std::int64_t limit : {std::int64_t{8}, kPrinterStreamLimit}) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    UniqueFd from(p[0]);
    {
      const UniqueFd into(p[1]);
      ASSERT_EQ(::write(into.get(), bytes.data(), bytes.size()),
                static_cast<ssize_t>(bytes.size()));
    }
    const std::string pdf = dir.file("piped.pdf");
    Status written;
    {
      OutputFile out(pdf, {});
      written = write_pdf(from.get(), out, PaperSize::kLetter, {}, limit);
    }
    if (limit == kPrinterStreamLimit) {
      ASSERT_EQ(written.reason(), "");
      EXPECT_EQ(testkit::pdf_page_count(pdf), 2);
    } else {
      EXPECT_EQ(written.reason(),
                "the printer stream is longer than 8 bytes, the most laid out as a PDF");
      EXPECT_TRUE(fs::is_empty(dir.path()));
    }
  }
}

}  // namespace
}  // namespace cz
