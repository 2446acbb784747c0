// Numbers as decimal text: the one conversion behind storing a double into a
// DECIMAL, showing a number through a picture and reading a typed number.
//
// A double is first written with 14 significant digits, and that text, not the
// double, is rounded half up (away from zero) to the wanted decimals:
// 58.49999999999999 is "58.500000000000" and rounds to 59.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cz {

struct DecimalText {
  bool negative = false;  // never set for zero
  std::string integer;    // the integer digits without leading zeros; "" for 0
  std::string fraction;   // exactly the wanted number of decimals
  bool zero() const {
    return integer.empty() && fraction.find_first_not_of('0') == std::string::npos;
  }
};

// REQUIRES: 0 <= decimals <= 30. Infinities give 400 integer digits (too wide
// for any field); NaN gives 0.
DecimalText decimal_text(double v, int decimals);

// The value rounded by the rule above to a whole number m of 10^-decimals,
// where that can be had without the text: m itself when v is the double
// nearest to m / 10^decimals and m has at most 14 digits, as every DECIMAL
// field's value and every count is, or when
// |v| * 10^decimals is below 10^12 and lies farther from a half unit than
// 10^-12 of itself. The 14-digit text lies within half a unit of its 14th
// digit of v, 5 * 10^-14 of it, so it rounds the way v does; an average
// speed, a ratio of two measured values, is nearly always such a value and
// is shown without expanding it digit by digit. Nothing for the rest
// (58.49999999999999 in N3): only the text tells.
std::optional<std::int64_t> rounded_scaled(double v, int decimals);

// Reads typed number text: optional blanks, an optional sign, digits with an
// optional decimal point, an optional exponent (e or E), optional blanks.
// Blank text is 0. Returns nothing for anything else.
std::optional<double> parse_number(std::string_view text);

// A size as a message gives it, in the largest of GiB, MiB and KiB that it
// is a whole number of, else in bytes: "1 GiB", "64 MiB", "1000 bytes". The
// one wording of a limit on what the program reads.
std::string size_text(std::uint64_t bytes);

}  // namespace cz
