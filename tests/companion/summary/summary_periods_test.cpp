// The periods rides are counted in: ISO 8601 weeks across year ends, months
// and years, their labels and their days.
#include "companion/summary/summary_periods.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/dates.h"

namespace cz::companion {
namespace {

std::int32_t day(const char* iso) {
  return parse_iso_date(iso).value();
}

TEST(SummaryPeriods, EachDayFallsInItsWeekMonthAndYear) {
  const struct {
    const char* date;
    PeriodKind by;
    const char* label;
    const char* first;  // the period's days as a day number holds them
    const char* last;
  } kCases[] = {
      // 2020 began on a Wednesday and was a leap year: it has a week 53,
      // which runs into 2021.
      {"2020-12-31", PeriodKind::kWeek, "2020-W53", "2020-12-28", "2021-01-03"},
      {"2021-01-03", PeriodKind::kWeek, "2020-W53", "2020-12-28", "2021-01-03"},
      {"2021-01-04", PeriodKind::kWeek, "2021-W01", "2021-01-04", "2021-01-10"},
      // 2026 begins on a Thursday: its week 1 holds 1 January, and it has 53
      // weeks, the last holding 1 January 2027, a Friday.
      {"2026-01-01", PeriodKind::kWeek, "2026-W01", "2025-12-29", "2026-01-04"},
      {"2025-12-29", PeriodKind::kWeek, "2026-W01", "2025-12-29", "2026-01-04"},
      {"2027-01-01", PeriodKind::kWeek, "2026-W53", "2026-12-28", "2027-01-03"},
      {"2027-01-04", PeriodKind::kWeek, "2027-W01", "2027-01-04", "2027-01-10"},
      // A year beginning on a Friday: 1 January is in the last week of the
      // year before.
      {"2016-01-01", PeriodKind::kWeek, "2015-W53", "2015-12-28", "2016-01-03"},
      {"2026-12-24", PeriodKind::kWeek, "2026-W52", "2026-12-21", "2026-12-27"},
      // The ends of the dates a day number holds: the first week began on
      // 29 December 1800, the last runs past 9999.
      {"1801-01-01", PeriodKind::kWeek, "1801-W01", "1801-01-01", "1801-01-04"},
      {"9999-12-31", PeriodKind::kWeek, "9999-W52", "9999-12-27", "9999-12-31"},
      {"2024-02-29", PeriodKind::kMonth, "2024-02", "2024-02-01", "2024-02-29"},
      {"2026-12-31", PeriodKind::kMonth, "2026-12", "2026-12-01", "2026-12-31"},
      {"9999-12-31", PeriodKind::kMonth, "9999-12", "9999-12-01", "9999-12-31"},
      {"2026-12-31", PeriodKind::kYear, "2026", "2026-01-01", "2026-12-31"},
      {"1801-01-01", PeriodKind::kYear, "1801", "1801-01-01", "1801-12-31"},
  };
  for (const auto& c : kCases) {
    const std::int32_t start = period_start(c.by, day(c.date));
    const std::string what = std::string(c.date) + " by " + period_word(c.by);
    EXPECT_EQ(period_label(c.by, start), c.label) << what;
    EXPECT_EQ(iso_date(first_valid_day(start)), c.first) << what;
    EXPECT_EQ(iso_date(last_valid_day(c.by, start)), c.last) << what;
    EXPECT_EQ(period_start(c.by, first_valid_day(start)), start) << what;
    EXPECT_EQ(period_start(c.by, last_valid_day(c.by, start)), start) << what;
  }
}

TEST(SummaryPeriods, TheNextPeriodStartsTheDayAfterTheLastDay) {
  for (PeriodKind by : {PeriodKind::kWeek, PeriodKind::kMonth, PeriodKind::kYear}) {
    std::int32_t start = period_start(by, day("2019-11-15"));
    for (int i = 0; i < 60; ++i) {
      const std::int32_t next = next_period(by, start);
      ASSERT_EQ(next, last_valid_day(by, start) + 1) << period_label(by, start);
      ASSERT_LT(period_label(by, start), period_label(by, next));
      start = next;
    }
  }
}

TEST(SummaryPeriods, OnlyRealDatesOfTheFormYyyyMmDdAreRead) {
  EXPECT_EQ(parse_iso_date("2024-02-29"), day_number(2024, 2, 29));
  EXPECT_EQ(parse_iso_date("1801-01-01"), kFirstDay);
  for (const char* bad : {"2023-02-29", "2026-13-01", "2026-00-10", "1800-12-31", "2026-1-05",
                          "20260105", "2026/01/05", "2026-01-05 ", "+026-01-05", ""}) {
    EXPECT_FALSE(parse_iso_date(bad)) << bad;
  }
}

}  // namespace
}  // namespace cz::companion
