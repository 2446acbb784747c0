#include "runtime/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "runtime/values.h"

namespace cz {
namespace {

// What the 14-digit text rounds v to, as a count of 10^-decimals.
std::int64_t by_text(double v, int decimals) {
  const DecimalText t = decimal_text(v, decimals);
  std::int64_t m = 0;
  for (char c : t.integer + t.fraction) m = m * 10 + (c - '0');
  return t.negative ? -m : m;
}

// The values a quick way could get wrong: halves of a unit and the doubles
// next to them, at every decimals a picture has, and around the widest value
// the quick way takes.
std::vector<std::pair<double, int>> near_halves() {
  std::vector<std::pair<double, int>> cases;
  for (int decimals = 0; decimals <= 5; ++decimals) {
    const double scale = std::pow(10.0, decimals);
    for (double whole : {0.0, 1.0, 2.0, 58.0, 999.0, 12345.0, 99999999.0, 999999999999.0}) {
      const double half = (whole + 0.5) / scale;
      for (double v :
           {half, std::nextafter(half, 0.0), std::nextafter(half, 1e300), half * (1 + 1e-13),
            half * (1 - 1e-13), half * (1 + 1e-11), half * (1 - 1e-11)})
        for (double sign : {1.0, -1.0}) cases.emplace_back(sign * v, decimals);
    }
  }
  return cases;
}

TEST(Numbers, AComputedValueRoundsAsItsFourteenDigitTextDoes) {
  std::vector<std::pair<double, int>> cases = near_halves();
  cases.insert(cases.end(), {{58.49999999999999, 0},
                             {2.499999999999951, 0},
                             {2.675, 2},
                             {1.005, 2},
                             {0.1 + 0.2, 2},
                             {5e-324, 2},
                             {-0.001, 2},
                             {999.996, 2}});
  // Average speeds as the rides give them: miles in hundredths over a
  // riding time, and values of every size.
  for (int hundredths = 1; hundredths < 20000; hundredths += 37)
    for (int seconds = 1; seconds < 30000; seconds += 997)
      cases.emplace_back(hundredths / 100.0 / (seconds / 3600.0), 2);
  std::mt19937_64 rng(23);
  std::uniform_real_distribution<double> exponent(-8, 13);
  for (int i = 0; i < 200000; ++i)
    cases.emplace_back(std::pow(10.0, exponent(rng)) * (i % 2 ? 1 : -1), i % 6);
  for (const auto& [v, decimals] : cases) {
    const std::int64_t want = by_text(v, decimals);
    EXPECT_EQ(round_scaled(v, decimals, INT64_MAX), want) << v << " to " << decimals;
    if (const auto quick = rounded_scaled(v, decimals)) {
      EXPECT_EQ(*quick, want) << v << " to " << decimals;
    }
  }
}

// The values only the text can tell are left to it; a ride's average speed
// is had without it.
TEST(Numbers, OnlyValuesNextToAHalfNeedTheirText) {
  struct Case {
    double value;
    int decimals;
    bool quick;
  };
  const Case cases[] = {
      {58.49999999999999, 0, false},  // the text is 58.500000000000: only it says 59
      {2.675, 2, false},              // 2.67499999999999982236431605997495353221893310546875
      {1.5, 0, false},                // exactly a half: its text's 5 rounds it up
      {1.5, 1, true},                 // exactly 15 tenths
      {17.12345678, 2, true},
      {62.0 / 3.7, 2, true},
      {-0.004, 2, true},
      {1e12 + 0.37, 1, false},  // wider than the quick way takes
      {NAN, 2, false},
      {INFINITY, 2, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rounded_scaled(c.value, c.decimals).has_value(), c.quick)
        << c.value << " to " << c.decimals;
}

}  // namespace
}  // namespace cz
