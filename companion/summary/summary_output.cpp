#include "companion/summary/summary_output.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "companion/data/data.h"
#include "runtime/cp437.h"
#include "runtime/numbers.h"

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

std::string longest_miles(const Totals& t, bool grouped) {
  return t.rides == 0 ? "" : miles_text(t.longest, grouped);
}

std::string date_or_blank(std::int32_t day) {
  return day == 0 ? "" : iso_date(day);
}

std::string utf8(std::string_view cp437) {
  return cp437_to_utf8(cp437);
}

// ---- the table ---------------------------------------------------------------

struct Column {
  const char* head;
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
  for (const Column& c : columns) heads.emplace_back(c.head);
  std::string out = line(heads);
  for (const auto& row : rows) out += line(row);
  return out;
}

std::vector<std::string> period_row(const std::string& label, const Totals& t) {
  return {label,
          count_text(t.rides, true),
          miles_text(t.hundredths, true),
          time_text(t.seconds),
          number_text(t.average_mph(), 1, true),
          longest_miles(t, true),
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
  static const std::vector<Column> kColumns = {
      {"Period", false}, {"Rides", true},   {"Miles", true},       {"Riding time", true},
      {"Avg mph", true}, {"Longest", true}, {"Longest on", false},
  };
  std::vector<std::vector<std::string>> rows;
  for (const PeriodTotals& p : s.periods)
    rows.push_back(period_row(period_label(s.request.by, p.start), p.totals));
  if (s.undated.rides > 0) rows.push_back(period_row("no date", s.undated));
  rows.push_back(period_row("Total", s.total));
  return aligned(kColumns, rows);
}

std::string bikes_table(const Summary& s) {
  static const std::vector<Column> kColumns = {
      {"Bicycle", false},   {"Rides", true},       {"Log miles", true},
      {"Prev miles", true}, {"Total miles", true},
  };
  std::vector<std::vector<std::string>> rows;
  for (const BikeTotals& b : s.bikes)
    rows.push_back({bike_label(b), count_text(b.totals.rides, true),
                    miles_text(b.totals.hundredths, true), miles_text(b.prevmile, true),
                    miles_text(b.totals.hundredths + b.prevmile, true)});
  return aligned(kColumns, rows);
}

std::string notes(const Summary& s) {
  std::string out =
      "Avg mph: the line's miles over its riding time, not a mean of the rides' averages.\n";
  auto any = [&](auto pred) { return std::any_of(s.bikes.begin(), s.bikes.end(), pred); };
  if (any([](const BikeTotals& b) { return b.records == 0; }))
    out += "* a name in the log that BIKE does not have: no prev miles.\n";
  if (any([](const BikeTotals& b) { return b.records > 1; }))
    out += "+ a name BIKE has more than once: their prev miles added.\n";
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

constexpr const char* kCsvHeader[] = {
    "section",      "label",    "first_day",   "last_day",     "rides",
    "miles",        "seconds",  "riding_time", "average_mph",  "longest_miles",
    "longest_date", "prevmile", "total_miles", "bike_records",
};
// The columns only a bicycle's row fills.
enum CsvColumn { kPrevmile = 11, kTotalMiles, kBikeRecords, kCsvColumns };
static_assert(std::size(kCsvHeader) == kCsvColumns);

// The columns from section to longest_date.
std::vector<std::string> csv_line(const char* section, const std::string& label,
                                  const std::string& first, const std::string& last,
                                  const Totals& t) {
  std::vector<std::string> row = {section,
                                  label,
                                  first,
                                  last,
                                  std::to_string(t.rides),
                                  miles_text(t.hundredths, false),
                                  std::to_string(t.seconds),
                                  time_text(t.seconds),
                                  number_text(t.average_mph(), 1, false),
                                  longest_miles(t, false),
                                  t.rides == 0 ? "" : date_or_blank(t.longest_date)};
  row.resize(kCsvColumns);
  return row;
}

}  // namespace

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
  std::string out = csv_row({std::begin(kCsvHeader), std::end(kCsvHeader)});
  const SummaryRequest& r = s.request;
  for (const PeriodTotals& p : s.periods)
    out +=
        csv_row(csv_line("period", period_label(r.by, p.start), iso_date(first_valid_day(p.start)),
                         iso_date(last_valid_day(r.by, p.start)), p.totals));
  if (s.undated.rides > 0) out += csv_row(csv_line("undated", "", "", "", s.undated));
  // The total's days are those of the range asked for.
  out += csv_row(csv_line("total", "", date_or_blank(r.from), date_or_blank(r.to), s.total));
  for (const BikeTotals& b : s.bikes) {
    std::vector<std::string> row = csv_line("bike", utf8(b.name), "", "", b.totals);
    row[kPrevmile] = miles_text(b.prevmile, false);
    row[kTotalMiles] = miles_text(b.totals.hundredths + b.prevmile, false);
    row[kBikeRecords] = std::to_string(b.records);
    out += csv_row(row);
  }
  return out;
}

}  // namespace cz::companion
