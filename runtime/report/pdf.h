// The sheets of paper.h as PDF pages: the pdf: destination of the printer
// and `cadenzo pdf`, both through write_pdf() (runtime/report/report.h).
//
//   page      US Letter, 612 x 792 points: a line-printer form is 11 inches
//             at 6 lines per inch, so the 66 lines fill the page's height
//             exactly
//   line n    the band from y = (n - 1) * 12 to n * 12 points, from the top
//   column c  the cell from x = 18 + (c - 1) * 7.2 points: 10 characters
//             per inch, 80 columns are 8 inches with a quarter inch either
//             side
//   glyph     DejaVu Sans Mono (found through fontconfig), sized so that its
//             advance is the cell's width (11.96 points), drawn at its own
//             cell: every character is placed by its column, never by the
//             width of those before it. The font's descender line is the
//             line's bottom (9.18 points below its top is the baseline), so
//             underscores stay on their line; the box-drawing glyphs, as
//             tall as the whole font, run on into the next cell and the
//             lines above and below, and so join.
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
#include "runtime/status.h"

namespace cz::report_detail {

inline constexpr double kPageWidth = 612;  // points
inline constexpr double kPageHeight = 792;
inline constexpr double kLineHeight = 12;
inline constexpr double kCellWidth = 7.2;
inline constexpr double kLeftMargin = 18;
inline constexpr double kTopMargin = 0;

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
  explicit PdfPages(OutputFile& out, const std::string& title);
  ~PdfPages();
  PdfPages(const PdfPages&) = delete;
  PdfPages& operator=(const PdfPages&) = delete;

  // One page with the sheet's marks: each at its cell, blank glyphs left out.
  void add(const Sheet& sheet);
  // Ok when the output is complete; the failure otherwise (also one met
  // before: no font, an output that could not be opened). A PDF without
  // pages gets a blank one.
  Status finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace cz::report_detail
