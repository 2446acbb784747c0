#include "runtime/dates.h"

namespace cz {
namespace {

// Days from 1 March of year 0 (proleptic Gregorian) to the date; the usual
// era arithmetic, exact for every year (eras before year 0 counted down).
constexpr long days_from_civil(long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe);
}

constexpr long kDay0 = days_from_civil(1800, 12, 28);  // day number 0
constexpr long kUnixDay0 = days_from_civil(1970, 1, 1);

static_assert(days_from_civil(1801, 1, 1) - kDay0 == kFirstDay);
static_assert(days_from_civil(9999, 12, 31) - kDay0 == kLastDay);

}  // namespace

CivilDate civil_from_day_number(std::int32_t n) {
  long z = kDay0 + n;
  const long era = z / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long y = static_cast<long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

bool leap_year(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap_year(year) ? 29 : kDays[month - 1];
}

std::int64_t days_since_1970(int year, int month, int day) {
  return days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
         kUnixDay0;
}

std::int32_t day_number(int year, int month, int day) {
  if (year < 1801 || year > 9999 || month < 1 || month > 12 || day < 1) return 0;
  if (day > days_in_month(year, month)) return 0;
  return static_cast<std::int32_t>(
      days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kDay0);
}

}  // namespace cz
