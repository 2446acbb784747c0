#include "companion/rides/import_rides_log.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>

#include "companion/data/data.h"
#include "companion/summary/summary.h"
#include "data/data_files.h"
#include "data/ride_average.h"
#include "entry/messages.h"
#include "runtime/cp437.h"
#include "runtime/dates.h"
#include "runtime/errors.h"

namespace cz::companion {
namespace {

constexpr double kMetersPerMile = 1609.344;
constexpr std::int64_t kMostHours = Decimal<3, 0>::limit;

// The calendar date, in local time, of a moment given in milliseconds since
// 1970-01-01 00:00 UTC.
CivilDate local_date(std::int64_t ms) {
  const std::int64_t seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  const auto t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::int64_t riding_seconds(const LogRecord& r) {
  return r.HOUR.scaled() * 3600 + r.MIN.scaled() * 60 + r.SEC.scaled();
}

// The blanks at the end of a bicycle's name left out, upper-cased as the
// key compares.
std::string bike_key(std::string_view name) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return cp437_upper(name);
}

}  // namespace

std::string comment_line(std::string_view name) {
  std::string words;
  for (char c : name) {
    const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (!blank) {
      words += c;
    } else if (!words.empty() && words.back() != ' ') {
      words += ' ';
    }
  }
  while (!words.empty() && words.back() == ' ') words.pop_back();
  return utf8_to_cp437_replacing(words, '?').substr(0, decltype(LogRecord::C1)::size);
}

std::string ride_text(const LogRecord& r) {
  return "ride of " + iso_date(r.DATE) + ", " + miles_text(r.MILE.scaled(), false) + " miles, " +
         time_text(riding_seconds(r));
}

Status make_record(const Activity& activity, std::string_view name, std::string_view bike,
                   LogRecord* out) {
  const CivilDate date = local_date(activity.start_ms);
  const std::string of = "the ride of " + iso_date(date);
  LogRecord r{};
  r.DATE = day_number(date.year, date.month, date.day);
  if (r.DATE == 0)
    return Status::failure(of + ": the log holds dates from 1801-01-01 to 9999-12-31");

  const double miles = activity.meters / kMetersPerMile;
  const std::int64_t hundredths = round_scaled(miles, 2, INT64_MAX / 2);
  if (hundredths > decltype(LogRecord::MILE)::limit) {
    return Status::failure(of + ": " + miles_text(hundredths, false) +
                           " miles are more than the log holds (" +
                           miles_text(decltype(LogRecord::MILE)::limit, false) + ")");
  }
  r.MILE.set_scaled(hundredths);

  // Far beyond what the log holds, and still a whole number of seconds:
  // rounded to the nearest, as a device's 2699.6 s is 0:45:00.
  constexpr double kSecondsShown = 1e15;
  const auto seconds =
      static_cast<std::int64_t>(std::llround(std::min(activity.moving_seconds, kSecondsShown)));
  if (seconds / 3600 > kMostHours) {
    return Status::failure(of + ": a riding time of " + time_text(seconds) +
                           " is more than the log holds (" +
                           time_text(kMostHours * 3600 + 59 * 60 + 59) + ")");
  }
  r.HOUR = seconds / 3600;
  r.MIN = seconds / 60 % 60;
  r.SEC = seconds % 60;
  keep_ride_average(r, ride_average_speed(r));

  r.BIKE = std::string(bike);
  const std::string comment = comment_line(activity.name);
  r.C1 = comment.empty() ? comment_line(name) : comment;
  *out = r;
  return {};
}

RideLog::Key RideLog::key_of(const LogRecord& r) {
  return {r.DATE, r.MILE.scaled(), riding_seconds(r)};
}

bool RideLog::in_log(const LogRecord& r) {
  LOG.DATE = r.DATE;
  set(LOG_BYDATE, LOG_BYDATE);
  for (next(LOG_FILE); errorcode() == kNoError && LOG.DATE == r.DATE; next(LOG_FILE)) {
    if (key_of(LOG) == key_of(r)) return true;
  }
  return false;
}

bool RideLog::holds(const LogRecord& r) {
  if (!open_) {
    const DataFile& log = *find_data_file("LOG");
    const Opened opened = open_data_file(log, kImportRides);
    if (opened == Opened::kMissing) {
      create(LOG_FILE);
      if (errorcode() == kNoError) open(LOG_FILE);
      if (errorcode() != kNoError) say(kImportRides, file_error("open", LOG_FILE));
    }
    if (opened == Opened::kFailed || errorcode() != kNoError) throw Unusable{};
    open_ = true;
  }
  return waiting_keys_.count(key_of(r)) > 0 || in_log(r);
}

void RideLog::wait(const LogRecord& r) {
  waiting_.push_back(r);
  waiting_keys_.insert(key_of(r));
}

bool RideLog::store() {
  if (waiting_.empty()) return true;
  std::size_t next_ride = 0;
  add_all(LOG_FILE, [&] {
    if (next_ride == waiting_.size()) return false;
    LOG = waiting_[next_ride++];
    return true;
  });
  waiting_.clear();
  waiting_keys_.clear();
  return errorcode() == kNoError;
}

bool BikeNames::holds(std::string_view bike) {
  if (!read_) {
    read_ = true;
    if (read_data_file(*find_data_file("BIKE"), kImportRides) == Opened::kOpen) {
      scan_in_physical_order(BIKE, {&BIK.NAME}, [&] { names_.insert(bike_key(BIK.NAME.view())); });
      close(BIKE);
    }
  }
  return names_.count(bike_key(bike)) > 0;
}

}  // namespace cz::companion
