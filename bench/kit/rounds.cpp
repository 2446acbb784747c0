#include "bench/kit/rounds.h"

#include <algorithm>
#include <cassert>

#include "bench/kit/measure.h"

namespace cz::bench {

Spread spread_of(const std::vector<double>& samples) {
  assert(!samples.empty());
  const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
  return {median(samples), *low, *high};
}

std::vector<std::vector<double>> interleaved_rounds(
    int rounds, const std::vector<std::function<double()>>& sides) {
  std::vector<std::vector<double>> samples(sides.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < sides.size(); ++i) {
      const std::size_t side = (static_cast<std::size_t>(round) + i) % sides.size();
      samples[side].push_back(sides[side]());
    }
  }
  return samples;
}

Spread round_ratios(const std::vector<double>& ours, const std::vector<double>& theirs) {
  assert(ours.size() == theirs.size() && !ours.empty());
  std::vector<double> ratios;
  for (std::size_t i = 0; i < ours.size(); ++i) ratios.push_back(ours[i] / theirs[i]);
  return spread_of(ratios);
}

}  // namespace cz::bench
