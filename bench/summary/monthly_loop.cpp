#include "bench/summary/monthly_loop.h"

#include <sqlite3.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/cp437.h"
#include "runtime/dates.h"

namespace cz::bench {
namespace {

constexpr int kFirstYear = 1801, kLastYear = 9999;

struct Totals {
  std::int64_t rides = 0, hundredths = 0, seconds = 0, longest = 0;
  std::int32_t longest_date = 0;

  // Whether a ride of `miles` on `date` is the longest now: of two equally
  // long rides the earlier is, dated by date, then the rides without one.
  bool longer(std::int64_t miles, std::int32_t date) const {
    const bool earlier =
        date == 0 || longest_date == 0 ? longest_date == 0 && date != 0 : date < longest_date;
    return rides == 0 || miles > longest || (miles == longest && earlier);
  }
  void add(std::int32_t date, std::int64_t miles, std::int64_t time) {
    merge({1, miles, time, miles, date});
  }
  void merge(const Totals& o) {
    if (o.rides == 0) return;
    if (longer(o.longest, o.longest_date)) {
      longest = o.longest;
      longest_date = o.longest_date;
    }
    rides += o.rides;
    hundredths += o.hundredths;
    seconds += o.seconds;
  }
};

// A line of the figures, with a bicycle's PREVMILE after them.
void print(const std::string& label, const Totals& t,
           std::optional<std::int64_t> prevmile = std::nullopt) {
  std::printf("%s|%" PRId64 "|%" PRId64 "|%" PRId64 "|%" PRId64, label.c_str(), t.rides,
              t.hundredths, t.seconds, t.longest);
  if (prevmile) std::printf("|%" PRId64, *prevmile);
  std::printf("\n");
}

// A bicycle's line: the rides of every spelling of its name, BIKE's records.
struct Bike {
  Totals totals;
  std::int64_t prevmile = 0;
};

// The name as the summary tells bicycles apart: code page 437, blanks at
// either end dropped, in upper case.
std::string bike_key(std::string_view utf8) {
  std::string bytes = utf8_to_cp437(utf8).value_or(std::string(utf8));
  const std::size_t first = bytes.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return cp437_upper(
      std::string_view(bytes).substr(first, bytes.find_last_not_of(' ') - first + 1));
}

std::string_view text(sqlite3_stmt* q, int column) {
  const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(q, column));
  return {t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(q, column))};
}

// Steps `sql` on the data file `path`, calling `row` with each row.
template <class Row>
bool each_row(const std::string& path, const char* sql, Row row) {
  sqlite3* db = nullptr;
  sqlite3_stmt* q = nullptr;
  bool done = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                              nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, sql, -1, &q, nullptr) == SQLITE_OK;
  int rc = SQLITE_DONE;
  while (done && (rc = sqlite3_step(q)) == SQLITE_ROW) row(q);
  done = done && rc == SQLITE_DONE;
  if (!done)
    std::fprintf(stderr, "the C loop cannot read %s: %s\n", path.c_str(), sqlite3_errmsg(db));
  sqlite3_finalize(q);
  sqlite3_close(db);
  return done;
}

}  // namespace

int monthly_loop(const std::string& dir) {
  std::vector<Totals> months((kLastYear - kFirstYear + 1) * 12);
  Totals undated, all;
  // The rides' totals by the BIKE column's text, the last one looked up kept
  // at hand: rides name few bicycles.
  std::map<std::string, Totals, std::less<>> spelled;
  Totals* last = nullptr;
  std::string last_text;
  const bool read = each_row(
      dir + "/LOG.DAT", "SELECT DATE, MILE, HOUR, MIN, SEC, BIKE FROM RECORD ORDER BY POS",
      [&](sqlite3_stmt* q) {
        auto date = static_cast<std::int32_t>(sqlite3_column_int64(q, 0));
        const std::int64_t miles = sqlite3_column_int64(q, 1);
        const std::int64_t time = sqlite3_column_int64(q, 2) * 3600 +
                                  sqlite3_column_int64(q, 3) * 60 + sqlite3_column_int64(q, 4);
        const std::string_view bike = text(q, 5);
        if (last == nullptr || bike != last_text) {
          last = &spelled.try_emplace(std::string(bike)).first->second;
          last_text.assign(bike);
        }
        if (valid_day_number(date)) {
          const CivilDate d = civil_from_day_number(date);
          months[static_cast<std::size_t>((d.year - kFirstYear) * 12 + d.month - 1)].add(
              date, miles, time);
        } else {
          date = 0;
          undated.add(date, miles, time);
        }
        last->add(date, miles, time);
        all.add(date, miles, time);
      });
  std::map<std::string, Bike> bikes;
  for (const auto& [name, totals] : spelled) bikes[bike_key(name)].totals.merge(totals);
  const bool read_bikes = each_row(
      dir + "/BIKE.DAT", "SELECT NAME, PREVMILE FROM RECORD ORDER BY POS",
      [&](sqlite3_stmt* q) { bikes[bike_key(text(q, 0))].prevmile += sqlite3_column_int64(q, 1); });
  if (!read || !read_bikes) return 2;

  for (std::size_t m = 0; m < months.size(); ++m) {
    if (months[m].rides == 0) continue;
    char label[16];
    std::snprintf(label, sizeof label, "%04d-%02d", kFirstYear + static_cast<int>(m / 12),
                  static_cast<int>(m % 12) + 1);
    print(label, months[m]);
  }
  if (undated.rides > 0) print("undated", undated);
  for (const auto& [name, bike] : bikes) {
    std::string label = "bike ";  // appended, not "bike " + name: gcc 12 warns falsely
    label += name;
    print(label, bike.totals, bike.prevmile);
  }
  print("all", all);
  return 0;
}

}  // namespace cz::bench
