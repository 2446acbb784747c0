#include "runtime/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "runtime/values.h"

namespace cz {
namespace {

// Adds one unit in the last place of integer + fraction (both digit strings).
void round_up(std::string& integer, std::string& fraction) {
  for (int i = static_cast<int>(fraction.size()) - 1; i >= 0; --i) {
    if (fraction[i] != '9') {
      ++fraction[i];
      return;
    }
    fraction[i] = '0';
  }
  for (int i = static_cast<int>(integer.size()) - 1; i >= 0; --i) {
    if (integer[i] != '9') {
      ++integer[i];
      return;
    }
    integer[i] = '0';
  }
  integer.insert(integer.begin(), '1');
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
  // "d.ddddddddddddde+XX": 14 significant digits, correctly rounded.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.13e", std::fabs(v));
  std::string digits;
  digits += buf[0];
  digits.append(buf + 2, 13);
  int exponent = std::atoi(buf + 16);  // value = d.ddd... * 10^exponent
  // Split into integer and fraction digits around the decimal point.
  std::string integer, fraction;
  int point = exponent + 1;  // digits before the point
  if (point <= 0) {
    fraction.assign(static_cast<std::size_t>(-point), '0');
    fraction += digits;
  } else if (point >= static_cast<int>(digits.size())) {
    integer = digits;
    integer.append(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    integer = digits.substr(0, static_cast<std::size_t>(point));
    fraction = digits.substr(static_cast<std::size_t>(point));
  }
  bool up = fraction.size() > static_cast<std::size_t>(decimals) &&
            fraction[static_cast<std::size_t>(decimals)] >= '5';
  fraction.resize(static_cast<std::size_t>(decimals), '0');
  if (up) round_up(integer, fraction);
  std::size_t nz = integer.find_first_not_of('0');
  integer = nz == std::string::npos ? "" : integer.substr(nz);
  out.integer = integer;
  out.fraction = fraction;
  out.negative = v < 0 && !out.zero();
  return out;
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
