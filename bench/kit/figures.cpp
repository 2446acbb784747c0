#include "bench/kit/figures.h"

#include <cstdio>

#include "bench/kit/measure.h"

namespace cz::bench {
namespace {

// The spread after a median: " (1.10 .. 1.35)".
std::string spread_tail(const Spread& s) {
  return format(" (%.2f .. %.2f)", s.low, s.high);
}

}  // namespace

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

void FigureLines::target_line(const std::vector<std::string>& texts, const std::string& ratio,
                              bool met, double target) {
  if (style_ == LineStyle::kTable)
    std::printf("%s ratio %s  (target <= %g)  %s\n", columns(texts).c_str(), ratio.c_str(), target,
                targets_.verdict(met, "MISSED"));
  else
    std::printf("%s ratio %s (target <= %g): %s\n", columns(texts).c_str(), ratio.c_str(), target,
                targets_.verdict(met, "NOT MET"));
  std::fflush(stdout);
}

void FigureLines::aside_line(const std::vector<std::string>& texts, const std::string& ratio,
                             const std::string& why) {
  std::printf("%s ratio %s%s(%s)\n", columns(texts).c_str(), ratio.c_str(),
              style_ == LineStyle::kTable ? "  " : " ", why.c_str());
  std::fflush(stdout);
}

void FigureLines::figure(const std::vector<std::string>& texts, double ratio, double target) {
  target_line(texts, format("%5.2f", ratio), ratio <= target, target);
}

void FigureLines::figure(const std::vector<std::string>& texts, const Spread& ratio,
                         double target) {
  target_line(texts, format("%5.2f", ratio.median) + spread_tail(ratio), ratio.median <= target,
              target);
}

void FigureLines::aside(const std::vector<std::string>& texts, double ratio,
                        const std::string& why) {
  aside_line(texts, format("%5.2f", ratio), why);
}

void FigureLines::aside(const std::vector<std::string>& texts, const Spread& ratio,
                        const std::string& why) {
  aside_line(texts, format("%5.2f", ratio.median) + spread_tail(ratio), why);
}

}  // namespace cz::bench
