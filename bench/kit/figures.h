// A benchmark's figures: each printed as one line with its ratio and whether
// its target is met, and the exit status that follows from them (scripts/bench
// takes a non-zero status for a missed target).
#pragma once

#include <string>
#include <vector>

#include "bench/kit/rounds.h"

namespace cz::bench {

// The verdicts of a benchmark's targets.
class Targets {
 public:
  // Notes a target met or missed; returns the word its line shows: "met",
  // or `missed`.
  const char* verdict(bool met, const char* missed = "NOT MET");
  bool all_met() const { return missed_ == 0; }
  // 0 when every target was met, else 1.
  int exit_status() const { return all_met() ? 0 : 1; }
  // A benchmark's last line: "all targets met" or "TARGETS MISSED".
  void print_summary() const;
  // A benchmark's end: its last line, then the exit status to end with.
  int finish() const {
    print_summary();
    return exit_status();
  }

 private:
  int missed_ = 0;
};

// The two forms of a figure line, each with its texts in left-aligned
// columns separated by a blank (a longer text pushes the rest along):
//
//   kTable     <texts> ratio  1.21  (target <= 2.0)  met       or MISSED
//              <texts> ratio  0.74  (for comparison)           an aside
//   kSentence  <prefix><texts> ratio  1.21 (target <= 2): met  or NOT MET
//              <prefix><texts> ratio  0.85 (without drawing)   an aside
//
// A figure taken in rounds (bench/kit/rounds.h) shows its median ratio with
// the spread of the rounds' ratios: "ratio  1.21 (1.10 .. 1.35)".
enum class LineStyle { kTable, kSentence };

class FigureLines {
 public:
  // `prefix` starts every line; `widths` are the columns' widths.
  FigureLines(LineStyle style, std::string prefix, std::vector<int> widths);

  // A figure with a target: met when ratio <= target.
  void figure(const std::vector<std::string>& texts, double ratio, double target);
  // The same for a figure taken in rounds: met when its median <= target.
  void figure(const std::vector<std::string>& texts, const Spread& ratio, double target);
  // A figure without a target, printed for comparison: its ratio and `why`.
  void aside(const std::vector<std::string>& texts, double ratio, const std::string& why);
  void aside(const std::vector<std::string>& texts, const Spread& ratio, const std::string& why);

  Targets& targets() { return targets_; }

 private:
  std::string columns(const std::vector<std::string>& texts) const;
  void target_line(const std::vector<std::string>& texts, const std::string& ratio, bool met,
                   double target);
  void aside_line(const std::vector<std::string>& texts, const std::string& ratio,
                  const std::string& why);

  LineStyle style_;
  std::string prefix_;
  std::vector<int> widths_;
  Targets targets_;
};

}  // namespace cz::bench
