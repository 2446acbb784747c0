// "Ride Information" over a LOG of a million rides, in one run:
//
//   figure                          measured as                                   target
//   entering the list, fresh        Enter on "Ride Information" in the main menu  <= 2
//                                   to the list's first wait for a key (the total
//                                   summed over every ride, the first page), the
//                                   first entry of a process just started, its
//                                   page caches empty / the sqlite3 shell's
//                                   SELECT sum(MILE) over the same file
//   entering the list, warm         the same, later entries in the same process   for comparison
//   an add, a change, a delete      the key that writes (Ctrl-Enter, Enter at     <= 2 each
//                                   the confirmation) to the list's next wait,
//                                   the total brought up to date: 1M / 1,000
//   their instructions              callgrind's count of instructions of an add,  <= 2
//                                   a change and a delete: 1M / 1,000
//
// The program runs as it does for a user: MAIN with the screen drawn into
// memory (the cells are kept, so the total shown can be checked against the
// shell's sum) and a scripted keyboard. The fresh entries are this program
// started again as `rides_bench --enter DIR`. Shell times are the process's
// wall time less that of a shell that only opens the file, so both sides pay
// for the work alone.
//
// Each write waits on the disk (its syncs), whose time another process writing
// can stretch many times over for a while; so each round times the writes on
// the two files one right after the other, and a write's figure is the median
// of the rounds' ratios (bench/kit/rounds.h). The instructions are counted by
// running `rides_bench --updates DIR N` under callgrind with N rounds of
// writes and with none: the same count on any machine however busy, it tells
// growth with the file from a slow disk. The syncs and the page reads of a
// write, which callgrind does not see, are counted beside it.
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
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/files/sync_count.h"
#include "bench/kit/data.h"
#include "bench/kit/figures.h"
#include "bench/kit/measure.h"
#include "bench/kit/rounds.h"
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

constexpr int kRounds = 15;         // rounds of writes, each on both files
constexpr int kFreshRounds = 9;     // processes started to enter the list once
constexpr int kEntries = 3;         // entries into the list per round
constexpr int kUpdates = 16;        // adds, changes and deletes per file a round
constexpr int kCountedUpdates = 8;  // the same under callgrind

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

// "Ride Information" entered and left `entries` times, then a ride added,
// changed and deleted `updates` times (the bar is on the new ride after the
// add, and on the changed one after the change).
void fill(RideScript& s, int entries, int updates) {
  s.add(key::Down);
  s.add(key::Down);
  for (int i = 0; i < entries; ++i) {
    s.add(key::Enter, RideScript::kEnter);
    s.add(key::Esc);
  }
  s.add(key::Enter);
  for (int i = 0; i < updates; ++i) {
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

// MAIN over the LOG in `dir`, the script fill() makes; what it timed.
Round time_round(const std::string& dir, int entries, int updates) {
  const fs::path home = fs::current_path();
  fs::current_path(dir);
  open(LOG_FILE);
  if (errorcode() != 0) die("open LOG");
  KeptDisplay display;
  RideScript script(display);
  fill(script, entries, updates);
  install_devices(&display, &script);
  MAIN();
  install_devices(nullptr, nullptr);
  close(LOG_FILE);
  fs::current_path(home);
  return {script.samples, script.totals};
}

// ---- the children ------------------------------------------------------------------

// `rides_bench --enter DIR`: the list entered once in this fresh process;
// prints "<seconds>|<the total shown>".
int enter_child(const std::string& dir) {
  const Round r = time_round(dir, 1, 0);
  std::printf("%.9f|%s\n", r.samples.at(RideScript::kEnter).at(0), r.totals.at(0).c_str());
  return 0;
}

// `rides_bench --updates DIR N`: the list entered, then N adds, changes and
// deletes; prints the read calls and the syncs of the whole run.
int updates_child(const std::string& dir, int n) {
  const long reads = read_calls(), syncs = sync_count();
  time_round(dir, 1, n);
  std::printf("%ld %ld\n", read_calls() - reads, sync_count() - syncs);
  return 0;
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

// The scan alone through the file services, in physical order: as the list
// makes it (the one field summed, `whole` false), or every ride read whole
// with set and next, its mileage added (what the list's sum would cost
// without reading only that field).
double services_scan(const std::string& dir, bool whole) {
  const fs::path home = fs::current_path();
  fs::current_path(dir);
  open(LOG_FILE);
  if (errorcode() != 0) die("open LOG");
  const auto t0 = Clock::now();
  double total = 0;
  if (whole) {
    set(LOG_FILE);
    for (next(LOG_FILE); errorcode() == 0; next(LOG_FILE)) total += LOG.MILE;
  } else {
    total = sum_in_physical_order(LOG_FILE, &LOG.MILE);
  }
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

// The list entered first in fresh processes against the shell's sum, in
// interleaved rounds. Every total shown must be the shell's.
void fresh_entry_figure(const std::string& large) {
  std::string shell_total;
  const auto samples = interleaved_rounds(
      kFreshRounds, {[&] {
                       const std::string out = child_output({"--enter", large});
                       const std::size_t bar = out.find('|');
                       const std::string shown = out.substr(bar + 1, out.find('\n') - bar - 1);
                       if (!shell_total.empty() && shown != shell_total)
                         die("the list shows " + shown + ", the shell sums " + shell_total);
                       return std::stod(out.substr(0, bar));
                     },
                     [&] {
                       const Sum sum = shell_sum(large);
                       shell_total = sum.shown;
                       return sum.seconds;
                     }});
  g_lines.figure({"entering the list", "1M rides, a fresh process: " + ms(median(samples[0])) +
                                           ", sqlite3 SELECT sum(MILE): " + ms(median(samples[1]))},
                 round_ratios(samples[0], samples[1]), 2);
}

// The instructions of an add, a change and a delete at `dir`: callgrind's
// count over a run of kCountedUpdates of them, less a run of none, per one.
double counted_instructions(const std::string& dir) {
  auto instructions = [&](int updates) {
    const std::string out = "callgrind-rides.out";
    child_output({"--updates", dir, std::to_string(updates)},
                 "valgrind --tool=callgrind --log-file=callgrind-rides.log --callgrind-out-file=" +
                     out + " ");
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("summary: ", 0) == 0) return std::stod(line.substr(9));
    die("no summary in " + out);
  };
  return (instructions(kCountedUpdates) - instructions(0)) / kCountedUpdates;
}

// The read calls and the syncs of an add, a change and a delete at `dir`, in
// the same way.
std::pair<double, double> counted_calls(const std::string& dir) {
  long reads[2] = {}, syncs[2] = {};
  for (int i = 0; i < 2; ++i)
    std::sscanf(child_output({"--updates", dir, std::to_string(i * kCountedUpdates)}).c_str(),
                "%ld %ld", &reads[i], &syncs[i]);
  return {double(reads[1] - reads[0]) / kCountedUpdates,
          double(syncs[1] - syncs[0]) / kCountedUpdates};
}

void instruction_figure(const std::string& small, const std::string& large) {
  if (std::system("valgrind --version > /dev/null 2>&1") != 0) {
    std::printf("rides: no instruction counts: valgrind is not installed\n");
    return;
  }
  const double a = counted_instructions(large), b = counted_instructions(small);
  g_lines.figure({"their instructions", format("an add, a change and a delete, 1M rides: %.0f, "
                                               "1,000 rides: %.0f",
                                               a, b)},
                 a / b, 2);
  const auto [large_reads, large_syncs] = counted_calls(large);
  const auto [small_reads, small_syncs] = counted_calls(small);
  std::printf(
      "rides:   the same, read calls: 1M rides %.1f, 1,000 rides %.1f; syncs: %.1f and "
      "%.1f\n",
      large_reads, small_reads, large_syncs, small_syncs);
}

int run() {
  const std::string small = data_dir(kSmallFile), large = data_dir(kLargeFile);
  std::printf(
      "rides benchmark: LOG with %d rides against %d, %d rounds of writes, %d fresh "
      "entries\n",
      kLargeFile, kSmallFile, kRounds, kFreshRounds);
  fresh_entry_figure(large);
  RoundMedians medians[2];  // [0] 1,000 rides, [1] 1M
  std::vector<double> shell;
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < 2; ++i) {
      const int which = (round + i) % 2;
      const Round r = time_round(which == 0 ? small : large, kEntries, kUpdates);
      keep_round_medians(medians[which], r.samples);
      if (which == 0) continue;
      const Sum sum = shell_sum(large);
      shell.push_back(sum.seconds);
      for (const std::string& t : r.totals)
        if (t != sum.shown) die("the list shows " + t + ", the shell sums " + sum.shown);
    }
  }
  const std::vector<double>& warm = medians[1][RideScript::kEnter];
  g_lines.aside({"", "later entries: " + ms(median(warm)) +
                         ", 1,000 rides: " + ms(median(medians[0][RideScript::kEnter]))},
                round_ratios(warm, shell), "for comparison");
  for (const char* step : kUpdateSteps) {
    const std::vector<double>&a = medians[1][step], &b = medians[0][step];
    g_lines.figure({step, "1M rides: " + ms(median(a)) + ", 1,000 rides: " + ms(median(b))},
                   round_ratios(a, b), 2);
  }
  instruction_figure(small, large);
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
                *std::min_element(p.times.begin(), p.times.end()) / median(shell));
  return g_lines.targets().finish();
}

}  // namespace
}  // namespace cz

int main(int argc, char** argv) {
  const std::string flag = argc > 2 ? argv[1] : "";
  if (flag == "--enter" && argc == 3) return cz::enter_child(argv[2]);
  if (flag == "--updates" && argc == 4) return cz::updates_child(argv[2], std::atoi(argv[3]));
  return cz::run();
}
