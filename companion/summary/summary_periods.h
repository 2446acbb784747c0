// The periods a summary counts rides in: ISO 8601 weeks (Monday to Sunday,
// the week belonging to the year its Thursday falls in), calendar months and
// calendar years. A period is named by the day number of its first day, its
// Monday for a week, which may lie before the first date a day number holds
// (the week of 1 January 1801 began on 29 December 1800); periods of that
// number sort in time order.
//
//   by     label      first day    example
//   week   2026-W51   the Monday   2020-12-31 is in 2020-W53, 2021-01-04 in 2021-W01
//   month  2026-12    the 1st      2026-12-24 is in 2026-12
//   year   2026       1 January    2026-12-24 is in 2026
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "companion/summary/summary.h"
#include "runtime/dates.h"

namespace cz::companion {

enum class PeriodKind { kWeek, kMonth, kYear };

// "week", "month", "year"; nothing for any other word.
std::optional<PeriodKind> period_kind(std::string_view word);
const char* period_word(PeriodKind kind);

// The first day of the period holding `day`. REQUIRES: valid_day_number(day).
std::int32_t period_start(PeriodKind kind, std::int32_t day);
// The first day of the period after the one that starts on `start`.
std::int32_t next_period(PeriodKind kind, std::int32_t start);
// "2026-W51", "2026-12", "2026" for the period that starts on `start`.
std::string period_label(PeriodKind kind, std::int32_t start);

// The period's days that a day number can hold: its first and last day,
// kept within 1801-01-01 .. 9999-12-31.
std::int32_t first_valid_day(std::int32_t start);
std::int32_t last_valid_day(PeriodKind kind, std::int32_t start);

// "YYYY-MM-DD", exactly so, of a date a day number holds; nothing otherwise
// (iso_date() writes one: companion/summary/summary.h).
std::optional<std::int32_t> parse_iso_date(std::string_view text);

}  // namespace cz::companion
