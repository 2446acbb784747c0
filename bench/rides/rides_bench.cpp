// "Ride Information" over a LOG of a million rides, in one run:
//
//   figure                          measured as                                   target
//   entering the list               Enter on "Ride Information" in the main menu  <= 3
//                                   to the list's first wait for a key (the
//                                   total summed over every ride, the first
//                                   page) / the sqlite3 shell's SELECT sum(MILE)
//                                   over the same file
//   an add, a change, a delete      the key that writes (Ctrl-Enter, Enter at     <= 2 each
//                                   the confirmation) to the list's next wait,
//                                   the total brought up to date: 1M / 1,000
//
// The program runs as it does for a user: MAIN with the screen drawn into
// memory (the cells are kept, so the total shown can be checked against the
// shell's sum) and a scripted keyboard. Shell times are the process's wall
// time less that of a shell that only opens the file, so both sides pay for
// the work alone. The rounds alternate between the two files; each figure
// takes the best median of its samples.
//
// The rides are generated once (straight into LOG.DAT's table in one
// transaction, then the key file built by the file services) and kept in
// ./rides-data/<rides>. Every round adds a ride, changes it and deletes it,
// so the file holds the same rides afterwards. Exit status 1 when a target
// is missed.
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/kit/data.h"
#include "bench/kit/figures.h"
#include "bench/kit/measure.h"
#include "bench/kit/script.h"
#include "bench/kit/shell.h"
#include "data/declarations.h"
#include "frame/menu.h"
#include "runtime/cp437.h"
#include "runtime/keys/keys.h"
#include "runtime/screen/screen.h"

namespace cz {
namespace {

namespace fs = std::filesystem;
using namespace bench;

constexpr int kRounds = 7;
constexpr int kEntries = 3;  // entries into the list per round
// Each add, change and delete waits on the disk (its syncs), whose time another
// process writing can stretch for a while: many samples a round, and the best
// median of many rounds, so that a busy moment on either side does not decide.
constexpr int kUpdates = 32;  // add, change, delete per round

// ---- the rides ---------------------------------------------------------------------

// `rides` rides over 45 years in no order of date, of 5.00 to 124.99 miles
// (fill_patterned_ride), kept in ./rides-data/<rides>.
std::string data_dir(int rides) {
  return kept_data_dir(
      "rides-data", rides, LOG_FILE,
      [rides](const std::string& dir) {
        create_files(dir, {&LOG_FILE});
        insert_records(LOG_FILE, rides, [](int i) { fill_patterned_ride(i, 7927); });
      },
      "rides benchmark", "rides");
}

// ---- the program's side --------------------------------------------------------------

// Types a script into the main menu (the screen kept, to read the total
// from), timing the labelled keys; once the script is out, Ctrl-Esc leaves
// the list and the menu.
class RideScript : public TimedScript {
 public:
  explicit RideScript(const KeptDisplay& display) : display_(display) {}

  static constexpr const char* kEnter = "entering the list";
  std::vector<std::string> totals;  // "Total Mileage:" after each entry

 private:
  void answered(const char* label) override {
    if (label == kEnter) totals.push_back(shown_total());
  }
  std::string shown_total() const {
    std::string t;
    for (int c = 46; c < 58; ++c) append_utf8(t, cp437_to_unicode(display_.shown.at(3, c).ch));
    return t;
  }
  const KeptDisplay& display_;
};

constexpr const char* kUpdateSteps[] = {"an add", "a change", "a delete"};

// One round: "Ride Information" entered and left kEntries times, then a ride
// added, changed and deleted kUpdates times (the bar is on the new ride after
// the add, and on the changed one after the change).
void fill(RideScript& s) {
  s.add(key::Down);
  s.add(key::Down);
  for (int i = 0; i < kEntries; ++i) {
    s.add(key::Enter, RideScript::kEnter);
    s.add(key::Esc);
  }
  s.add(key::Enter);
  for (int i = 0; i < kUpdates; ++i) {
    s.add(key::Ins);
    s.add(key::CtrlHome);
    s.type("010592");
    s.add(key::Enter);
    s.add(key::CtrlHome);
    s.type("12.34");
    s.add(key::CtrlEnter, kUpdateSteps[0]);
    s.add(key::Enter);
    s.add(key::Enter);
    s.add(key::CtrlHome);
    s.type("15.5");
    s.add(key::CtrlEnter, kUpdateSteps[1]);
    s.add(key::Del);
    s.add(key::Enter, kUpdateSteps[2]);
  }
}

struct Round {
  std::map<std::string, std::vector<double>> samples;
  std::vector<std::string> totals;
};

Round time_round(const std::string& dir) {
  const fs::path home = fs::current_path();
  fs::current_path(dir);
  open(LOG_FILE);
  if (errorcode() != 0) die("open LOG");
  KeptDisplay display;
  RideScript script(display);
  fill(script);
  install_devices(&display, &script);
  MAIN();
  install_devices(nullptr, nullptr);
  close(LOG_FILE);
  fs::current_path(home);
  return {script.samples, script.totals};
}

// ---- the shell's side ------------------------------------------------------------------

// The shell's sum over the rides' mileage, its time and its result as the
// list would show it.
struct Sum {
  double seconds;
  std::string shown;
};
Sum shell_sum(const std::string& dir) {
  const fs::path home = fs::current_path();
  fs::current_path(dir);
  const double t = shell_work("LOG.DAT", {"SELECT sum(MILE) FROM RECORD;\n", "sum.txt"},
                              {"SELECT 1;\n", "one.txt"})
                       .wall;
  double hundredths = 0;
  std::ifstream("sum.txt") >> hundredths;
  fs::current_path(home);
  return {t, format_number(hundredths / 100.0, Picture::N(12, 2))};
}

// ---- where the time of the scan goes ------------------------------------------------

// The scan alone through the file services, in physical order through the
// list's read buffer: as the list makes it (the one field summed,
// `whole` false), or every ride read whole with set and next, its mileage
// added (what the list's sum would cost without reading only that field).
double services_scan(const std::string& dir, bool whole) {
  const fs::path home = fs::current_path();
  fs::current_path(dir);
  open(LOG_FILE);
  if (errorcode() != 0) die("open LOG");
  const auto t0 = Clock::now();
  double total = 0;
  buffer(LOG_FILE, 0.25);
  if (whole) {
    set(LOG_FILE);
    for (next(LOG_FILE); errorcode() == 0; next(LOG_FILE)) total += LOG.MILE;
  } else {
    total = sum_in_physical_order(LOG_FILE, &LOG.MILE);
  }
  buffer(LOG_FILE, 0);
  const double t = seconds_since(t0);
  close(LOG_FILE);
  fs::current_path(home);
  return total < 0 ? 0 : t;
}

// SQLite alone over the same rides with its default page cache: a statement
// of every column of RECORD in position order, stepped to the end with its
// columns read (`read`) or not; and SELECT sum(MILE).
double sqlite_scan(const std::string& dir, const std::string& sql, bool read) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((dir + "/LOG.DAT").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK)
    die("open LOG.DAT");
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) != SQLITE_OK) die(sql);
  const auto t0 = Clock::now();
  std::int64_t check = 0;
  while (sqlite3_step(q) == SQLITE_ROW) {
    if (!read) continue;
    for (int i = 0; i < sqlite3_column_count(q); ++i) {
      if (sqlite3_column_type(q, i) == SQLITE_TEXT) {
        check += sqlite3_column_bytes(q, i) + sqlite3_column_text(q, i)[0];
      } else {
        check += sqlite3_column_int64(q, i);
      }
    }
  }
  const double t = seconds_since(t0);
  sqlite3_finalize(q);
  sqlite3_close(db);
  return check == 1 ? 0 : t;
}

std::string every_column() {
  std::string sql = "SELECT POS";
  for (const FieldDecl& f : LOG_FILE.decl().fields) sql += std::string(", \"") + f.name + "\"";
  return sql + " FROM RECORD ORDER BY POS";
}

// ---- the report ------------------------------------------------------------------------

FigureLines g_lines(LineStyle::kSentence, "rides: ", {22, 58});

std::string ms(double s) {
  return format("%.2f ms", s * 1e3);
}

void report(const std::string& what, const std::string& detail, double ratio, double target) {
  g_lines.figure({what, detail}, ratio, target);
}

int run() {
  const std::string small = data_dir(kSmallFile), large = data_dir(kLargeFile);
  std::printf("rides benchmark: LOG with %d rides against %d, %d rounds\n", kLargeFile, kSmallFile,
              kRounds);
  std::map<std::string, double> best[2];
  double best_shell = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    for (int which = 0; which < 2; ++which) {
      Round r = time_round(which == 0 ? small : large);
      keep_best_medians(best[which], r.samples);
      if (which == 0) continue;
      const Sum sum = shell_sum(large);
      best_shell = std::min(best_shell, sum.seconds);
      for (const std::string& t : r.totals)
        if (t != sum.shown) die("the list shows " + t + ", the shell sums " + sum.shown);
    }
  }
  const double enter = best[1][RideScript::kEnter];
  report("entering the list",
         "1M rides: " + ms(enter) + ", sqlite3 SELECT sum(MILE): " + ms(best_shell),
         enter / best_shell, 3);
  const std::string small_enter = "1,000 rides: " + ms(best[0][RideScript::kEnter]);
  std::printf("rides: %-22s %-58s (for the record)\n", "", small_enter.c_str());
  for (const char* step : kUpdateSteps) {
    const double a = best[1][step], b = best[0][step];
    report(step, "1M rides: " + ms(a) + ", 1,000 rides: " + ms(b), a / b, 2);
  }
  // Where the time of the scan goes (for the record): the best of a few runs.
  std::vector<double> list, scan, step, read, sum;
  for (int i = 0; i < kRounds; ++i) {
    list.push_back(services_scan(large, false));
    scan.push_back(services_scan(large, true));
    step.push_back(sqlite_scan(large, every_column(), false));
    read.push_back(sqlite_scan(large, every_column(), true));
    sum.push_back(sqlite_scan(large, "SELECT sum(MILE) FROM RECORD", false));
  }
  const struct {
    const char* what;
    const std::vector<double>& times;
  } parts[] = {
      {"the list's sum through the file services (one field)", list},
      {"every ride read whole through the file services (next)", scan},
      {"SQLite stepping every column of every ride, none read", step},
      {"the same, every column read (sqlite3_column_*)", read},
      {"SQLite SELECT sum(MILE), in this process", sum},
  };
  for (const auto& p : parts)
    std::printf("rides:   1M rides: %-58s %9s, %5.2f x the shell's sum\n", p.what,
                ms(*std::min_element(p.times.begin(), p.times.end())).c_str(),
                *std::min_element(p.times.begin(), p.times.end()) / best_shell);
  return g_lines.targets().finish();
}

}  // namespace
}  // namespace cz

int main() {
  return cz::run();
}
