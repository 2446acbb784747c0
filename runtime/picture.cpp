#include "runtime/picture.h"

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
  int n = 0;
  for (int k = 0; k < positions; ++k)
    if (!comma_slot(k)) ++n;
  return n;
}

}  // namespace

std::string format_number(double value, Picture p) {
  const int width = p.width;
  const int decimals = p.decimals;
  const int positions = decimals > 0 ? width - decimals - 1 : width;  // integer positions
  const std::string overflow(static_cast<std::size_t>(width), '*');
  if (positions < 0) return overflow;

  DecimalText t = decimal_text(value, decimals);
  std::string digits = t.integer;
  if (digits.empty() && positions > 0) digits.assign(1, '0');  // not = "0": gcc 12 warns falsely
  if (static_cast<int>(digits.size()) > digit_slots(positions)) return overflow;

  // Integer positions, filled from the point leftwards.
  std::string integer(static_cast<std::size_t>(positions), ' ');
  int next = static_cast<int>(digits.size()) - 1;  // the next digit to place
  int k = 0;
  for (; k < positions && next >= 0; ++k) {
    if (comma_slot(k)) {
      integer[positions - 1 - k] = ',';
      continue;
    }
    integer[positions - 1 - k] = digits[static_cast<std::size_t>(next--)];
  }
  if (t.negative) {
    if (k >= positions) return overflow;
    integer[positions - 1 - k] = '-';
  }
  if (decimals == 0) return integer;
  return integer + "." + t.fraction;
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

std::string_view trimmed(std::string_view t) {
  const std::size_t b = t.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return t.substr(b, t.find_last_not_of(' ') - b + 1);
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
