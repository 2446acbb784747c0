// `cadenzo check` over a LOG of a million rides against a read-only floor,
// in one run:
//
//   figure  cadenzo                               yardstick (the sqlite3 shell)           target
//   check   cadenzo --data DIR check: every       the files opened read-only: PRAGMA      <= 1.5
//           record of the five files read, every  quick_check of LOG.DAT and of
//           value checked, SQLite's check of the  LOG.K01, and every key entry joined
//           pages, each key file compared with    to its record by position, its value
//           the records                           compared with the record's DATE
//
// The floor is the least a check must do with SQLite: look at every page of
// both files once, and pair every entry with its record. Both sides are
// whole processes timed from start to exit; the rounds alternate between
// them (which goes first alternating too), and the figure is the median of
// the rounds' ratios, printed with the lowest and highest of them and each
// side's median time. The check must find the files sound, and the shell
// must pair every ride with its entry.
//
// The rides (the kit's random ones, in no order of date) are generated once
// with the other four files empty and kept under ./check-data/<rides> in the
// build tree. Exit status 1 when the target is missed, 2 when something
// failed.
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/kit/data.h"
#include "bench/kit/figures.h"
#include "bench/kit/measure.h"
#include "bench/kit/rounds.h"
#include "bench/kit/shell.h"
#include "data/declarations.h"

namespace cz {
namespace {

using namespace bench;

constexpr int kRides = 1000000;
constexpr int kRounds = 7;
constexpr double kTarget = 1.5;

// The floor's script over the files in `dir`.
std::string floor_sql(const std::string& dir) {
  return ".open --readonly " + dir +
         "/LOG.DAT\n"
         "PRAGMA quick_check;\n"
         "ATTACH '" +
         dir +
         "/LOG.K01' AS k1;\n"
         "PRAGMA k1.quick_check;\n"
         "SELECT count(*) FROM k1.KEY AS k JOIN main.RECORD AS r ON r.POS = k.POS AND r.DATE = "
         "k.VALUE;\n";
}

void generate(const std::string& dir) {
  create_files(dir, {&PERSON, &BIKE, &LOG_FILE, &GEAR, &CALORIE});
  std::mt19937 rng(23);
  insert_records(LOG_FILE, kRides, [&](int) { fill_random_ride(rng); });
}

double check_time(const std::string& dir) {
  return run_program(CADENZO_PROGRAM, {"--data", dir, "check"}, "check.txt", "cadenzo check");
}

double floor_time(const std::string& dir) {
  return run_shell(":memory:", {floor_sql(dir), "floor.txt"}).wall;
}

std::string last_line(const std::string& path) {
  std::ifstream in(path);
  std::string line, last;
  while (std::getline(in, line)) last = line;
  return last;
}

}  // namespace
}  // namespace cz

int main() {
  using namespace cz;
  const std::string dir =
      kept_data_dir("check-data", kRides, LOG_FILE, generate, "check benchmark", "rides");
  std::printf(
      "check benchmark: the five files, LOG with %d rides, %d rounds; the floor, the "
      "sqlite3 shell:\n%s",
      kRides, kRounds, floor_sql(dir).c_str());
  const auto rounds = interleaved_rounds(
      kRounds, {[&] { return check_time(dir); }, [&] { return floor_time(dir); }});
  const std::vector<double>&ours = rounds[0], &floor = rounds[1];
  if (last_line("check.txt").rfind("cadenzo check: all sound:", 0) != 0)
    die("cadenzo check did not find the files sound");
  if (last_line("floor.txt") != std::to_string(kRides))
    die("the shell did not pair every ride with its key entry");

  const Spread c = spread_of(ours), f = spread_of(floor), r = round_ratios(ours, floor);
  FigureLines lines(LineStyle::kTable, "check: 1M rides: ", {70});
  lines.figure({format("cadenzo check %.2f s (%.2f..%.2f), the read-only floor %.2f s "
                       "(%.2f..%.2f); ratios %.2f..%.2f",
                       c.median, c.low, c.high, f.median, f.low, f.high, r.low, r.high)},
               r.median, kTarget);
  return lines.targets().finish();
}
