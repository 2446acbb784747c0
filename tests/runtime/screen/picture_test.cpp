#include "runtime/picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "runtime/dates.h"

namespace cz {
namespace {

struct NumberCase {
  double value;
  Picture picture;
  const char* shown;
};

TEST(Picture, NumbersShowThroughTheirPicture) {
  const NumberCase cases[] = {
      {12345.678, Picture::N(9, 2), "12,345.68"},
      {123456, Picture::N(9, 2), "*********"},
      {99999.99, Picture::N(9, 2), "99,999.99"},
      {999.5, Picture::N(9, 2), "   999.50"},
      {1000, Picture::N(9, 2), " 1,000.00"},
      {0, Picture::N(3), "  0"},
      {0, Picture::N(5, 2), " 0.00"},
      {0, Picture::N(3, 2), ".00"},
      {0.43, Picture::N(5, 2), " 0.43"},
      {0.43, Picture::N(3, 2), ".43"},
      {1.5, Picture::N(3, 2), "***"},
      {9999999.99, Picture::N(12, 2), "9,999,999.99"},
      {10000000, Picture::N(12, 2), "************"},
      {58.49999999999999, Picture::N(3), " 59"},  // the 14-digit text rounds, not the double
      {2.499999999999951, Picture::N(3), "  3"},  // 14 digits: 2.5000000000000; 15: 2.49999...
      {2.675, Picture::N(5, 2), " 2.68"},         // 2.67499999... as a double
      {16.2720, Picture::N(5, 1), " 16.3"},
      {999.95, Picture::N(5, 1), "*****"},
      {999.94, Picture::N(5, 1), "999.9"},
      {20, Picture::N(5, 1), " 20.0"},
      {0.004, Picture::N(5, 2), " 0.00"},
      {-12.5, Picture::N(9, 2), "   -12.50"},
      {-1234.5, Picture::N(9, 2), "-1,234.50"},
      {-12345, Picture::N(9, 2), "*********"},  // no room left for the sign
      {-0.001, Picture::N(5, 2), " 0.00"},      // rounds to zero, which has no sign
      {7, Picture::N(2), " 7"},
      {100, Picture::N(2), "**"},
      // Values that are exactly a whole number of the picture's units take a
      // shorter way to their digits; the rest, and wider ones, keep the rule.
      {99999999999999.0, Picture::N(18), "99,999,999,999,999"},     // 14 digits
      {123456789012345.0, Picture::N(20), " 123,456,789,012,340"},  // 15: the 14-digit text
      {1.005, Picture::N(5, 2), " 1.01"},                           // 1.00499999... as a double
      {0.1 + 0.2, Picture::N(5, 2), " 0.30"},                       // 0.30000000000000004
      {-0.0, Picture::N(5, 2), " 0.00"},
      {5e-324, Picture::N(5, 2), " 0.00"},
      {-7, Picture::N(2), "-7"},
      {-0.05, Picture::N(5, 2), "-0.05"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_number(c.value, c.picture), c.shown)
        << "value " << c.value << " in N" << int(c.picture.width) << "." << int(c.picture.decimals);
  }
}

// A field's exact value, given as a whole number of its units, shows as its
// double does; beyond 14 digits the double's 14 significant ones show.
TEST(Picture, AnExactValueShowsAsItsDoubleDoes) {
  struct Case {
    std::int64_t units;
    Picture picture;
    const char* shown;
  };
  const Case cases[] = {
      {1234568, Picture::N(9, 2), "12,345.68"},
      {12345600, Picture::N(9, 2), "*********"},
      {0, Picture::N(3), "  0"},
      {0, Picture::N(3, 2), ".00"},
      {43, Picture::N(3, 2), ".43"},
      {-1250, Picture::N(9, 2), "   -12.50"},
      {-123450, Picture::N(9, 2), "-1,234.50"},
      {-1234500, Picture::N(9, 2), "*********"},  // no room left for the sign
      {100, Picture::N(2), "**"},
      {99999999999999, Picture::N(18), "99,999,999,999,999"},
      {123456789012345, Picture::N(20), " 123,456,789,012,340"},
  };
  for (const auto& c : cases) {
    std::string shown(c.picture.width, '?');
    write_scaled(c.units, c.picture, shown.data());
    EXPECT_EQ(shown, c.shown) << c.units;
    const double value = double(c.units) / std::pow(10.0, c.picture.decimals);
    EXPECT_EQ(format_number(value, c.picture), c.shown) << c.units;
  }
}

TEST(Picture, DatesShowAsMonthDayYear) {
  struct Case {
    int y, m, d;
    const char* shown;
  };
  const Case cases[] = {
      {1992, 1, 5, " 1/05/92"}, {2005, 12, 10, "12/10/05"}, {2000, 1, 1, " 1/01/00"},
      {1801, 1, 1, " 1/01/01"}, {9999, 12, 31, "12/31/99"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_date(day_number(c.y, c.m, c.d)), c.shown) << c.shown;
  for (std::int32_t bad : {0, 3, -5, kLastDay + 1}) EXPECT_EQ(format_date(bad), "  /  /  ") << bad;
}

// The picture's own layout, the digits alone, month, day and year between
// separators; and texts that are no date, never taken for another one.
TEST(Picture, TypedDatesReadBackAsMonthDayYear) {
  struct Case {
    const char* typed;
    int y, m, d;  // 0 0 0: no date; -1: refused
  };
  const Case cases[] = {
      {" 1/05/92", 1992, 1, 5},    {"12/10/05", 2005, 12, 10}, {"12/20/26", 2026, 12, 20},
      {" 1/01/27", 2027, 1, 1},    {" 1/01/28", 1928, 1, 1},   {" 1/01/00", 2000, 1, 1},
      {"010592", 1992, 1, 5},      {"10592", 1992, 1, 5},      {"01051992", 1992, 1, 5},
      {"1.5.92", 1992, 1, 5},      {"1-5-1992", 1992, 1, 5},   {"1592", 1992, 1, 5},
      {"  /  /  ", 0, 0, 0},       {"        ", 0, 0, 0},      {"", 0, 0, 0},
      {" 2/30/92", -1, 0, 0},      {"13/01/92", -1, 0, 0},     {"12/  /92", -1, 0, 0},
      {"123", -1, 0, 0},           {"1.2", -1, 0, 0},          {" 2/29/00", 2000, 2, 29},
      {" 2/29/1900", -1, 0, 0},    {"11/3/26 ", 2026, 11, 3},  {"12/1/26", 2026, 12, 1},
      {"1/12/26", 2026, 1, 12},    {"11-3-2026", 2026, 11, 3}, {"11.03.26", 2026, 11, 3},
      {" 11/ 3/26 ", 2026, 11, 3}, {"1/5-92", 1992, 1, 5},     {"02/30/26", -1, 0, 0},
      {"13/01/20", -1, 0, 0},      {"11/3", -1, 0, 0},         {"1/5/2", -1, 0, 0},
      {"1/5/192", -1, 0, 0},       {"011/3/26", -1, 0, 0},     {"11//3/26", -1, 0, 0},
      {"11/3/26/", -1, 0, 0},      {"1e/3/26", -1, 0, 0},      {"11 3 26", -1, 0, 0},
      {"1 1/3/26", -1, 0, 0},      {"10 592", -1, 0, 0},
  };
  for (const auto& c : cases) {
    auto got = read_date(c.typed, 2026);
    if (c.y < 0) {
      EXPECT_FALSE(got.has_value()) << '"' << c.typed << '"';
    } else {
      ASSERT_TRUE(got.has_value()) << '"' << c.typed << '"';
      EXPECT_EQ(*got, c.y == 0 ? 0 : day_number(c.y, c.m, c.d)) << '"' << c.typed << '"';
    }
  }
}

TEST(Picture, TwoDigitYearsAreTheLatestNotAfterNextYear) {
  EXPECT_EQ(expand_two_digit_year(27, 2026), 2027);
  EXPECT_EQ(expand_two_digit_year(28, 2026), 1928);
  EXPECT_EQ(expand_two_digit_year(0, 2026), 2000);
  EXPECT_EQ(expand_two_digit_year(99, 2026), 1999);
  EXPECT_EQ(expand_two_digit_year(0, 2099), 2100);
}

TEST(Picture, APictureShowsTheNumbersItHasRoomFor) {
  EXPECT_TRUE(picture_shows(99999.99, Picture::N(9, 2)));
  EXPECT_FALSE(picture_shows(100000, Picture::N(9, 2)));
  EXPECT_FALSE(picture_shows(99999.995, Picture::N(9, 2)));  // shown rounded: 100,000.00
  EXPECT_TRUE(picture_shows(0.99, Picture::N(3, 2)));
  EXPECT_FALSE(picture_shows(1, Picture::N(3, 2)));  // no integer position
  EXPECT_TRUE(picture_shows(-9, Picture::N(2)));
  EXPECT_FALSE(picture_shows(-10, Picture::N(2)));  // no room for the sign
}

TEST(Picture, TypedNumbersIgnoreBlanksAndGrouping) {
  EXPECT_EQ(read_number(" 1,234.50"), 1234.5);
  EXPECT_EQ(read_number("   "), 0.0);
  EXPECT_EQ(read_number("-5"), -5.0);
  EXPECT_EQ(read_number("1e3"), 1000.0);
  EXPECT_EQ(read_number(".5"), 0.5);
  EXPECT_FALSE(read_number("1-2").has_value());
  EXPECT_FALSE(read_number("e").has_value());
  EXPECT_FALSE(read_number("1.2.3").has_value());
}

}  // namespace
}  // namespace cz
