// Helpers for the tests of the PDF pages: what poppler's tools say of a PDF
// (pdfinfo, pdffonts, pdftotext), a page rendered with pdftoppm to PNG and read back as
// grey pixels, measured in the printer page's own cells (runtime/report/pdf.h),
// and the golden printouts as bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/settings.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {

// Whether poppler-utils is installed; the tests that render skip without it.
bool poppler_available();

// A field of what pdfinfo says of the file ("Page size": "612 x 792 pts
// (letter)"); empty when it says nothing of it or cannot read the file.
std::string pdfinfo_field(const std::string& pdf, std::string_view name);
// pdfinfo's page count; -1 when pdfinfo cannot read the file.
int pdf_page_count(const std::string& pdf);

// The text plain pdftotext (no -layout) takes from the file, line by line,
// the lines that hold nothing but blanks and form feeds left out.
std::vector<std::string> pdf_text_lines(const std::string& pdf);

// pdffonts' rows: each font's name and whether it is embedded.
struct PdfFontRow {
  std::string name;
  bool embedded = false;
};
std::vector<PdfFontRow> pdf_fonts(const std::string& pdf);

// One page rendered at `dpi` (pdftoppm -gray -png), its pixels 0 (black) to
// 255 (white).
class RenderedPage {
 public:
  static constexpr int kDpi = 150;
  static constexpr int kDark = 128;  // below this a pixel is ink

  // Page 1-based. Fails the test (pixels empty) when the page cannot be made.
  RenderedPage(const std::string& pdf, int page, int dpi = kDpi);

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return pixels_.empty(); }
  int grey(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  bool dark(int x, int y) const { return grey(x, y) < kDark; }

  // The paper the page is, told by its height.
  PaperSize paper() const;
  // A cell's pixels, from its top left corner, and the dark ones among them.
  struct Box {
    int x0, y0, x1, y1;  // x1, y1 past the end
  };
  Box cell(int line, int column) const;
  // The cell without a fifth of its width on either side.
  Box middle(int line, int column) const;
  int ink(const Box& box) const;
  int ink(int line, int column) const { return ink(cell(line, column)); }
  // The dark pixels of a cell as a mask, row by row.
  std::vector<bool> mask(int line, int column) const;

  bool same_pixels(const RenderedPage& other) const {
    return width_ == other.width_ && height_ == other.height_ && pixels_ == other.pixels_;
  }

  // Pixels per point.
  double scale() const { return dpi_ / 72.0; }

 private:
  int dpi_;
  int width_ = 0, height_ = 0;
  std::vector<std::uint8_t> pixels_;
};

// The bytes a golden printout (tests/printouts/golden/NAME) stands for: the
// reverse of visible() in print_kit.h.
std::string golden_bytes(const std::string& name);
std::string from_visible(std::string_view text);

}  // namespace cz::testkit
