#include "runtime/values.h"

#include <gtest/gtest.h>

#include "runtime/cp437.h"
#include "runtime/dates.h"
#include "runtime/numbers.h"

namespace cz {
namespace {

TEST(Values, DecimalIsExactPackedBcd) {
  Decimal<9, 2> d;
  d = 12.345;  // rounds half up to 12.35
  EXPECT_EQ(d.scaled(), 1235);
  const unsigned char packed[] = {0x00, 0x00, 0x01, 0x23, 0x5C};
  EXPECT_EQ(0, std::memcmp(d.bytes, packed, sizeof packed));
  d = -0.5;
  EXPECT_EQ(d.scaled(), -50);
  EXPECT_EQ(d.bytes[4] & 0x0F, 0x0D);
  d = 1e12;  // beyond nine digits: the largest value the field holds
  EXPECT_EQ(d.scaled(), 999999999);
  d = 58.49999999999999;
  EXPECT_EQ(d.scaled(), 5850);
  Decimal<3, 0> h;
  h = 2.5;
  EXPECT_EQ(h.scaled(), 3);
  const unsigned char damaged[] = {0x00, 0x00, 0x0A, 0xF3, 0x5C};  // nibbles A and F
  std::memcpy(d.bytes, damaged, sizeof damaged);
  EXPECT_EQ(d.scaled(), 9935);  // a damaged digit reads as 9
  Decimal<4, 1> even;           // a pad nibble before the first digit
  even.set_scaled(-1234);
  const unsigned char padded[] = {0x01, 0x23, 0x4D};
  EXPECT_EQ(0, std::memcmp(even.bytes, padded, sizeof padded));
  EXPECT_EQ(even.scaled(), -1234);
  static_assert(sizeof(Decimal<9, 2>) == 5 && sizeof(Decimal<3, 0>) == 2 &&
                sizeof(Decimal<5, 2>) == 3 && sizeof(Decimal<3, 2>) == 2 &&
                sizeof(Decimal<5, 0>) == 3);
}

TEST(Values, ClearModes) {
  Decimal<5, 2> d;
  d.clear(kLowest);
  EXPECT_EQ(d.scaled(), -99999);
  d.clear(kHighest);
  EXPECT_EQ(static_cast<double>(d), 999.99);
  Str<3> s;
  s.clear(kLowest);
  EXPECT_EQ(s.view(), std::string_view("\0\0\0", 3));
  s.clear(kHighest);
  EXPECT_EQ(s.view(), "\xFF\xFF\xFF");
  Long l;
  l.clear(kLowest);
  EXPECT_EQ(l.value(), INT32_MIN);
}

TEST(Values, LongTruncatesTowardZeroAndSaturates) {
  Long l;
  l = 2.9;
  EXPECT_EQ(l.value(), 2);
  l = -2.9;
  EXPECT_EQ(l.value(), -2);
  l = 1e20;
  EXPECT_EQ(l.value(), INT32_MAX);
  l = 123456789;
  EXPECT_EQ(l.bytes[0], 0x15);  // little-endian
}

TEST(Values, StringsArePaddedAndCompareBlankPadded) {
  Str<5> s = "AB";
  EXPECT_EQ(s.view(), "AB   ");
  EXPECT_TRUE(s == "AB");
  EXPECT_TRUE(s == "AB  ");
  EXPECT_FALSE(s == "ABC");
  s = "ABCDEFG";
  EXPECT_EQ(s.view(), "ABCDE");
  EXPECT_EQ(s.trimmed(), "ABCDE");
}

TEST(Values, AValueFitsANumberFieldWithinItsDigitsAndNotBelowZero) {
  struct Case {
    double value;
    NumberField field;
    NumberFit fit;
  };
  using enum NumberFit;
  const NumberField mile = decimal_field(9, 2), limit = decimal_field(3, 2);
  const NumberField signed_whole{0, 999, true};
  const Case cases[] = {
      {9999999.99, mile, kFits},
      {1e7, mile, kTooLarge},
      {9999999.995, mile, kTooLarge},  // rounds to 10,000,000.00 as storing rounds it
      {1e9, mile, kTooLarge},
      {1e300, mile, kTooLarge},
      {-5, mile, kNegative},
      {-1e9, mile, kNegative},
      {-0.001, mile, kFits},  // rounds to 0, which is no negative number
      {0, mile, kFits},
      {9.99, limit, kFits},
      {9.995, limit, kTooLarge},
      {85, limit, kTooLarge},
      {-5, signed_whole, kFits},
      {-999, signed_whole, kFits},
      {-1000, signed_whole, kTooLarge},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fit_number(c.value, c.field), c.fit)
        << c.value << " in " << c.field.largest << "/10^" << c.field.decimals;
  // Exact values, as cadenzo import reads them.
  EXPECT_EQ(fit_scaled(999999999, mile), kFits);
  EXPECT_EQ(fit_scaled(1000000000, mile), kTooLarge);
  EXPECT_EQ(fit_scaled(-1, mile), kNegative);
  EXPECT_EQ(fit_scaled(-999, signed_whole), kFits);
}

// A limit in a message: the largest unit it is a whole number of.
TEST(Values, ASizeIsSaidInItsLargestWholeUnit) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {std::uint64_t{1} << 30, "1 GiB"},
      {std::uint64_t{3} << 30, "3 GiB"},
      {std::uint64_t{64} << 20, "64 MiB"},
      {(std::uint64_t{1} << 30) + 1024, "1048577 KiB"},
      {1000, "1000 bytes"},
      {0, "0 bytes"},
  };
  for (const auto& c : cases) EXPECT_EQ(size_text(c.bytes), c.text) << c.bytes;
}

TEST(Values, DayNumbersRoundTrip) {
  EXPECT_EQ(day_number(1801, 1, 1), 4);
  EXPECT_EQ(day_number(1800, 12, 31), 0);  // before the first valid date
  EXPECT_EQ(day_number(2026, 2, 29), 0);
  for (std::int32_t n : {4, 5, 59, 60, 365, 36524, 72686, 2994626}) {
    CivilDate c = civil_from_day_number(n);
    EXPECT_EQ(day_number(c.year, c.month, c.day), n) << n;
  }
  EXPECT_EQ(civil_from_day_number(day_number(2000, 2, 29)), (CivilDate{2000, 2, 29}));
}

TEST(Cp437, EveryByteRoundTripsThroughUtf8) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  auto back = utf8_to_cp437(cp437_to_utf8(all));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, all);
  EXPECT_EQ(cp437_to_unicode(0xC9), U'\u2554');  // double top-left corner
  EXPECT_EQ(cp437_to_unicode(0x18), U'\u2191');
  EXPECT_EQ(cp437_to_unicode(0xDB), U'\u2588');
  EXPECT_EQ(unicode_to_cp437(U'\u00E9'), 0x82);
  EXPECT_FALSE(unicode_to_cp437(U'\u20AC').has_value());  // no euro sign in the code page
  EXPECT_FALSE(utf8_to_cp437("\xC3").has_value());        // cut short
  // Each character the code page lacks, and each stray byte, as one '?'.
  EXPECT_EQ(utf8_to_cp437_replacing("\u00E9\u20AC\xC3x\xF0\x9F\x9A\xB2!", '?'), "\x82??x?!");
  EXPECT_EQ(first_character_cp437_lacks("caf\u00E9 \U0001F6B2 \u20AC"), U'\U0001F6B2');
  EXPECT_FALSE(first_character_cp437_lacks("caf\u00E9 \u2554").has_value());
  EXPECT_EQ(cp437_upper("abc\x84z"), "ABC\x8EZ");
}

}  // namespace
}  // namespace cz
