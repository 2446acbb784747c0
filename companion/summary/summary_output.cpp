#include "companion/summary/summary_output.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "companion/data/data.h"
#include "runtime/cp437.h"
#include "runtime/numbers.h"
#include "runtime/values.h"

namespace cz::companion {
namespace {

// Inserts a comma between each group of three digits, from the right.
std::string group_digits(const std::string& digits) {
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string integer_text(std::uint64_t n, bool grouped) {
  const std::string digits = std::to_string(n);
  return grouped ? group_digits(digits) : digits;
}

std::uint64_t magnitude(std::int64_t n) {
  return n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
}

// The minus of a negative number, as a string to append to (GCC 12 reports a
// false overlap for "literal" + string at -O3).
std::string sign(std::int64_t n) {
  return n < 0 ? "-" : "";
}

// What the units are called, by Unit.
constexpr UnitWords kUnitWords[] = {
    {"miles", "miles", "miles", "mph", "average_mph", "prevmile"},
    {"km", "km", "kilometres", "km/h", "average_kmh", "prev_km"},
};
// A mile in millionths of a kilometre, exactly.
constexpr std::int64_t kMicroKmPerMile = 1609344;

// A distance of hundredths of a mile in the unit, as its text.
std::string distance_text(Unit unit, std::int64_t mile_hundredths, bool grouped) {
  return miles_text(in_unit(unit, mile_hundredths), grouped);
}

std::string longest_text(Unit unit, const Totals& t, bool grouped) {
  return t.rides == 0 ? "" : distance_text(unit, t.longest, grouped);
}

std::string speed_text(Unit unit, const Totals& t, bool grouped) {
  return number_text(average_speed(unit, t), 1, grouped);
}

std::string date_or_blank(std::int32_t day) {
  return day == 0 ? "" : iso_date(day);
}

std::string utf8(std::string_view cp437) {
  return cp437_to_utf8(cp437);
}

// ---- the table ---------------------------------------------------------------

struct Column {
  std::string head;
  bool right;  // numbers
};

// Characters a terminal shows for UTF-8 text: every code point of code page
// 437 takes one cell.
std::size_t cells(const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The rows under their heads, each column as wide as its widest cell, two
// blanks between columns, no blanks at the ends of lines.
std::string aligned(const std::vector<Column>& columns,
                    const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> width(columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c) width[c] = cells(columns[c].head);
  for (const auto& row : rows)
    for (std::size_t c = 0; c < columns.size(); ++c) width[c] = std::max(width[c], cells(row[c]));
  auto line = [&](const std::vector<std::string>& row) {
    std::string out;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const std::string pad(width[c] - cells(row[c]), ' ');
      if (c > 0) out += "  ";
      out += columns[c].right ? pad + row[c] : row[c] + pad;
    }
    out.erase(out.find_last_not_of(' ') + 1);
    return out + "\n";
  };
  std::vector<std::string> heads;
  for (const Column& c : columns) heads.push_back(c.head);
  std::string out = line(heads);
  for (const auto& row : rows) out += line(row);
  return out;
}

std::vector<std::string> period_row(Unit unit, const std::string& label, const Totals& t) {
  return {label,
          count_text(t.rides, true),
          distance_text(unit, t.hundredths, true),
          time_text(t.seconds),
          speed_text(unit, t, true),
          longest_text(unit, t, true),
          t.rides == 0 ? "" : date_or_blank(t.longest_date)};
}

// A bicycle's name in the table: "(no name)" for rides that name none, and
// a mark for a name BIKE does not have (*) or has more than once (+).
std::string bike_label(const BikeTotals& b) {
  std::string name = b.name.empty() ? "(no name)" : utf8(b.name);
  if (b.records == 0) return name + " *";
  if (b.records > 1) return name + " +";
  return name;
}

std::string periods_table(const Summary& s) {
  const Unit unit = s.request.unit;
  const UnitWords& words = unit_words(unit);
  const std::vector<Column> columns = {
      {"Period", false},
      {"Rides", true},
      {capitalized(words.name), true},
      {"Riding time", true},
      {std::string("Avg ") + words.speed, true},
      {"Longest", true},
      {"Longest on", false},
  };
  std::vector<std::vector<std::string>> rows;
  for (const PeriodTotals& p : s.periods)
    rows.push_back(period_row(unit, period_label(s.request.by, p.start), p.totals));
  if (s.undated.rides > 0) rows.push_back(period_row(unit, "no date", s.undated));
  rows.push_back(period_row(unit, "Total", s.total));
  return aligned(columns, rows);
}

std::string bikes_table(const Summary& s) {
  const Unit unit = s.request.unit;
  const std::string name = unit_words(unit).name;
  const std::vector<Column> columns = {
      {"Bicycle", false},     {"Rides", true},         {"Log " + name, true},
      {"Prev " + name, true}, {"Total " + name, true},
  };
  std::vector<std::vector<std::string>> rows;
  for (const BikeTotals& b : s.bikes)
    rows.push_back({bike_label(b), count_text(b.totals.rides, true),
                    distance_text(unit, b.totals.hundredths, true),
                    distance_text(unit, b.prevmile, true),
                    distance_text(unit, b.totals.hundredths + b.prevmile, true)});
  return aligned(columns, rows);
}

std::string notes(const Summary& s) {
  const UnitWords& words = unit_words(s.request.unit);
  std::string out = std::string("Avg ") + words.speed + ": the line's " + words.long_name +
                    " over its riding time, not a mean of the rides' averages.\n";
  auto any = [&](auto pred) { return std::any_of(s.bikes.begin(), s.bikes.end(), pred); };
  if (any([](const BikeTotals& b) { return b.records == 0; }))
    out +=
        std::string("* a name in the log that BIKE does not have: no prev ") + words.name + ".\n";
  if (any([](const BikeTotals& b) { return b.records > 1; }))
    out += std::string("+ a name BIKE has more than once: their prev ") + words.name + " added.\n";
  if (s.undated_left_out > 0)
    out += count_text(s.undated_left_out, true) + (s.undated_left_out == 1 ? " ride" : " rides") +
           " without a date left out: --from and --to select dated rides only.\n";
  return out;
}

// ---- CSV ------------------------------------------------------------------------

// A record as the data commands write CSV (companion/data_csv.h).
std::string csv_row(const std::vector<std::string>& fields) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    append_csv_field(fields[i], &out);
  }
  out += kCsvRecordEnd;
  return out;
}

// The columns only a bicycle's row fills.
enum CsvColumn { kPrevmile = 11, kTotalMiles, kBikeRecords, kCsvColumns };

std::vector<std::string> csv_header(Unit unit) {
  const UnitWords& w = unit_words(unit);
  const std::string name = w.name;
  std::vector<std::string> header = {
      "section",      "label",    "first_day",     "last_day",     "rides",
      name,           "seconds",  "riding_time",   w.csv_speed,    "longest_" + name,
      "longest_date", w.csv_prev, "total_" + name, "bike_records",
  };
  assert(header.size() == kCsvColumns);
  return header;
}

// The columns from section to longest_date.
std::vector<std::string> csv_line(Unit unit, const char* section, const std::string& label,
                                  const std::string& first, const std::string& last,
                                  const Totals& t) {
  std::vector<std::string> row = {section,
                                  label,
                                  first,
                                  last,
                                  std::to_string(t.rides),
                                  distance_text(unit, t.hundredths, false),
                                  std::to_string(t.seconds),
                                  time_text(t.seconds),
                                  speed_text(unit, t, false),
                                  longest_text(unit, t, false),
                                  t.rides == 0 ? "" : date_or_blank(t.longest_date)};
  row.resize(kCsvColumns);
  return row;
}

}  // namespace

std::string capitalized(std::string word) {
  if (!word.empty() && word[0] >= 'a' && word[0] <= 'z')
    word[0] = static_cast<char>(word[0] - 'a' + 'A');
  return word;
}

const UnitWords& unit_words(Unit unit) {
  return kUnitWords[static_cast<int>(unit)];
}

std::optional<Unit> unit_named(std::string_view option) {
  for (const Unit unit : {Unit::kMiles, Unit::kKilometres})
    if (option == unit_words(unit).option) return unit;
  return std::nullopt;
}

std::int64_t in_unit(Unit unit, std::int64_t mile_hundredths) {
  if (unit == Unit::kMiles) return mile_hundredths;
  // Exactly, in 128 bits: hundredths of a mile times millionths of a km per mile.
  const __int128 scaled = static_cast<__int128>(mile_hundredths) * kMicroKmPerMile;
  const __int128 half = 500000;
  return static_cast<std::int64_t>((scaled + (scaled < 0 ? -half : half)) / 1000000);
}

double average_speed(Unit unit, const Totals& t) {
  return divide(static_cast<double>(in_unit(unit, t.hundredths)) / 100.0,
                static_cast<double>(t.seconds) / 3600.0);
}

std::string miles_text(std::int64_t hundredths, bool grouped) {
  const std::uint64_t m = magnitude(hundredths);
  char fraction[4];
  std::snprintf(fraction, sizeof fraction, ".%02u", static_cast<unsigned>(m % 100));
  return sign(hundredths) + integer_text(m / 100, grouped) + fraction;
}

std::string count_text(std::int64_t n, bool grouped) {
  return sign(n) + integer_text(magnitude(n), grouped);
}

std::string time_text(std::int64_t seconds) {
  const std::uint64_t s = magnitude(seconds);
  char rest[8];
  std::snprintf(rest, sizeof rest, ":%02u:%02u", static_cast<unsigned>(s / 60 % 60),
                static_cast<unsigned>(s % 60));
  return sign(seconds) + std::to_string(s / 3600) + rest;
}

std::string number_text(double v, int decimals, bool grouped) {
  const DecimalText t = decimal_text(v, decimals);
  const std::string integer = t.integer.empty() ? "0" : t.integer;
  return (t.negative ? "-" : "") + (grouped ? group_digits(integer) : integer) +
         (decimals > 0 ? "." + t.fraction : "");
}

std::string selection_text(const SummaryRequest& r) {
  std::string out;
  if (r.from != 0 && r.to != 0)
    out = iso_date(r.from) + " to " + iso_date(r.to);
  else if (r.from != 0)
    out = "from " + iso_date(r.from);
  else if (r.to != 0)
    out = "to " + iso_date(r.to);
  else
    out = "all dates";
  if (r.bike) out += ", bike " + (r.bike->empty() ? std::string("(no name)") : utf8(*r.bike));
  return out;
}

std::string summary_table(const Summary& s) {
  std::string out = std::string("Rides per ") + period_word(s.request.by) + ", " +
                    selection_text(s.request) + "\n\n" + periods_table(s) + "\n";
  out += s.bikes.empty() ? "No bicycles.\n" : bikes_table(s);
  return out + "\n" + notes(s);
}

std::string summary_csv(const Summary& s) {
  const SummaryRequest& r = s.request;
  const Unit unit = r.unit;
  std::string out = csv_row(csv_header(unit));
  for (const PeriodTotals& p : s.periods)
    out += csv_row(csv_line(unit, "period", period_label(r.by, p.start),
                            iso_date(first_valid_day(p.start)),
                            iso_date(last_valid_day(r.by, p.start)), p.totals));
  if (s.undated.rides > 0) out += csv_row(csv_line(unit, "undated", "", "", "", s.undated));
  // The total's days are those of the range asked for.
  out += csv_row(csv_line(unit, "total", "", date_or_blank(r.from), date_or_blank(r.to), s.total));
  for (const BikeTotals& b : s.bikes) {
    std::vector<std::string> row = csv_line(unit, "bike", utf8(b.name), "", "", b.totals);
    row[kPrevmile] = distance_text(unit, b.prevmile, false);
    row[kTotalMiles] = distance_text(unit, b.totals.hundredths + b.prevmile, false);
    row[kBikeRecords] = std::to_string(b.records);
    out += csv_row(row);
  }
  return out;
}

}  // namespace cz::companion
