// cadenzo import-rides FILE... [--bike NAME]: the rides that bike computers
// and training apps recorded (GPX, TCX, FIT) added to the ride log, one ride
// per track or activity (docs/rides-import.md).
//
// A ride's record: LOG.DATE the local date of its first timestamp (in the
// time zone the program's today() uses, the machine's or TZ's), LOG.MILE its
// distance, LOG.HOUR/MIN/SEC its riding time, LOG.TTEMP the average as the
// ride form keeps it, LOG.BIKE the --bike name, LOG.C1 the track's name or,
// without one, the file's name. A ride whose date, miles and riding time are
// those of a ride in the log is already there and is skipped. Each file's new
// rides are one change: all of them are in the log, or none.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "companion/data/data.h"
#include "companion/rides/import_rides_read.h"
#include "companion/rides/rides.h"
#include "companion/summary/summary.h"
#include "data/declarations.h"
#include "data/ride_average.h"
#include "entry/messages.h"
#include "entry/paths.h"
#include "runtime/cp437.h"
#include "runtime/dates.h"
#include "runtime/errors.h"

namespace cz::companion {
namespace {

constexpr double kMetersPerMile = 1609.344;
constexpr std::int64_t kMostHours = Decimal<3, 0>::limit;

struct Options {
  std::vector<std::string> files;
  std::string bike;  // as typed, UTF-8
};

constexpr const char* kCommand = "import-rides";

void report(const std::string& file, const std::string& what, long line = 0) {
  say(kCommand, file + ": " + what + (line > 0 ? " (line " + std::to_string(line) + ")" : ""));
}

// "ride of 2024-05-03, 12.34 miles, 0:45:30"
std::string ride_text(const LogRecord& r) {
  return "ride of " + iso_date(r.DATE) + ", " + miles_text(r.MILE.scaled(), false) + " miles, " +
         time_text(r.HOUR.scaled() * 3600 + r.MIN.scaled() * 60 + r.SEC.scaled());
}

// The calendar date, in local time, of a moment given in milliseconds since
// 1970-01-01 00:00 UTC.
CivilDate local_date(std::int64_t ms) {
  const std::int64_t seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  const auto t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// A track's name as a comment line: blanks and line breaks as one blank, in
// code page 437 with '?' for what it lacks, at most 25 characters.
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

std::string base_name(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The ride's record in `r`, or why the log cannot hold it.
Status make_record(const TrackRide& ride, const std::string& file, const Options& options,
                   LogRecord& r) {
  const CivilDate date = local_date(ride.start_ms);
  const std::string of = "the ride of " + iso_date(date);
  r = LogRecord{};
  r.DATE = day_number(date.year, date.month, date.day);
  if (r.DATE == 0)
    return Status::failure(of + ": the log holds dates from 1801-01-01 to 9999-12-31");

  const double miles = ride.meters / kMetersPerMile;
  const std::int64_t hundredths = round_scaled(miles, 2, INT64_MAX / 2);
  if (hundredths > decltype(LogRecord::MILE)::limit) {
    return Status::failure(of + ": " + miles_text(hundredths, false) +
                           " miles are more than the log holds (" +
                           miles_text(decltype(LogRecord::MILE)::limit, false) + ")");
  }
  r.MILE.set_scaled(hundredths);

  // Far beyond what the log holds, and still a whole number of seconds.
  constexpr double kSecondsShown = 1e15;
  const auto seconds =
      static_cast<std::int64_t>(std::llround(std::min(ride.moving_seconds, kSecondsShown)));
  if (seconds / 3600 > kMostHours) {
    return Status::failure(of + ": a riding time of " + time_text(seconds) +
                           " is more than the log holds (" +
                           time_text(kMostHours * 3600 + 59 * 60 + 59) + ")");
  }
  r.HOUR = seconds / 3600;
  r.MIN = seconds / 60 % 60;
  r.SEC = seconds % 60;
  keep_ride_average(r, ride_average_speed(r));

  r.BIKE = *utf8_to_cp437(options.bike);  // checked when the command line was read
  std::string comment = comment_line(ride.name);
  r.C1 = comment.empty() ? comment_line(base_name(file)) : comment;
  return {};
}

bool same_ride(const LogRecord& a, const LogRecord& b) {
  return a.DATE == b.DATE && a.MILE.scaled() == b.MILE.scaled() &&
         a.HOUR.scaled() == b.HOUR.scaled() && a.MIN.scaled() == b.MIN.scaled() &&
         a.SEC.scaled() == b.SEC.scaled();
}

// Whether the log holds a ride of r's date, miles and riding time.
bool in_log(const LogRecord& r) {
  LOG.DATE = r.DATE;
  set(LOG_BYDATE, LOG_BYDATE);
  for (next(LOG_FILE); errorcode() == kNoError && LOG.DATE == r.DATE; next(LOG_FILE)) {
    if (same_ride(LOG, r)) return true;
  }
  return false;
}

// Opens the log as start-up would: new key files when they do not match it,
// a new empty log when there is none.
bool open_log() {
  open(LOG_FILE);
  if (errorcode() == kKeyFileMustBeRebuilt) {
    say(kCommand, "LOG.DAT: rebuilding its key files");
    build(LOG_FILE);
  } else if (errorcode() == kFileNotFound) {
    create(LOG_FILE);
    if (errorcode() == kNoError) open(LOG_FILE);
  }
  if (errorcode() == kNoError) return true;
  say(kCommand, file_error("open", LOG_FILE));
  return false;
}

// Takes the files one after the other into the log, which it opens when the
// first ride is ready to be compared with what the log holds.
class Importer {
 public:
  explicit Importer(const Options& options) : options_(options) {}

  // Adds the rides of the file that are not in the log yet, as one change.
  // False when the file could not be read (it adds nothing), a ride was
  // refused (the others are added) or the rides could not be stored. Throws
  // LogUnusable when the log cannot be opened.
  bool import(const std::string& file) {
    const PlacedPath placed = from_start_directory(file);
    if (!placed.status.ok()) {
      report(file, placed.status.reason());
      return false;
    }
    const TrackReading reading = read_ride_file(placed.path);
    if (!reading.status.ok()) {
      report(file, reading.status.reason(), reading.error_line);
      return false;
    }
    bool whole = true;
    std::vector<LogRecord> fresh;
    // What is said of each ride, in the order of the file, once the new ones
    // are in the log: a skipped ride's line, or an empty one for the next
    // fresh ride.
    std::vector<std::string> lines;
    for (const TrackRide& ride : reading.rides) {
      LogRecord r;
      if (const Status made = make_record(ride, file, options_, r); !made.ok()) {
        report(file, made.reason(), ride.line);
        whole = false;
        continue;
      }
      if (!log_open_ && !(log_open_ = open_log())) throw LogUnusable{};
      const bool twice = std::any_of(fresh.begin(), fresh.end(),
                                     [&](const LogRecord& f) { return same_ride(f, r); });
      if (twice || in_log(r)) {
        lines.push_back("skipped: " + ride_text(r) + " is already in the log");
      } else {
        lines.emplace_back();
        fresh.push_back(r);
      }
    }
    if (!fresh.empty() && !add(fresh)) {
      report(file, file_error("add its rides to", LOG_FILE));
      return false;
    }
    auto added = fresh.begin();
    for (const std::string& line : lines) {
      if (!line.empty()) {
        std::printf("%s\n", line.c_str());
        continue;
      }
      const LogRecord& r = *added++;
      std::printf("added: %s, %s mph (%s)\n", ride_text(r).c_str(), trimmed_average(r).c_str(),
                  cp437_to_utf8(r.C1.trimmed()).c_str());
    }
    return whole;
  }

  struct LogUnusable {};

 private:
  // The rides as one change; false (the error posted) when they could not
  // be stored, and then none is.
  static bool add(const std::vector<LogRecord>& rides) {
    std::size_t next_ride = 0;
    add_all(LOG_FILE, [&] {
      if (next_ride == rides.size()) return false;
      LOG = rides[next_ride++];
      return true;
    });
    return errorcode() == kNoError;
  }

  // The average as the ride form shows it: "16.3", asterisks when too fast.
  static std::string trimmed_average(const LogRecord& r) {
    std::string shown = format_number(r.TTEMP, kRideAveragePicture);
    return shown.substr(std::min(shown.find_first_not_of(' '), shown.size()));
  }

  const Options& options_;
  bool log_open_ = false;
};

bool import_rides(const Options& options) {
  Importer importer(options);
  bool every_file = true;
  try {
    for (const std::string& file : options.files) every_file = importer.import(file) && every_file;
  } catch (const Importer::LogUnusable&) {
    return false;
  }
  return every_file;
}

// A bicycle's name the log can hold as it was typed: code page 437, at most
// 25 characters.
std::string check_bike(const std::string& typed) {
  const std::optional<std::string> bytes = utf8_to_cp437(typed);
  if (!bytes) return "\"" + typed + "\" has a character the log cannot hold (code page 437)";
  if (bytes->size() > decltype(LogRecord::BIKE)::size) {
    return "\"" + typed + "\" is longer than the log holds (25 characters)";
  }
  return {};
}

}  // namespace

std::function<bool()> define_import_rides(CLI::App& sub) {
  auto options = std::make_shared<Options>();
  sub.add_option("FILE", options->files, "GPX, TCX or FIT files (FIT needs gpsbabel)")
      ->required()
      ->type_name("FILE");
  sub.add_option("--bike", options->bike, "the bicycle ridden, kept with every ride added")
      ->type_name("NAME")
      ->check(CLI::Validator(check_bike, "", "bike name"));
  return [options] { return import_rides(*options); };
}

}  // namespace cz::companion
