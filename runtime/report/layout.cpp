#include "runtime/report/layout.h"

#include <algorithm>

namespace cz::report_detail {
namespace {

bool control(char b) {
  return b == kCR || b == kLF || b == kFF;
}

// The offset of the printed column (line, col), or npos.
std::size_t offset_of(std::string_view text, int line, int col) {
  int at_line = 1, at_col = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char b = text[i];
    if (b == kLF) {
      ++at_line;
    } else if (b == kCR) {
      at_col = 1;
    } else if (b != kFF) {
      if (at_line == line && at_col == col) return i;
      ++at_col;
    }
  }
  return std::string_view::npos;
}

std::string where(const ReportField& f) {
  return "field at line " + std::to_string(f.line) + " column " + std::to_string(f.col);
}

}  // namespace

int line_count(std::string_view text) {
  return static_cast<int>(std::count(text.begin(), text.end(), kLF));
}

Layout resolve(const Structure& s, std::vector<std::string>* problems) {
  Layout layout;
  layout.lines = line_count(s.text);
  auto problem = [&](std::string what) {
    if (problems) problems->push_back(std::move(what));
  };
  for (const ReportField& f : s.fields) {
    std::size_t at = offset_of(s.text, f.line, f.col);
    const bool fits =
        at != std::string_view::npos && at + f.width <= s.text.size() &&
        std::none_of(s.text.begin() + static_cast<std::ptrdiff_t>(at),
                     s.text.begin() + static_cast<std::ptrdiff_t>(at + f.width), control);
    if (!fits) {
      problem(where(f) + ": no room for " + std::to_string(f.width) + " characters");
      layout.offsets.push_back(s.text.size());
      continue;
    }
    const std::string_view slot = s.text.substr(at, f.width);
    if (f.kind == FieldKind::kLiteral) {
      if (slot != f.text) problem(where(f) + ": template has \"" + std::string(slot) + "\"");
    } else if (slot.find_first_not_of(' ') != std::string_view::npos) {
      problem(where(f) + ": slot is not blank");
    }
    layout.offsets.push_back(at);
  }
  return layout;
}

std::vector<std::string> check(const Structure& s) {
  std::vector<std::string> problems;
  resolve(s, &problems);
  return problems;
}

}  // namespace cz::report_detail
