// Day numbers: the number of days since 28 December 1800, so 1 January 1801 is
// day 4; 0 means no date. Valid dates run from 1 January 1801 (day 4) to
// 31 December 9999 (day 2994626).
#pragma once

#include <cstdint>

namespace cz {

inline constexpr std::int32_t kFirstDay = 4;       // 1 January 1801
inline constexpr std::int32_t kLastDay = 2994626;  // 31 December 9999

struct CivilDate {
  int year, month, day;
  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

constexpr bool valid_day_number(std::int32_t n) {
  return n >= kFirstDay && n <= kLastDay;
}

// REQUIRES: valid_day_number(n).
CivilDate civil_from_day_number(std::int32_t n);

// Whether the year is a leap year of the Gregorian calendar (counted back
// before 1582 as if it had always held).
bool leap_year(int year);

// The days of the month in that year, 28 to 31. REQUIRES: 1 <= month <= 12.
int days_in_month(int year, int month);

// The days from 1 January 1970 to a date of that calendar, negative before
// it: the days of Unix time, for any year, also one a day number cannot hold.
// REQUIRES: the date exists (1 <= day <= days_in_month(year, month)).
std::int64_t days_since_1970(int year, int month, int day);

// The day number of a date; 0 when the date does not exist (30 February, month
// 13) or lies outside 1801-9999.
std::int32_t day_number(int year, int month, int day);

}  // namespace cz
