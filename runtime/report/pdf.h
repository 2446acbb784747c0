// The sheets of paper.h as PDF pages: the pdf: destination of the printer
// and `cadenzo pdf`, both through write_pdf() (runtime/report/report.h).
//
//   paper     US Letter (612 x 792 points) or A4 (595.28 x 841.89), as the
//             user chose (PaperSize, runtime/settings.h)
//   grid      the line-printer form, 66 lines at 6 per inch and 80 columns
//             at 10 per inch, scaled by 11/12 so that it keeps a margin of
//             at least 0.4 inch on either paper, where office printers
//             print (most cannot reach the last quarter inch or so), and
//             centred on the page:
//
//               paper    grid (points)  left and right  top and bottom
//               letter   528 x 726      42   (0.58 in)  33   (0.46 in)
//               A4       528 x 726      33.6 (0.47 in)  57.9 (0.80 in)
//
//   line n    the band from y = top + (n - 1) * 11 to top + n * 11 points,
//             from the top of the page
//   column c  the cell from x = left + (c - 1) * 6.6 points
//   glyph     DejaVu Sans Mono (found through fontconfig), sized so that its
//             advance is the cell's width (10.96 points), drawn at its own
//             cell: every character is placed by its column, never by the
//             width of those before it. The font's descender line is the
//             line's bottom (8.41 points below its top is the baseline), so
//             underscores stay on their line; the box-drawing glyphs, as
//             tall as the whole font, run on into the next cell and the
//             lines above and below, and so join. What rises highest (the
//             accents on capitals) reaches about 2 points above line 1,
//             still inside the margin.
//   text      each line's glyphs are one run whose text is the line as a
//             reader takes it, one character a column (the first one
//             printed there; a blank where none was): a text extractor, or
//             a reader's search, gets the page line by line, left to right,
//             not cut into columns at the wide gaps of a form.
//
// The font is embedded (as a subset) in every file. DejaVu Sans Mono has a
// glyph for each of the 256 bytes but NUL, whose glyph (U+2400) it lacks;
// NUL prints nothing, as the PC's own character set draws it.
#pragma once

#include <cairo.h>

#include <array>
#include <memory>
#include <string>

#include "runtime/output.h"
#include "runtime/report/paper.h"
#include "runtime/report/report.h"
#include "runtime/settings.h"
#include "runtime/status.h"

namespace cz::report_detail {

// The paper's size, in points.
struct PageSize {
  double width, height;
};
constexpr PageSize page_size(PaperSize paper) {
  return paper == PaperSize::kA4 ? PageSize{595.2756, 841.8898}  // 210 x 297 mm
                                 : PageSize{612, 792};           // 8.5 x 11 inches
}

inline constexpr double kLineHeight = 11;  // points: 12 (6 lines per inch) x 11/12
inline constexpr double kCellWidth = 6.6;  // 7.2 (10 characters per inch) x 11/12
inline constexpr double kGridWidth = kSheetColumns * kCellWidth;
inline constexpr double kGridHeight = kSheetLines * kLineHeight;
inline constexpr double kLeastMargin = 0.4 * 72;

// Where the grid's top left corner is on the page.
constexpr double left_margin(PaperSize paper) {
  return (page_size(paper).width - kGridWidth) / 2;
}
constexpr double top_margin(PaperSize paper) {
  return (page_size(paper).height - kGridHeight) / 2;
}
// The glyphs reach about 2 points beyond the grid (above line 1, beside
// column 80): 3 points to spare are still inside the least margin.
static_assert(left_margin(PaperSize::kLetter) >= kLeastMargin + 3 &&
              top_margin(PaperSize::kLetter) >= kLeastMargin + 3);
static_assert(left_margin(PaperSize::kA4) >= kLeastMargin + 3 &&
              top_margin(PaperSize::kA4) >= kLeastMargin + 3);

inline constexpr const char* kPdfFontFamily = "DejaVu Sans Mono";

// The font every page is drawn with, loaded once per process.
struct PdfFont {
  cairo_font_face_t* face = nullptr;       // null unless status is ok
  double size = 0;                         // points
  double baseline = 0;                     // below the top of a line, points
  std::array<unsigned long, 256> glyph{};  // glyph index per byte; 0 for the blank glyphs
  Status status;                           // why there is no font, for the printer's report
};
const PdfFont& pdf_font();

// A PDF written page by page into an output (runtime/output.h), which
// finish() completes.
class PdfPages {
 public:
  // REQUIRES: `out` outlives the pages.
  PdfPages(OutputFile& out, const std::string& title, PaperSize paper);
  ~PdfPages();
  PdfPages(const PdfPages&) = delete;
  PdfPages& operator=(const PdfPages&) = delete;

  // One page with the sheet's marks: each at its cell, blank glyphs left
  // out, each line one run of glyphs with its text.
  void add(const Sheet& sheet);
  // Ok when the output is complete; the failure otherwise (also one met
  // before: no font, an output that could not be opened). A PDF without
  // pages gets a blank one.
  Status finish();

 private:
  struct State;
  PaperSize paper_;
  std::unique_ptr<State> state_;
};

}  // namespace cz::report_detail
