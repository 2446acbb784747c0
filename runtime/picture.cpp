#include "runtime/picture.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "runtime/dates.h"
#include "runtime/numbers.h"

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
  const std::optional<std::int64_t> m = exact_scaled(value, p.decimals);
  const bool placed =
      m ? place_scaled(p, *m, slot) : place_text(p, decimal_text(value, p.decimals), slot);
  if (!placed) std::fill_n(slot, p.width, '*');
}

std::string format_number(double value, Picture p) {
  std::string text(p.width, ' ');
  write_number(value, p, text.data());
  return text;
}

std::string format_date(std::int32_t day) {
  std::string out = "  /  /  ";
  if (!valid_day_number(day)) return out;
  CivilDate d = civil_from_day_number(day);
  int n = d.month * 10000 + d.day * 100 + d.year % 100;
  static constexpr int kDigitPositions[] = {7, 6, 4, 3, 1, 0};
  for (int pos : kDigitPositions) {
    if (n == 0) break;
    out[static_cast<std::size_t>(pos)] = static_cast<char>('0' + n % 10);
    n /= 10;
  }
  return out;
}

std::optional<double> read_number(std::string_view text) {
  std::string s;
  for (char c : text)
    if (c != ',' && c != ' ') s += c;
  return parse_number(s);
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

// Month, day and year of digits typed alone; none for a count not listed.
std::vector<std::string> split_digits(const std::string& d) {
  for (const DigitsAlone& f : kDigitsAlone) {
    if (f.count == d.size())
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

  std::vector<std::string> groups;
  if (text.size() == 8 && text[2] == '/' && text[5] == '/') {
    // The picture's own layout: month, day and year in their places.
    for (std::size_t at : {0u, 3u, 6u}) {
      std::string g;
      for (char c : text.substr(at, 2))
        if (c != ' ') g += c;
      groups.push_back(g);
    }
  } else {
    std::string g;
    for (char c : text) {
      if (c >= '0' && c <= '9') {
        g += c;
      } else if (!g.empty()) {
        groups.push_back(g);
        g.clear();
      }
    }
    if (!g.empty()) groups.push_back(g);
    if (groups.size() == 1) groups = split_digits(groups[0]);
  }
  if (groups.size() != 3) return std::nullopt;
  for (const std::string& g : groups) {
    if (g.empty() || g.size() > 4) return std::nullopt;
    for (char c : g)
      if (c < '0' || c > '9') return std::nullopt;
  }
  if (groups[0].size() > 2 || groups[1].size() > 2 || groups[2].size() == 3) return std::nullopt;
  int month = std::stoi(groups[0]);
  int day = std::stoi(groups[1]);
  int year = std::stoi(groups[2]);
  if (groups[2].size() <= 2) year = expand_two_digit_year(year, this_year);
  std::int32_t n = day_number(year, month, day);
  if (n == 0) return std::nullopt;
  return n;
}

}  // namespace cz
