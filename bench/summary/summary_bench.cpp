// `cadenzo summary` over a LOG of a million rides, in one run:
//
//   figure               measured as                                        target
//   the monthly summary  `cadenzo --data DIR summary` (the table, months,   <= 1.5
//                        per bicycle too) / the C loop working out the same
//                        figures (bench/summary/monthly_loop.h)
//   against GROUP BY     the same / the sqlite3 shell running kMonthlySql   for comparison
//                        over the same LOG.DAT, which leaves out the
//                        bicycles, the rides without a date and the totals
//
// Every side is a whole process timed from start to exit, its output to a
// file: the C loop is this program started again as `summary_bench --loop
// DIR`. The sides take turns in interleaved rounds (bench/kit/rounds.h). The
// months of the C loop and of the shell must agree with the summary's
// (`--csv`): rides, miles, seconds and the longest ride of each. For the
// record, where the summary's time goes: every ride read through next()
// against the six fields it needs read with scan_in_physical_order().
//
// The rides are generated once (straight into LOG.DAT's table in one
// transaction, the key file then built by the file services) and kept in
// ./summary-data/<rides> under the build tree. Exit status 1 when the target
// is missed, 2 when something else failed.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/kit/data.h"
#include "bench/kit/figures.h"
#include "bench/kit/measure.h"
#include "bench/kit/rounds.h"
#include "bench/kit/shell.h"
#include "bench/summary/monthly_loop.h"
#include "data/declarations.h"

namespace cz {
namespace {

namespace fs = std::filesystem;
using namespace bench;

constexpr int kRides = 1000000;
constexpr int kRounds = 15;
constexpr double kTarget = 1.5;

// The yardstick: the same monthly figures in SQL. A day number plus
// 2378857.5 is the Julian day of its midnight (day 4, 1 January 1801, is
// 2378861.5); rides without a date are left out.
constexpr const char* kMonthlySql =
    "SELECT strftime('%Y-%m', DATE + 2378857.5) AS month, count(*), sum(MILE), "
    "sum(HOUR * 3600 + MIN * 60 + SEC), max(MILE) FROM RECORD "
    "WHERE DATE BETWEEN 4 AND 2994626 GROUP BY month ORDER BY month;";

// ---- the rides ---------------------------------------------------------------------

// `rides` rides over 45 years in no order of date (fill_random_ride), one in
// a thousand without a date and one in nine on "colnago " (another spelling
// of "Colnago"); three bicycles in BIKE, one of them without rides.
void generate(const std::string& dir, int rides) {
  create_files(dir, {&LOG_FILE, &BIKE});
  std::mt19937 rng(20261221);
  insert_records(LOG_FILE, rides, [&](int i) {
    fill_random_ride(rng);
    if (i % 1000 == 0) LOG.DATE = 0;
    if (i % 9 == 0) LOG.BIKE = "colnago ";
  });
  static const struct {
    const char* name;
    double prevmile;
  } kBicycles[] = {{"Colnago", 12000.5}, {"Bianchi", 800}, {"Trek", 25000}};
  insert_records(BIKE, 3, [](int i) {
    clear(BIKE);
    BIK.NAME = kBicycles[i - 1].name;
    BIK.PREVMILE = kBicycles[i - 1].prevmile;
  });
}

std::string data_dir(int rides) {
  return kept_data_dir(
      "summary-data", rides, LOG_FILE, [rides](const std::string& dir) { generate(dir, rides); },
      "summary benchmark", "rides");
}

// ---- the two processes -------------------------------------------------------------

// Runs cadenzo with `args`, its standard output into `out`; its wall time.
double cadenzo(const std::vector<std::string>& args, const std::string& out) {
  return run_program(CADENZO_PROGRAM, args, out, "cadenzo summary");
}

double summary_time(const std::string& dir) {
  return cadenzo({"--data", dir, "summary"}, "summary.txt");
}

double shell_time(const std::string& dir) {
  return run_shell(dir + "/LOG.DAT", {std::string(kMonthlySql) + "\n", "monthly.txt"}).wall;
}

double loop_time(const std::string& dir) {
  return run_program(fs::read_symlink("/proc/self/exe").string(), {"--loop", dir}, "loop.txt",
                     "the C loop");
}

// ---- the same figures? -------------------------------------------------------------

std::vector<std::string> split(const std::string& line, char sep) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string f; std::getline(in, f, sep);) out.push_back(f);
  return out;
}

std::string hundredths(const std::string& miles) {  // "1234.50" -> "123450"
  std::string digits = miles;
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  return std::to_string(std::stoll(digits));
}

// Month -> "rides|hundredths|seconds|longest", from the month lines
// "YYYY-MM|..." of the shell's rows or the C loop's.
std::map<std::string, std::string> months_of(const std::string& path) {
  std::map<std::string, std::string> months;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> f = split(line, '|');
    if (f.size() == 5 && f[0].size() == 7 && f[0][4] == '-')
      months[f[0]] = f[1] + "|" + f[2] + "|" + f[3] + "|" + f[4];
  }
  return months;
}

// The same from the summary's CSV period rows.
std::map<std::string, std::string> summary_months(const std::string& dir) {
  cadenzo({"--data", dir, "summary", "--csv"}, "summary.csv");
  std::map<std::string, std::string> months;
  std::ifstream in("summary.csv");
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> f = split(line, ',');
    if (f.size() < 10 || f[0] != "period") continue;
    months[f[1]] = f[4] + "|" + hundredths(f[5]) + "|" + f[6] + "|" + hundredths(f[9]);
  }
  return months;
}

// ---- where the time goes -----------------------------------------------------------

double whole_records(const std::string& dir) {
  fs::current_path(dir);
  const auto t0 = Clock::now();
  std::int64_t total = 0;
  set(LOG_FILE);
  for (next(LOG_FILE); errorcode() == 0; next(LOG_FILE)) total += LOG.MILE.scaled() + LOG.DATE;
  const double t = seconds_since(t0);
  close(LOG_FILE);
  return total == 1 ? 0 : t;
}

double six_fields(const std::string& dir) {
  fs::current_path(dir);
  const auto t0 = Clock::now();
  std::int64_t total = 0;
  scan_in_physical_order(LOG_FILE, {&LOG.DATE, &LOG.MILE, &LOG.HOUR, &LOG.MIN, &LOG.SEC, &LOG.BIKE},
                         [&] { total += LOG.MILE.scaled() + LOG.DATE + LOG.BIKE.bytes[0]; });
  const double t = seconds_since(t0);
  close(LOG_FILE);
  return total == 1 ? 0 : t;
}

std::string ms(double s) {
  return format("%.1f ms", s * 1e3);
}

int run() {
  const fs::path home = fs::current_path();
  const std::string dir = data_dir(kRides);
  std::printf(
      "summary benchmark: LOG with %d rides, %d interleaved rounds; the sqlite3 shell on "
      "LOG.DAT, for comparison:\n  %s\n",
      kRides, kRounds, kMonthlySql);

  const auto samples = interleaved_rounds(
      kRounds, {[&] { return summary_time(dir); }, [&] { return loop_time(dir); },
                [&] { return shell_time(dir); }});
  const std::vector<double>&summary = samples[0], &loop = samples[1], &shell = samples[2];
  const auto ours = summary_months(dir);
  if (ours.empty() || months_of("loop.txt") != ours)
    die("the summary's months are not the C loop's");
  if (months_of("monthly.txt") != ours) die("the summary's months are not the shell's");

  FigureLines lines(LineStyle::kSentence, "summary: ", {22, 70});
  const std::string ours_text = "1M rides: " + ms(median(summary));
  lines.figure({"the monthly summary", ours_text + ", the C loop: " + ms(median(loop)) + " (" +
                                           std::to_string(ours.size()) + " months agree)"},
               round_ratios(summary, loop), kTarget);
  lines.aside({"", ours_text + ", sqlite3 GROUP BY: " + ms(median(shell))},
              round_ratios(summary, shell), "of less work, for comparison");

  double next_best = 1e9, scan_best = 1e9;
  for (int i = 0; i < kRounds; ++i) {
    next_best = std::min(next_best, whole_records(dir));
    scan_best = std::min(scan_best, six_fields(dir));
  }
  fs::current_path(home);
  lines.aside({"reading all rides", "every record through next(): " + ms(next_best)},
              next_best / median(loop), "of the C loop");
  lines.aside({"", "the six fields through scan_in_physical_order(): " + ms(scan_best)},
              scan_best / median(loop), "of the C loop");
  return lines.targets().finish();
}

}  // namespace
}  // namespace cz

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--loop") return cz::bench::monthly_loop(argv[2]);
  return cz::run();
}
