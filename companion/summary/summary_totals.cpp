#include "companion/summary/summary_totals.h"

#include <algorithm>
#include <utility>

#include "runtime/cp437.h"
#include "runtime/dates.h"
#include "runtime/text.h"

namespace cz::companion {
namespace {

// Whether a ride on `date` comes before one on `other` in a listing: dated
// rides by date, then the rides without one.
bool earlier(std::int32_t date, std::int32_t other) {
  if (date == 0 || other == 0) return other == 0 && date != 0;
  return date < other;
}

}  // namespace

void Totals::add(std::int32_t date, std::int64_t ride_hundredths, std::int64_t ride_seconds) {
  if (rides == 0 || ride_hundredths > longest ||
      (ride_hundredths == longest && earlier(date, longest_date))) {
    longest = ride_hundredths;
    longest_date = date;
  }
  ++rides;
  hundredths += ride_hundredths;
  seconds += ride_seconds;
}

std::string_view without_blanks(std::string_view name) {
  return trimmed(name);
}

std::string bike_key(std::string_view name) {
  return cp437_upper(without_blanks(name));
}

SummaryBuilder::SummaryBuilder(SummaryRequest request) {
  if (request.bike) wanted_ = bike_key(*request.bike);
  summary_.request = std::move(request);
}

int SummaryBuilder::bike_line(std::string_view name) {
  std::string key = bike_key(name);
  if (wanted_ && key != *wanted_) return -1;
  auto found = lines_.find(key);
  if (found != lines_.end()) return found->second;
  const int line = static_cast<int>(summary_.bikes.size());
  summary_.bikes.push_back({std::string(without_blanks(name)), 0, 0, {}});
  lines_.emplace(std::move(key), line);
  return line;
}

// The name shown for a line is the first in byte order of the names BIKE
// gives it, or of the log's spellings when BIKE has none: the same whatever
// order the records lie in.
void SummaryBuilder::add_bicycle(std::string_view name, std::int64_t prevmile) {
  const int line = bike_line(name);
  if (line < 0) return;
  BikeTotals& bike = summary_.bikes[static_cast<std::size_t>(line)];
  const std::string_view shown = without_blanks(name);
  if (bike.records == 0 || shown < bike.name) bike.name = std::string(shown);
  ++bike.records;
  bike.prevmile += prevmile;
}

// Rides name few bicycles, in few spellings: the field's bytes find the line
// without building the key again.
int SummaryBuilder::ride_line(std::string_view bike_field) {
  if (has_last_ && bike_field == last_field_) return last_line_;
  auto spelled = spelled_.find(bike_field);
  int line;
  if (spelled != spelled_.end()) {
    line = spelled->second;
  } else {
    line = bike_line(bike_field);
    if (line >= 0) {
      BikeTotals& bike = summary_.bikes[static_cast<std::size_t>(line)];
      const std::string_view shown = without_blanks(bike_field);
      if (bike.records == 0 && shown < bike.name) bike.name = std::string(shown);
    }
    spelled_.emplace(std::string(bike_field), line);
  }
  last_field_.assign(bike_field);
  last_line_ = line;
  has_last_ = true;
  return line;
}

void SummaryBuilder::add_ride(std::int32_t date, std::int64_t hundredths, std::int64_t seconds,
                              std::string_view bike) {
  const int line = ride_line(bike);
  if (line < 0) return;
  const SummaryRequest& r = summary_.request;
  const bool dated = valid_day_number(date);
  if (!dated) date = 0;
  if (r.has_range()) {
    if (!dated) {
      ++summary_.undated_left_out;
      return;
    }
    if ((r.from != 0 && date < r.from) || (r.to != 0 && date > r.to)) return;
  }
  summary_.total.add(date, hundredths, seconds);
  summary_.bikes[static_cast<std::size_t>(line)].totals.add(date, hundredths, seconds);
  if (dated)
    periods_[period_start(r.by, date)].add(date, hundredths, seconds);
  else
    summary_.undated.add(date, hundredths, seconds);
}

Summary SummaryBuilder::finish() && {
  for (auto& [start, totals] : periods_) summary_.periods.push_back({start, totals});
  std::sort(summary_.periods.begin(), summary_.periods.end(),
            [](const PeriodTotals& a, const PeriodTotals& b) { return a.start < b.start; });
  // The lines in the order of their keys: by name, letter case ignored.
  std::vector<BikeTotals> bikes;
  for (auto& [key, line] : lines_)
    bikes.push_back(std::move(summary_.bikes[static_cast<std::size_t>(line)]));
  summary_.bikes = std::move(bikes);
  return std::move(summary_);
}

}  // namespace cz::companion
