// Figures taken in interleaved rounds. The machine the benchmarks run on is
// shared: a build or another benchmark can slow any stretch of a run. Each
// round runs every side of a figure once, one after the other, so that a slow
// spell falls on the sides of that round alike; the figure is the median of
// the rounds' ratios, printed with the lowest and the highest of them (its
// spread), so one unlucky round decides nothing and a reader sees how steady
// the figure was.
#pragma once

#include <functional>
#include <vector>

namespace cz::bench {

// The median of some samples with the lowest and the highest of them.
struct Spread {
  double median = 0, low = 0, high = 0;
};
// REQUIRES: `samples` is not empty.
Spread spread_of(const std::vector<double>& samples);

// Runs `rounds` rounds of `sides` (each a step that returns its sample,
// mostly seconds): every round runs each side once, and each round starts one
// side further along, so that no side always runs right after the same one.
// Returns the samples of each side, in the order of `sides`, round by round.
std::vector<std::vector<double>> interleaved_rounds(
    int rounds, const std::vector<std::function<double()>>& sides);

// The ratios ours[i] / theirs[i] of the rounds: their median and spread.
// REQUIRES: the two hold the same number of samples, at least one.
Spread round_ratios(const std::vector<double>& ours, const std::vector<double>& theirs);

}  // namespace cz::bench
