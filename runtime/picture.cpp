#include "runtime/picture.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "runtime/dates.h"
#include "runtime/numbers.h"
#include "runtime/text.h"
#include "runtime/values.h"

namespace cz {
namespace {

// The integer positions of a number picture, counted from the point leftwards
// (index 0 is the position next to the point): every fourth is a comma slot,
// the others hold digits. A comma slot shows its comma only when a digit
// stands to its left.
bool comma_slot(int k) {
  return (k + 1) % 4 == 0;
}

int digit_slots(int positions) {
  return positions - positions / 4;
}

// The integer part of a number through the picture's integer positions,
// which `out` begins with: its `count` digits, given from the point leftwards
// by digit(), a comma in every comma slot a digit stands to the left of, the
// minus sign before them; 0 shows as one digit where there are positions.
// False, and `out` spoilt, when they do not fit.
template <class Digit>
bool place_integer(int positions, bool negative, int count, Digit digit, char* out) {
  const bool zero = count == 0 && positions > 0;
  if (zero) count = 1;
  if (count > digit_slots(positions)) return false;
  std::fill_n(out, positions, ' ');
  char* const point = out + positions;
  int k = 0;
  for (int i = 0; i < count; ++i) {
    if (comma_slot(k)) point[-1 - k++] = ',';
    point[-1 - k++] = zero ? '0' : digit();
  }
  if (!negative) return true;
  if (k >= positions) return false;
  point[-1 - k] = '-';
  return true;
}

// The integer positions of picture `p`; negative when its decimals leave none.
int integer_positions(Picture p) {
  return p.decimals > 0 ? p.width - p.decimals - 1 : p.width;
}

// A value that is exactly `m` units of the picture's decimals: the digits come
// from m itself, the fraction's written from the right end first.
bool place_scaled(Picture p, std::int64_t m, char* out) {
  const int positions = integer_positions(p);
  if (positions < 0) return false;
  auto u = static_cast<std::uint64_t>(m < 0 ? -m : m);
  if (p.decimals > 0) {
    out[positions] = '.';
    for (int i = p.width - 1; i > positions; --i, u /= 10) out[i] = static_cast<char>('0' + u % 10);
  }
  int count = 0;
  for (std::uint64_t rest = u; rest != 0; rest /= 10) ++count;
  return place_integer(
      positions, m < 0, count,
      [&u] {
        const char d = static_cast<char>('0' + u % 10);
        u /= 10;
        return d;
      },
      out);
}

// Any other value, by its decimal text of 14 significant digits.
bool place_text(Picture p, const DecimalText& t, char* out) {
  const int positions = integer_positions(p);
  if (positions < 0) return false;
  if (p.decimals > 0) {
    out[positions] = '.';
    t.fraction.copy(out + positions + 1, t.fraction.size());
  }
  auto digit = t.integer.rbegin();
  return place_integer(
      positions, t.negative, static_cast<int>(t.integer.size()), [&digit] { return *digit++; },
      out);
}

}  // namespace

void write_number(double value, Picture p, char* slot) {
  const std::optional<std::int64_t> m = rounded_scaled(value, p.decimals);
  const bool placed =
      m ? place_scaled(p, *m, slot) : place_text(p, decimal_text(value, p.decimals), slot);
  if (!placed) std::fill_n(slot, p.width, '*');
}

void write_scaled(std::int64_t m, Picture p, char* slot) {
  // Beyond 14 digits the double's text is what shows: its 14 significant
  // digits, not m's own.
  constexpr std::int64_t kWidest = 100000000000000;  // 10^14
  if (m <= -kWidest || m >= kWidest)
    return write_number(static_cast<double>(m) / static_cast<double>(pow10(p.decimals)), p, slot);
  if (!place_scaled(p, m, slot)) std::fill_n(slot, p.width, '*');
}

std::string format_number(double value, Picture p) {
  std::string text(p.width, ' ');
  write_number(value, p, text.data());
  return text;
}

void write_date(std::int32_t day, char* slot) {
  std::copy_n("  /  /  ", kDateWidth, slot);
  if (!valid_day_number(day)) return;
  CivilDate d = civil_from_day_number(day);
  int n = d.month * 10000 + d.day * 100 + d.year % 100;
  static constexpr int kDigitPositions[] = {7, 6, 4, 3, 1, 0};
  for (int pos : kDigitPositions) {
    if (n == 0) break;
    slot[pos] = static_cast<char>('0' + n % 10);
    n /= 10;
  }
}

std::string format_date(std::int32_t day) {
  std::string out(kDateWidth, ' ');
  write_date(day, out.data());
  return out;
}

std::optional<double> read_number(std::string_view text) {
  std::string s;
  for (char c : text)
    if (c != ',' && c != ' ') s += c;
  return parse_number(s);
}

bool picture_shows(double value, Picture p) {
  return format_number(value, p).find('*') == std::string::npos;
}

namespace {

// Digits typed alone, by how many there are: how many of them are the
// month's and the day's; the rest are the year's.
struct DigitsAlone {
  std::size_t count, month, day;
};
constexpr DigitsAlone kDigitsAlone[] = {
    {4, 1, 1},  // mdyy
    {5, 1, 2},  // mddyy
    {6, 2, 2},  // mmddyy
    {8, 2, 2},  // mmddyyyy
};

bool date_separator(char c) {
  return c == '/' || c == '-' || c == '.';
}

bool all_digits(std::string_view t) {
  return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
}

// Month, day and year as typed: between separators, or split from the
// digits alone; none when the text has neither shape.
std::vector<std::string_view> date_parts(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !date_separator(text[i])) continue;
    parts.push_back(trimmed(text.substr(from, i - from)));
    from = i + 1;
  }
  if (parts.size() != 1) return parts;
  const std::string_view d = parts[0];
  for (const DigitsAlone& f : kDigitsAlone) {
    if (f.count == d.size() && all_digits(d))
      return {d.substr(0, f.month), d.substr(f.month, f.day), d.substr(f.month + f.day)};
  }
  return {};
}

}  // namespace

int expand_two_digit_year(int yy, int this_year) {
  const int limit = this_year + 1;
  return limit - ((limit - yy) % 100 + 100) % 100;
}

std::optional<std::int32_t> read_date(std::string_view text, int this_year) {
  if (text.find_first_not_of(" /") == std::string_view::npos) return 0;
  const std::vector<std::string_view> parts = date_parts(text);
  if (parts.size() != 3) return std::nullopt;
  for (std::string_view part : parts)
    if (!all_digits(part)) return std::nullopt;
  const std::size_t year_digits = parts[2].size();
  if (parts[0].size() > 2 || parts[1].size() > 2 || (year_digits != 2 && year_digits != 4))
    return std::nullopt;
  auto number = [](std::string_view digits) { return std::stoi(std::string(digits)); };
  int year = number(parts[2]);
  if (year_digits == 2) year = expand_two_digit_year(year, this_year);
  const std::int32_t n = day_number(year, number(parts[0]), number(parts[1]));
  if (n == 0) return std::nullopt;
  return n;
}

}  // namespace cz
