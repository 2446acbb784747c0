#include "runtime/numbers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/values.h"

namespace cz {
namespace {

// The number of significant digits of the text a double is rounded from.
constexpr int kSignificant = 14;

// Adds one unit in the last place of the digits [first, last); false when
// every digit was a 9 (they are all 0 now, and a 1 goes before them).
bool round_up(char* first, char* last) {
  while (last != first) {
    char& d = *--last;
    if (d != '9') {
      ++d;
      return true;
    }
    d = '0';
  }
  return false;
}
}  // namespace

DecimalText decimal_text(double v, int decimals) {
  DecimalText out;
  out.fraction.assign(static_cast<std::size_t>(decimals), '0');
  if (std::isnan(v) || v == 0) return out;
  if (std::isinf(v)) {
    out.negative = v < 0;
    out.integer.assign(400, '9');
    return out;
  }
  // "d.ddddddddddddde+XX": 14 significant digits, correctly rounded; digit i
  // stands for 10^(exponent - i).
  char sci[64];
  std::snprintf(sci, sizeof sci, "%.13e", std::fabs(v));
  char significant[kSignificant];
  significant[0] = sci[0];
  std::memcpy(significant + 1, sci + 2, kSignificant - 1);
  int exponent = 0;
  for (const char* e = sci + kSignificant + 3; *e != '\0'; ++e)
    exponent = exponent * 10 + (*e - '0');
  if (sci[kSignificant + 2] == '-') exponent = -exponent;
  const auto digit = [&](int place) {  // the digit of 10^place
    const int i = exponent - place;
    return i >= 0 && i < kSignificant ? significant[i] : '0';
  };
  // The integer digits and the wanted decimals, rounded half up on the
  // next place; the digits of the integer part can be many (a 1e300).
  const int integer_digits = std::max(exponent + 1, 0);
  std::string text(static_cast<std::size_t>(integer_digits + decimals) + 1, '0');
  char* const first = text.data() + 1;  // text[0] takes a carry out of the top
  for (int j = 0; j < integer_digits + decimals; ++j) first[j] = digit(integer_digits - 1 - j);
  char* const point = first + integer_digits;
  const bool carried = digit(-decimals - 1) >= '5' && !round_up(first, point + decimals);
  if (carried) text[0] = '1';
  const char* top = carried ? text.data() : first;
  while (top < point && *top == '0') ++top;
  out.integer.assign(top, static_cast<std::size_t>(point - top));
  out.fraction.assign(point, static_cast<std::size_t>(decimals));
  out.negative = v < 0 && !out.zero();
  return out;
}

namespace {

// The value as a whole number m of 10^-decimals, when it is the double
// nearest to m / 10^decimals and m has at most 14 digits, as every DECIMAL
// field's value and every count is: its 14 significant digits are then m's
// own (the double lies nearer to m / 10^decimals than half a unit of the
// 14th digit), so decimal_text() gives m's digits, and they can be had from m
// without expanding the double digit by digit: a printout of a million
// records shows and counts millions of such values. Nothing for any other
// value.
std::optional<std::int64_t> exact_scaled(double v, int decimals) {
  constexpr double kWidest = 1e14;  // 14 digits
  if (decimals < 0 || decimals > 14 || !std::isfinite(v)) return std::nullopt;
  const double scale = static_cast<double>(pow10(decimals));
  const double m = std::nearbyint(v * scale);
  if (!(std::fabs(m) < kWidest) || m / scale != v) return std::nullopt;
  return static_cast<std::int64_t>(m);
}

}  // namespace

std::optional<std::int64_t> rounded_scaled(double v, int decimals) {
  // Tried first, as it is cheaper, and it takes the exact values too: theirs
  // lie a whole number of units away from v's, far from any half.
  constexpr double kWidest = 1e12;        // 12 digits: two to spare of the text's 14
  constexpr double kCloseToHalf = 1e-12;  // twenty times the text's distance from v
  static constexpr auto kScale = [] {
    std::array<double, 15> scale{};
    for (int d = 0; d < 15; ++d) scale[static_cast<std::size_t>(d)] = static_cast<double>(pow10(d));
    return scale;
  }();
  if (decimals < 0 || decimals > 14) return std::nullopt;
  const double y = std::fabs(v) * kScale[static_cast<std::size_t>(decimals)];
  if (!(y < kWidest)) return exact_scaled(v, decimals);  // NaN and the infinities too
  // Below 2^52 the whole units (truncated, as y >= 0) and the part left are exact.
  const auto whole = static_cast<std::int64_t>(y);
  const double part = y - static_cast<double>(whole);
  if (std::fabs(part - 0.5) <= kCloseToHalf * y) return exact_scaled(v, decimals);
  const std::int64_t m = whole + (part > 0.5 ? 1 : 0);
  return v < 0 ? -m : m;
}

namespace {

// The text's digits as one unsigned number (the value times 10^decimals);
// nothing beyond the 18 digits an int64_t always holds.
std::optional<std::int64_t> digits_of(const DecimalText& t) {
  if (t.integer.size() + t.fraction.size() > 18) return std::nullopt;
  std::int64_t m = 0;
  for (char c : t.integer) m = m * 10 + (c - '0');
  for (char c : t.fraction) m = m * 10 + (c - '0');
  return m;
}

}  // namespace

std::int64_t round_scaled(double v, int decimals, std::int64_t limit) {
  if (const std::optional<std::int64_t> m = rounded_scaled(v, decimals))
    return std::clamp(*m, -limit, limit);
  DecimalText t = decimal_text(v, decimals);
  const std::int64_t m = std::min(digits_of(t).value_or(limit), limit);
  return t.negative ? -m : m;
}

NumberFit fit_scaled(std::int64_t scaled, NumberField f) {
  if (scaled < 0 && !f.negatives) return NumberFit::kNegative;
  if (scaled > f.largest || scaled < -f.largest) return NumberFit::kTooLarge;
  return NumberFit::kFits;
}

NumberFit fit_number(double v, NumberField f) {
  const DecimalText t = decimal_text(v, f.decimals);
  if (t.negative && !f.negatives) return NumberFit::kNegative;
  const std::optional<std::int64_t> m = digits_of(t);
  if (!m) return NumberFit::kTooLarge;
  return fit_scaled(t.negative ? -*m : *m, f);
}

std::optional<double> parse_number(std::string_view text) {
  std::size_t b = text.find_first_not_of(' ');
  if (b == std::string_view::npos) return 0.0;
  std::size_t e = text.find_last_not_of(' ');
  std::string s(text.substr(b, e - b + 1));
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  bool digit = false;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, digit = true;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, digit = true;
  }
  if (!digit) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    bool exp_digit = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, exp_digit = true;
    if (!exp_digit) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  double v = std::strtod(s.c_str(), nullptr);
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

std::string size_text(std::uint64_t bytes) {
  constexpr struct {
    std::uint64_t size;
    const char* unit;
  } kUnits[] = {{std::uint64_t{1} << 30, " GiB"}, {1 << 20, " MiB"}, {1 << 10, " KiB"}};
  for (const auto& u : kUnits) {
    if (bytes >= u.size && bytes % u.size == 0) return std::to_string(bytes / u.size) + u.unit;
  }
  return std::to_string(bytes) + " bytes";
}

}  // namespace cz
