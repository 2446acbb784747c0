#include "tests/testkit/report/pdf_kit.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "runtime/report/pdf.h"
#include "tests/testkit/e2e/tmux.h"
#include "tests/testkit/report/print_kit.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {

using report_detail::kCellWidth;
using report_detail::kLineHeight;
using report_detail::left_margin;
using report_detail::page_size;
using report_detail::top_margin;

bool poppler_available() {
  static const bool there =
      run_process({"pdftoppm", "-v"}).code == 0 && run_process({"pdfinfo", "-v"}).code == 0;
  return there;
}

std::string pdfinfo_field(const std::string& pdf, std::string_view name) {
  const testkit::ProcessResult r = run_process({"pdfinfo", pdf});
  if (r.code != 0) return "";
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(name) && line.size() > name.size() && line[name.size()] == ':') {
      const std::size_t value = line.find_first_not_of(' ', name.size() + 1);
      return value == std::string::npos ? "" : line.substr(value);
    }
  }
  return "";
}

int pdf_page_count(const std::string& pdf) {
  const std::string pages = pdfinfo_field(pdf, "Pages");
  return pages.empty() ? -1 : std::stoi(pages);
}

std::vector<std::string> pdf_text_lines(const std::string& pdf) {
  const testkit::ProcessResult r = run_process({"pdftotext", pdf, "-"});
  EXPECT_EQ(r.code, 0) << "pdftotext: " << r.err;
  std::vector<std::string> lines;
  std::istringstream text(r.out);
  for (std::string line; std::getline(text, line);) {
    std::erase(line, '\f');  // where a page ends
    if (line.find_first_not_of(' ') != std::string::npos) lines.push_back(line);
  }
  return lines;
}

std::vector<PdfFontRow> pdf_fonts(const std::string& pdf) {
  // name  type  encoding  emb sub uni  object ID, under two heading lines;
  // the type may be two words, so the columns are counted from the end.
  const testkit::ProcessResult r = run_process({"pdffonts", pdf});
  std::vector<PdfFontRow> rows;
  std::istringstream lines(r.out);
  std::string line;
  for (int heading = 0; heading < 2 && std::getline(lines, line); ++heading) {
  }
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.size() < 7) continue;
    rows.push_back({w[0], w[w.size() - 5] == "yes"});
  }
  return rows;
}

RenderedPage::RenderedPage(const std::string& pdf, int page, int dpi) : dpi_(dpi) {
  TempDir out;
  const std::string prefix = out.file("page");
  const std::string n = std::to_string(page);
  const testkit::ProcessResult r =
      run_process({"pdftoppm", "-gray", "-png", "-r", std::to_string(dpi), "-f", n, "-l", n,
                   "-singlefile", pdf, prefix});
  EXPECT_EQ(r.code, 0) << "pdftoppm: " << r.err;
  cairo_surface_t* png = cairo_image_surface_create_from_png((prefix + ".png").c_str());
  if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) {
    width_ = cairo_image_surface_get_width(png);
    height_ = cairo_image_surface_get_height(png);
    const int stride = cairo_image_surface_get_stride(png);
    const unsigned char* data = cairo_image_surface_get_data(png);
    pixels_.resize(static_cast<std::size_t>(width_) * height_);
    for (int y = 0; y < height_; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
      for (int x = 0; x < width_; ++x) {
        pixels_[static_cast<std::size_t>(y) * width_ + x] = (row[x] >> 8) & 0xFF;  // green
      }
    }
  } else {
    ADD_FAILURE() << "cannot read the page pdftoppm made of " << pdf;
  }
  cairo_surface_destroy(png);
}

RenderedPage::Box RenderedPage::cell(int line, int column) const {
  const double s = scale();
  const auto at = [s](double points) { return static_cast<int>(std::lround(points * s)); };
  const double left = left_margin(paper()) + (column - 1) * kCellWidth;
  const double top = top_margin(paper()) + (line - 1) * kLineHeight;
  return {at(left), at(top), at(left + kCellWidth), at(top + kLineHeight)};
}

PaperSize RenderedPage::paper() const {
  const double a4 = page_size(PaperSize::kA4).height, letter = page_size(PaperSize::kLetter).height;
  return height_ / scale() > (a4 + letter) / 2 ? PaperSize::kA4 : PaperSize::kLetter;
}

RenderedPage::Box RenderedPage::middle(int line, int column) const {
  Box b = cell(line, column);
  const int inset = (b.x1 - b.x0) / 5;
  return {b.x0 + inset, b.y0, b.x1 - inset, b.y1};
}

int RenderedPage::ink(const Box& b) const {
  int n = 0;
  for (int y = std::max(b.y0, 0); y < std::min(b.y1, height_); ++y) {
    for (int x = std::max(b.x0, 0); x < std::min(b.x1, width_); ++x) n += dark(x, y);
  }
  return n;
}

std::vector<bool> RenderedPage::mask(int line, int column) const {
  const Box b = cell(line, column);
  std::vector<bool> m;
  for (int y = b.y0; y < b.y1; ++y) {
    for (int x = b.x0; x < b.x1; ++x) m.push_back(y < height_ && x < width_ && dark(x, y));
  }
  return m;
}

// The byte a tag of visible() stands for ("CR", "0C", ...), or -1.
int tag_byte(const std::string& tag) {
  if (tag == "CR") return '\r';
  if (tag == "FF") return '\f';
  if (tag == "NUL") return 0;
  if (tag == "LF") return '\n';
  if (tag.size() == 2 && std::isxdigit(static_cast<unsigned char>(tag[0])) &&
      std::isxdigit(static_cast<unsigned char>(tag[1])))
    return std::stoi(tag, nullptr, 16);
  return -1;
}

std::string from_visible(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t close = text[i] == '<' ? text.find('>', i) : std::string_view::npos;
    if (close == std::string_view::npos) {
      if (text[i] != '\n') out += text[i];  // the real line breaks are for the eye
      continue;
    }
    const std::string tag(text.substr(i + 1, close - i - 1));
    if (tag.rfind("LF*", 0) == 0) {
      out.append(std::stoul(tag.substr(3)), '\n');
    } else if (const int byte = tag_byte(tag); byte >= 0) {
      out += static_cast<char>(byte);
    } else {
      out += '<';  // a '<' of the text itself
      continue;
    }
    i = close;
  }
  return out;
}

std::string golden_bytes(const std::string& name) {
  return from_visible(golden(name));
}

}  // namespace cz::testkit
