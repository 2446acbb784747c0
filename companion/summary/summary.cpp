// cadenzo summary [--by week|month|year] [--from DATE] [--to DATE] [--bike NAME]
//                 [--units miles|km] [--csv] [--plot FILE.svg|FILE.png]
//
// Rides, distance, riding time, average speed and the longest ride per
// period, and per bicycle its distance from the log plus its PREVMILE, in
// miles or kilometres: a table on the terminal, or CSV, and if asked a bar
// chart of the distance per period. It reads LOG and BIKE in physical
// order, only the fields it counts, each as one committed state of the file
// (read_data_file()), and writes nothing to the data directory, ever
// (docs/summary.md).
#include "companion/summary/summary.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "companion/data/data.h"
#include "companion/summary/summary_output.h"
#include "companion/summary/summary_periods.h"
#include "companion/summary/summary_plot.h"
#include "companion/summary/summary_totals.h"
#include "data/declarations.h"
#include "entry/messages.h"
#include "entry/paths.h"
#include "runtime/cp437.h"
#include "runtime/files/files.h"

namespace cz::companion {
namespace {

struct Options {
  std::string by = "month";
  std::string units;  // empty: CADENZO_UNITS, else miles
  std::string from, to;
  std::string bike;
  bool bike_given = false;
  bool csv = false;
  std::string plot;
};

// The name as LOG.BIKE could hold it: code page 437, without the blanks at
// its ends (which do not tell names apart), no wider than the field.
std::optional<std::string> bike_field_text(const std::string& typed) {
  const std::optional<std::string> bytes = utf8_to_cp437(typed);
  if (!bytes) return std::nullopt;
  const std::string_view name = without_blanks(*bytes);
  if (name.size() > decltype(LOG.BIKE)::size) return std::nullopt;
  return std::string(name);
}

const CLI::Validator kIsoDate(
    [](std::string& v) {
      return parse_iso_date(v) ? std::string() : "'" + v + "' is no date of the form YYYY-MM-DD";
    },
    "YYYY-MM-DD");

const CLI::Validator kBikeName(
    [](std::string& v) {
      return bike_field_text(v)
                 ? std::string()
                 : "'" + v + "' cannot be a bicycle's name (at most " +
                       std::to_string(decltype(LOG.BIKE)::size) + " characters of code page 437)";
    },
    "NAME");

const CLI::Validator kChartFile(
    [](std::string& v) {
      return chart_format(v) ? std::string() : "'" + v + "' must end in .svg or .png";
    },
    "FILE.svg|FILE.png");

// The files are closed however the command ends, so that nothing of them
// stays open in the process.
struct ClosedAtEnd {
  ~ClosedAtEnd() {
    close(LOG_FILE);
    close(BIKE);
  }
};

// A data file that is not there reads as one without records.
bool read_bicycles(SummaryBuilder& builder) {
  const Opened opened = read_data_file(*find_data_file("BIKE"), "summary");
  if (opened != Opened::kOpen) return opened == Opened::kMissing;
  scan_in_physical_order(BIKE, {&BIK.NAME, &BIK.PREVMILE},
                         [&] { builder.add_bicycle(BIK.NAME.view(), BIK.PREVMILE.scaled()); });
  return true;
}

bool read_rides(SummaryBuilder& builder) {
  const Opened opened = read_data_file(*find_data_file("LOG"), "summary");
  if (opened != Opened::kOpen) return opened == Opened::kMissing;
  scan_in_physical_order(LOG_FILE, {&LOG.DATE, &LOG.MILE, &LOG.HOUR, &LOG.MIN, &LOG.SEC, &LOG.BIKE},
                         [&] {
                           const std::int64_t seconds =
                               LOG.HOUR.scaled() * 3600 + LOG.MIN.scaled() * 60 + LOG.SEC.scaled();
                           builder.add_ride(LOG.DATE, LOG.MILE.scaled(), seconds, LOG.BIKE.view());
                         });
  return true;
}

// The environment variable that chooses the units when --units does not.
constexpr const char* kUnitsVariable = "CADENZO_UNITS";

SummaryRequest request_of(const Options& o) {
  SummaryRequest r;
  r.by = *period_kind(o.by);
  if (!o.units.empty()) r.unit = *unit_named(o.units);
  if (!o.from.empty()) r.from = *parse_iso_date(o.from);
  if (!o.to.empty()) r.to = *parse_iso_date(o.to);
  if (o.bike_given) r.bike = bike_field_text(o.bike);
  return r;
}

bool run(const Options& o) {
  // The chart's file first: one the summary may not write ends it before
  // anything is read or printed.
  std::optional<OutputFile> plot = o.plot.empty() ? std::nullopt : open_output("summary", o.plot);
  if (!o.plot.empty() && !plot) return false;
  const SummaryRequest request = request_of(o);
  SummaryBuilder builder(request);
  {
    const ClosedAtEnd closed;
    if (!read_bicycles(builder) || !read_rides(builder)) return false;
  }
  const Summary summary = std::move(builder).finish();
  std::cout << (o.csv ? summary_csv(summary) : summary_table(summary)) << std::flush;
  if (!std::cout) {
    say("summary", "cannot write the summary to standard output");
    return false;
  }
  if (plot) {
    const Status drawn = write_chart(summary_chart(summary), *chart_format(o.plot), *plot);
    if (!drawn.ok()) {
      say("summary", output_failure(o.plot, drawn));
      return false;
    }
  }
  return true;
}

}  // namespace

std::function<bool()> define_summary(CLI::App& sub) {
  auto o = std::make_shared<Options>();
  sub.add_option("--by", o->by, "count per week (ISO 8601), month (the default) or year")
      ->check(CLI::IsMember({"week", "month", "year"}));
  sub.add_option("--from", o->from, "only rides on or after this date")->check(kIsoDate);
  sub.add_option("--to", o->to, "only rides on or before this date")->check(kIsoDate);
  CLI::Option* bike =
      sub.add_option("--bike", o->bike, "only the rides of this bicycle (letter case ignored)")
          ->check(kBikeName);
  sub.add_option("--units", o->units,
                 "distances in miles (the log's) or km, speeds in mph or km/h (default: "
                 "CADENZO_UNITS, else miles)")
      ->check(
          CLI::IsMember({unit_words(Unit::kMiles).option, unit_words(Unit::kKilometres).option}));
  sub.add_flag("--csv", o->csv, "write CSV for other programs instead of the table");
  sub.add_option("--plot", o->plot, "also draw the miles per period as a bar chart")
      ->check(kChartFile);
  sub.footer(
      "Average speeds are each line's distance over its riding time, not a mean of the rides'\n"
      "averages. Rides without a date have a line of their own; --from and --to leave them out.");
  sub.parse_complete_callback([o, bike] {
    o->bike_given = bike->count() > 0;
    if (const char* units = std::getenv(kUnitsVariable); o->units.empty() && units && *units) {
      if (!unit_named(units))
        throw CLI::ValidationError(kUnitsVariable,
                                   std::string("'") + units + "' is neither miles nor km");
      o->units = units;
    }
    if (!o->from.empty() && !o->to.empty() && *parse_iso_date(o->from) > *parse_iso_date(o->to))
      throw CLI::ValidationError("--from", o->from + " is after --to " + o->to);
  });
  return [o] { return run(*o); };
}

}  // namespace cz::companion
