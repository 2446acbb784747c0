#include "bench/kit/figures.h"

#include <cstdio>

namespace cz::bench {

const char* Targets::verdict(bool met, const char* missed) {
  missed_ += met ? 0 : 1;
  return met ? "met" : missed;
}

void Targets::print_summary() const {
  std::printf("%s\n", all_met() ? "all targets met" : "TARGETS MISSED");
}

FigureLines::FigureLines(LineStyle style, std::string prefix, std::vector<int> widths)
    : style_(style), prefix_(std::move(prefix)), widths_(std::move(widths)) {}

std::string FigureLines::columns(const std::vector<std::string>& texts) const {
  std::string line = prefix_;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) line += ' ';
    line += texts[i];
    const int width = i < widths_.size() ? widths_[i] : 0;
    if (static_cast<int>(texts[i].size()) < width) line.append(width - texts[i].size(), ' ');
  }
  return line;
}

void FigureLines::figure(const std::vector<std::string>& texts, double ratio, double target) {
  const bool met = ratio <= target;
  if (style_ == LineStyle::kTable)
    std::printf("%s ratio %5.2f  (target <= %g)  %s\n", columns(texts).c_str(), ratio, target,
                targets_.verdict(met, "MISSED"));
  else
    std::printf("%s ratio %5.2f (target <= %.0f): %s\n", columns(texts).c_str(), ratio, target,
                targets_.verdict(met, "NOT MET"));
  std::fflush(stdout);
}

void FigureLines::aside(const std::vector<std::string>& texts, double ratio,
                        const std::string& why) {
  std::printf("%s ratio %5.2f%s(%s)\n", columns(texts).c_str(), ratio,
              style_ == LineStyle::kTable ? "  " : " ", why.c_str());
  std::fflush(stdout);
}

}  // namespace cz::bench
