/*
 * Turns one record field into text and text back into the field, with a pair of static helpers for
 * each field type. append_text() and read_text() choose the pair by the field's type. Writing only
 * appends to the caller's string, so one buffer can gather many values. Reading checks the whole
 * text first and stores last, so a refused value leaves the record untouched. Dates and decimals
 * both pass through a 64-bit integer, a day number or a value scaled by its decimals, while
 * strings are copied byte by byte through code page 437.
 */
#include "companion/data/data_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "data/declarations.h"
#include "runtime/cp437.h"
#include "runtime/dates.h"
#include "runtime/text.h"
#include "runtime/values.h"

namespace cz::companion {
namespace {

// Bytes that are the same character in code page 437 and UTF-8.
bool plain(unsigned char b) {
  return b >= 0x20 && b < 0x7F;
}

// The decimal digits of v (a minus sign first when negative), at least
// `width` of them, zeros in front. Export writes millions of them.
void append_digits(std::string* out, std::int64_t v, int width) {
  // Filled from the back, since the digits come out lowest first. A 64-bit magnitude below zero
  // has at most 19 digits, 20 characters with its sign; `width` must also stay under the buffer's
  // size, as the padding loop has no other limit.
  char buf[24];
  char* end = buf + sizeof buf;
  char* p = end;
  const bool negative = v < 0;
  // Negating as unsigned keeps the smallest 64-bit value well defined, where -v would overflow.
  auto m = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  // The body runs before the test, so 0 still gives one digit even with a width of 0.
  do {
    *--p = static_cast<char>('0' + m % 10);
    m /= 10;
  } while (m != 0);
  while (end - p < width) *--p = '0';
  // The sign is not counted in `width`: -5 with width 4 gives "-0005".
  if (negative) *--p = '-';
  out->append(p, static_cast<std::size_t>(end - p));
}

void append_string(const FieldDecl& f, const unsigned char* p, std::string* out) {
  std::size_t n = f.width;
  while (n > 0 && p[n - 1] == ' ') --n;
  for (std::size_t i = 0; i < n; ++i) {
    if (plain(p[i]))
      *out += static_cast<char>(p[i]);
    else
      append_utf8(*out, cp437_to_unicode(p[i]));
  }
}

void append_date(std::int64_t day, std::string* out) {
  if (day == 0) return;
  const auto n = static_cast<std::int32_t>(day);
  // A number that is no date keeps its value behind '#', so -5 becomes "#-5", which read_date()
  // takes back as -5.
  if (!valid_day_number(n)) {
    *out += '#';
    append_digits(out, day, 0);
    return;
  }
  const CivilDate c = civil_from_day_number(n);
  append_digits(out, c.year, 4);
  *out += '-';
  append_digits(out, c.month, 2);
  *out += '-';
  append_digits(out, c.day, 2);
}

void append_decimal(const FieldDecl& f, std::int64_t scaled, std::string* out) {
  // The sign is written apart because the integer part can be zero: -25 with two decimals divides
  // to 0, and the minus of "-0.25" would be lost.
  if (scaled < 0) *out += '-';
  const std::int64_t m = scaled < 0 ? -scaled : scaled;
  const std::int64_t scale = pow10(f.decimals);
  append_digits(out, m / scale, 0);
  if (f.decimals == 0) return;
  *out += '.';
  // The remainder needs its leading zeros: 1205 with two decimals leaves 5, which must read
  // "12.05", not "12.5".
  append_digits(out, m % scale, f.decimals);
}

std::string_view without_blanks(std::string_view s) {
  return trimmed(s, " \t");
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The digits of s as a number; nothing when s is empty, holds anything but
// digits, or has more than 18 of them.
std::optional<std::int64_t> digits_value(std::string_view s) {
  // Eighteen digits stay below 10^18, so neither the loop nor a later negation can overflow 64
  // bits.
  if (s.empty() || s.size() > 18) return std::nullopt;
  std::int64_t v = 0;
  for (char c : s) {
    if (!is_digit(c)) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

// The first character of valid UTF-8 text that code page 437 lacks, as
// "€ (U+20AC)" (a control character by its number alone).
std::string first_missing_character(std::string_view text) {
  const std::optional<char32_t> cp = first_character_cp437_lacks(text);
  if (!cp) return "";
  const std::string code = code_point_name(*cp);
  if (*cp < 0x20 || (*cp >= 0x7F && *cp < 0xA0)) return code;
  std::string shown;
  append_utf8(shown, *cp);
  return shown + " (" + code + ")";
}

Status read_string(const FieldDecl& f, std::string_view text, unsigned char* p) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // Plain bytes are one character each, so here the byte count is the width. Longer text may still
  // fit once converted: "é" is two bytes in UTF-8 and one in the field.
  if (text.size() <= f.width &&
      std::all_of(text.begin(), text.end(), [](char c) { return plain(c); })) {
    std::memcpy(p, text.data(), text.size());  // the common case: no conversion
    std::memset(p + text.size(), ' ', f.width - text.size());
    return {};
  }
  std::optional<std::string> bytes = utf8_to_cp437(text);
  if (!bytes) {
    // The conversion gives no reason when it fails, so the text is examined again to tell broken
    // UTF-8 from a character without a code.
    if (!valid_utf8(text)) return Status::failure("is not valid UTF-8");
    return Status::failure("holds " + first_missing_character(text) +
                           ", a character code page 437 lacks");
  }
  if (bytes->size() > f.width)
    return Status::failure("is longer than " + std::to_string(f.width) + " characters (it has " +
                           std::to_string(bytes->size()) + ")");
  std::memcpy(p, bytes->data(), bytes->size());
  std::memset(p + bytes->size(), ' ', f.width - bytes->size());
  return {};
}

Status read_date(const FieldDecl& f, std::string_view text, unsigned char* record) {
  text = without_blanks(text);
  std::int64_t day = 0;
  if (text.empty()) {
    day = 0;
  } else if (text[0] == '#') {
    std::string_view number = text.substr(1);
    const bool negative = !number.empty() && number[0] == '-';
    // digits_value() refuses signs, so one is taken off here; "#" or "#-" alone leaves nothing and
    // is refused.
    if (!number.empty() && (number[0] == '-' || number[0] == '+')) number.remove_prefix(1);
    const std::optional<std::int64_t> v = digits_value(number);
    if (!v) return Status::failure("is not a day number ('#' and digits)");
    day = negative ? -*v : *v;
    if (day < INT32_MIN || day > INT32_MAX)
      return Status::failure("is a day number beyond the range of a LONG");
  } else {
    // The length and both hyphens are checked before the parts are cut out, so "2024-5-1" is
    // refused rather than guessed at.
    const bool shaped = text.size() == 10 && text[4] == '-' && text[7] == '-';
    const auto y = shaped ? digits_value(text.substr(0, 4)) : std::nullopt;
    const auto m = shaped ? digits_value(text.substr(5, 2)) : std::nullopt;
    const auto d = shaped ? digits_value(text.substr(8, 2)) : std::nullopt;
    if (!y || !m || !d) return Status::failure("is not a date (YYYY-MM-DD)");
    day = day_number(static_cast<int>(*y), static_cast<int>(*m), static_cast<int>(*d));
    // A result of 0 means no day was found. It must not be stored, because 0 in the field stands
    // for an empty date.
    if (day == 0) {
      if (*y < 1801 && *m >= 1 && *m <= 12 && *d >= 1 && *d <= 31)
        return Status::failure("lies before 1801-01-01, the first date there is");
      return Status::failure("is not a real date");
    }
  }
  set_field_number(f, record, day);
  return {};
}

// The digits of `whole` and `fraction` as a number times 10^decimals, or
// the largest there is when there are more than any field holds, so that
// the field's rule finds it too large.
std::int64_t scaled_value(std::string_view whole, std::string_view fraction, int decimals) {
  while (!whole.empty() && whole[0] == '0') whole.remove_prefix(1);
  // Leading zeros are gone by now and do not count. The limit keeps the scaling below within 18
  // digits, and INT64_MAX can still be negated by the caller.
  if (whole.size() + decimals > 18) return INT64_MAX;
  std::int64_t scaled = whole.empty() ? 0 : *digits_value(whole);
  // Missing decimals count as zeros: "12.5" with two decimals goes 12, 125, 1250.
  for (int i = 0; i < decimals; ++i)
    scaled = scaled * 10 + (i < static_cast<int>(fraction.size()) ? fraction[i] - '0' : 0);
  return scaled;
}

Status read_decimal(const FieldDecl& f, NumberField holds, std::string_view text,
                    unsigned char* record) {
  text = without_blanks(text);
  if (text.empty()) {
    set_field_number(f, record, 0);
    return {};
  }
  const bool negative = text[0] == '-';
  if (text[0] == '-' || text[0] == '+') text.remove_prefix(1);
  // Only the first point splits the text, so the second one in "1.2.3" lands in the fraction and
  // fails the digit check. Either side may be empty, as in ".5" or "5.", but not both.
  const std::size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  for (std::string_view part : {whole, fraction})
    for (char c : part)
      if (!is_digit(c)) return Status::failure("is not a number");
  if (whole.empty() && fraction.empty()) return Status::failure("is not a number");
  // Extra decimals are refused, never rounded, even when they are zeros: "1.250" does not go into
  // a field with two.
  if (fraction.size() > f.decimals)
    return Status::failure(f.decimals == 0
                               ? "has decimals, and the field holds whole numbers"
                               : "has more than " + std::to_string(f.decimals) + " decimals");
  const std::int64_t magnitude = scaled_value(whole, fraction, f.decimals);
  const std::int64_t scaled = negative ? -magnitude : magnitude;
  switch (fit_scaled(scaled, holds)) {
    case NumberFit::kFits:
      break;
    case NumberFit::kNegative:
      return Status::failure("is negative, and the field holds no negative numbers");
    case NumberFit::kTooLarge:
      return Status::failure("has more than " + std::to_string(f.digits - f.decimals) +
                             " digits before the point");
  }
  set_field_number(f, record, scaled);
  return {};
}

}  // namespace

void append_text(const FieldDecl& f, const unsigned char* record, std::string* out) {
  switch (f.type) {
    case FieldType::String:
      return append_string(f, record + f.offset, out);
    case FieldType::Long:
      return append_date(field_number(f, record), out);
    case FieldType::Decimal:
      return append_decimal(f, field_number(f, record), out);
  }
}

std::size_t longest_text(const FieldDecl& f) {
  constexpr std::size_t kUtf8Bytes = 3;  // every character code page 437 has is in the BMP
  switch (f.type) {
    case FieldType::String:
      return f.width * kUtf8Bytes + 2;
    case FieldType::Long:
      // This is the longest form a LONG takes, 12 bytes against 10 for a date, and it holds
      // nothing that CSV would quote.
      return std::string_view("#-2147483648").size();
    case FieldType::Decimal:
      return f.digits + 2u;  // a sign and a point
  }
  return 0;
}

Status read_text(const FileDecl& file, const FieldDecl& f, std::string_view text,
                 unsigned char* record) {
  switch (f.type) {
    case FieldType::String:
      // read_string() gets the address of the field itself; the number readers get the whole
      // record, since set_field_number() takes the record and the field's declaration.
      return read_string(f, text, record + f.offset);
    case FieldType::Long:
      return read_date(f, text, record);
    case FieldType::Decimal:
      return read_decimal(f, field_holds(file, f), text, record);
  }
  return {};
}

}  // namespace cz::companion
