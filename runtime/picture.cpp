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

// Writes the number of `integer` (its digits without leading zeros, "" for
// 0) and `fraction` (exactly the picture's decimals) through the picture
// over its width of characters at `out`.
void place_digits(Picture p, bool negative, std::string_view integer, std::string_view fraction,
                  char* out) {
  const int width = p.width;
  const int decimals = p.decimals;
  const int positions = decimals > 0 ? width - decimals - 1 : width;  // integer positions
  const auto overflow = [&] { std::fill_n(out, width, '*'); };
  if (positions < 0) return overflow();
  if (integer.empty() && positions > 0) integer = "0";
  if (static_cast<int>(integer.size()) > digit_slots(positions)) return overflow();

  // Integer positions, filled from the point leftwards.
  std::fill_n(out, positions, ' ');
  char* const point = out + positions;
  int k = 0;
  for (auto digit = integer.rbegin(); digit != integer.rend(); ++digit) {
    if (comma_slot(k)) point[-1 - k++] = ',';
    point[-1 - k++] = *digit;
  }
  if (negative) {
    if (k >= positions) return overflow();
    point[-1 - k] = '-';
  }
  if (decimals > 0) {
    *point = '.';
    fraction.copy(point + 1, fraction.size());
  }
}

}  // namespace

void write_number(double value, Picture p, char* slot) {
  if (const std::optional<std::int64_t> m = exact_scaled(value, p.decimals)) {
    // Its digits straight from m: no decimal text of the double is made.
    char digits[24];
    char* const end = digits + sizeof digits;
    char* const point = end - p.decimals;
    char* first = end;
    auto u = static_cast<std::uint64_t>(*m < 0 ? -*m : *m);
    for (; first > point || u != 0; u /= 10) *--first = static_cast<char>('0' + u % 10);
    return place_digits(p, *m < 0, {first, static_cast<std::size_t>(point - first)},
                        {point, static_cast<std::size_t>(p.decimals)}, slot);
  }
  const DecimalText t = decimal_text(value, p.decimals);
  place_digits(p, t.negative, t.integer, t.fraction, slot);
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
