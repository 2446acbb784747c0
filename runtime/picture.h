// Pictures: how a value is shown in a field and read back from what was typed.
//
//   picture  width  shows
//   S n      n      a string, left-aligned, blank-padded
//   D1       8      a date (day number) as mm/dd/yy, the month's leading zero
//                   shown as a blank: " 1/05/92", "12/10/05"; no date "  /  /  "
//   N w      w      a whole number, right-aligned
//   N w.d    w      a number with d decimals; a comma between each group of
//                   three shown integer digits when the picture has room for
//                   more than three integer digits (N9.2 masks 99,999.99)
//
// Numbers show their 14-significant-digit text rounded half up to d decimals;
// zero shows a single 0 before the point (N3.2 shows ".00", it has no integer
// position); a value whose integer part does not fit fills the field with "*".
// A negative number shows a "-" just before its first digit, taking one
// position; when that position is not there it overflows like a wide number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cz {

// The date picture's width: mm/dd/yy.
inline constexpr int kDateWidth = 8;

struct Picture {
  enum Kind : std::uint8_t { kNone, kString, kDate, kNumber };
  Kind kind = kNone;
  std::uint8_t width = 0;     // characters on screen
  std::uint8_t decimals = 0;  // N w.d

  static constexpr Picture S(int n) { return {kString, static_cast<std::uint8_t>(n), 0}; }
  static constexpr Picture D1() { return {kDate, kDateWidth, 0}; }
  static constexpr Picture N(int w, int d = 0) {
    return {kNumber, static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(d)};
  }
  bool numeric() const { return kind == kDate || kind == kNumber; }
  friend bool operator==(const Picture&, const Picture&) = default;
};

// The picture's text for a number (kNumber) or day number (kDate).
std::string format_number(double value, Picture picture);
std::string format_date(std::int32_t day_number);
// format_number()'s text written over the picture's width of characters at
// `slot` (a field's place in a report template), without making a string;
// and format_date()'s over the date picture's kDateWidth.
void write_number(double value, Picture picture, char* slot);
// The same for the value m / 10^picture.decimals, given as m: what
// write_number() writes for it, without the double.
void write_scaled(std::int64_t m, Picture picture, char* slot);
void write_date(std::int32_t day_number, char* slot);

// Whether a number picture shows the value rather than its asterisks: its
// integer part, rounded to the picture's decimals, and its sign fit.
bool picture_shows(double value, Picture picture);

// Reads typed text back through a number picture: blanks and the grouping
// commas are ignored. Nothing when the text is not a number.
std::optional<double> read_number(std::string_view text);

// Reads typed text back through the date picture as month, day and year.
// Accepted, with blanks around:
//   separated   month, day and year between two separators, each "/", "-" or
//               ".": one or two digits for the month and the day, two or four
//               for the year ("11/3/26", "1-5-1992", the picture's own
//               " 1/05/92"; blanks beside a separator are padding)
//   digits      the digits alone, by their count: mdyy "1592", mddyy "10592",
//               mmddyy "010592", mmddyyyy "01051992"
// A two-digit year is the latest year ending in those digits that is not
// after next year (in 2026, 27 is 2027 and 28 is 1928). Blank text, or only
// the picture's slashes, is no date (0). Nothing for any other text and for
// a day the calendar lacks ("02/30/26", "13/01/20", "11/3", "1/5/2"): such a
// text is never taken for some other date. `this_year` is the current year.
std::optional<std::int32_t> read_date(std::string_view text, int this_year);

// The year a two-digit year stands for, in the year `this_year`.
int expand_two_digit_year(int yy, int this_year);

}  // namespace cz
