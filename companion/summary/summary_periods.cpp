#include "companion/summary/summary_periods.h"

#include <algorithm>
#include <cstdio>

#include "runtime/dates.h"

namespace cz::companion {
namespace {

// 0 for Monday .. 6 for Sunday; day 0, 28 December 1800, was a Sunday.
int weekday(std::int32_t day) {
  return (day + 6) % 7;
}

// ISO 8601: a week is in the year its Thursday is in.
CivilDate thursday_of(std::int32_t monday) {
  return civil_from_day_number(monday + 3);
}

// The first day of a month, or the day after the last date a day number
// holds when the month is past 9999.
std::int32_t month_start(int year, int month) {
  if (month > 12) {
    ++year;
    month = 1;
  }
  return year > 9999 ? kLastDay + 1 : day_number(year, month, 1);
}

}  // namespace

std::optional<PeriodKind> period_kind(std::string_view word) {
  for (PeriodKind k : {PeriodKind::kWeek, PeriodKind::kMonth, PeriodKind::kYear})
    if (word == period_word(k)) return k;
  return std::nullopt;
}

const char* period_word(PeriodKind kind) {
  static constexpr const char* kWords[] = {"week", "month", "year"};  // in PeriodKind's order
  return kWords[static_cast<int>(kind)];
}

std::int32_t period_start(PeriodKind kind, std::int32_t day) {
  if (kind == PeriodKind::kWeek) return day - weekday(day);
  const CivilDate d = civil_from_day_number(day);
  return day_number(d.year, kind == PeriodKind::kMonth ? d.month : 1, 1);
}

std::int32_t next_period(PeriodKind kind, std::int32_t start) {
  if (kind == PeriodKind::kWeek) return start + 7;
  const CivilDate d = civil_from_day_number(start);
  return kind == PeriodKind::kMonth ? month_start(d.year, d.month + 1) : month_start(d.year, 13);
}

std::string period_label(PeriodKind kind, std::int32_t start) {
  char text[32];
  if (kind == PeriodKind::kWeek) {
    const CivilDate thursday = thursday_of(start);
    const int week = (start + 3 - day_number(thursday.year, 1, 1)) / 7 + 1;
    std::snprintf(text, sizeof text, "%04d-W%02d", thursday.year, week);
  } else {
    const CivilDate d = civil_from_day_number(start);
    if (kind == PeriodKind::kMonth)
      std::snprintf(text, sizeof text, "%04d-%02d", d.year, d.month);
    else
      std::snprintf(text, sizeof text, "%04d", d.year);
  }
  return text;
}

std::int32_t first_valid_day(std::int32_t start) {
  return std::max(start, kFirstDay);
}

std::int32_t last_valid_day(PeriodKind kind, std::int32_t start) {
  return std::min(next_period(kind, start) - 1, kLastDay);
}

std::string iso_date(std::int32_t day) {
  return iso_date(civil_from_day_number(day));
}

std::string iso_date(const CivilDate& d) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
  return text;
}

std::optional<std::int32_t> parse_iso_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int parts[3] = {0, 0, 0};
  int part = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == 4 || i == 7) {
      ++part;
      continue;
    }
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    parts[part] = parts[part] * 10 + (text[i] - '0');
  }
  const std::int32_t day = day_number(parts[0], parts[1], parts[2]);
  if (day == 0) return std::nullopt;
  return day;
}

}  // namespace cz::companion
