// `cadenzo summary` over a LOG of a million rides, in one run:
//
//   figure               measured as                                        target
//   the monthly summary  `cadenzo --data DIR summary` (the table, months,   <= 3
//                        per bicycle too) / the sqlite3 shell running
//                        kMonthlySql over the same LOG.DAT
//
// Both sides are whole processes timed from start to exit, their output to a
// file; each takes the best of its rounds, the two alternating. The shell's
// months must agree with the summary's (`--csv`): rides, miles, seconds and
// the longest ride of each. For the record, where the summary's time goes:
// every ride read through next() against the six fields it needs read with
// scan_in_physical_order().
//
// The rides are generated once (straight into LOG.DAT's table by one
// statement, the key file then built by the file services) and kept in
// ./summary-data/<rides> under the build tree. Exit status 1 when the target
// is missed, 2 when something else failed.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/declarations.h"
#include "runtime/dates.h"
#include "runtime/errors.h"

namespace cz {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRides = 1000000;
constexpr int kRounds = 5;

// The yardstick: the same monthly figures in SQL. A day number plus
// 2378857.5 is the Julian day of its midnight (day 4, 1 January 1801, is
// 2378861.5); rides without a date are left out.
constexpr const char* kMonthlySql =
    "SELECT strftime('%Y-%m', DATE + 2378857.5) AS month, count(*), sum(MILE), "
    "sum(HOUR * 3600 + MIN * 60 + SEC), max(MILE) FROM RECORD "
    "WHERE DATE BETWEEN 4 AND 2994626 GROUP BY month ORDER BY month;";

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "summary_bench: %s (error %d %s)\n", what.c_str(), errorcode(),
               error().c_str());
  std::exit(2);
}

// ---- the rides ---------------------------------------------------------------------

// `rides` rides over 45 years in no order of date, of 5.00 to 124.99 miles,
// one in a thousand without a date, on five bicycle names in seven
// spellings; three bicycles in BIKE, one of them without rides.
void generate(const std::string& dir, int rides) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::current_path(dir);
  create(LOG_FILE);
  create(BIKE);
  if (errorcode() != 0) die("create");
  sqlite3* db = nullptr;
  if (sqlite3_open("LOG.DAT", &db) != SQLITE_OK) die("open LOG.DAT");
  const std::string sql =
      "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
      std::to_string(rides) +
      ") "
      "INSERT INTO RECORD(POS, PREVMILE, DATE, MILE, HOUR, MIN, SEC, TTEMP, BIKE, C1, C2, C3, C4) "
      "SELECT i, 0, CASE WHEN i % 1000 = 0 THEN 0 ELSE " +
      std::to_string(day_number(1980, 1, 1)) +
      " + (i * 7919) % 16436 END, 500 + (i * 7927) % 12000, i % 6, (i * 7) % 60, (i * 13) % 60, "
      "1750, CASE i % 7 WHEN 0 THEN 'Colnago' WHEN 1 THEN 'colnago' WHEN 2 THEN 'Trek' "
      "WHEN 3 THEN 'TREK ' WHEN 4 THEN 'Bianchi' WHEN 5 THEN 'Rental' ELSE '' END, "
      "CASE i % 3 WHEN 0 THEN 'windy' WHEN 1 THEN 'club ride' ELSE '' END, "
      "CASE i % 4 WHEN 0 THEN 'hills' ELSE '' END, '', '' FROM n; COMMIT;";
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) die(message);
  sqlite3_close(db);
  build(LOG_FILE);
  if (errorcode() != 0) die("build LOG");
  const struct {
    const char* name;
    double prevmile;
  } kBicycles[] = {{"Colnago", 12000.5}, {"Trek", 800}, {"Peugeot", 25000}};
  for (const auto& b : kBicycles) {
    clear(BIKE);
    BIK.NAME = b.name;
    BIK.PREVMILE = b.prevmile;
    add(BIKE);
    if (errorcode() != 0) die("add BIKE");
  }
  close(LOG_FILE);
  close(BIKE);
  std::ofstream(dir + "/complete") << rides << "\n";
}

// The data directory for `rides`, made when it is not there yet (or no
// longer opens, the program's format having changed).
std::string data_dir(int rides) {
  const fs::path home = fs::current_path();
  const std::string dir = (home / "summary-data" / std::to_string(rides)).string();
  bool usable = fs::exists(dir + "/complete");
  if (usable) {
    fs::current_path(dir);
    for (File* f : {&LOG_FILE, &BIKE}) {
      open(*f);
      usable = usable && errorcode() == 0;
      close(*f);
    }
  }
  if (!usable) {
    const auto t0 = Clock::now();
    generate(dir, rides);
    std::printf("summary benchmark: generated %d rides in %.1f s\n", rides, seconds_since(t0));
  }
  fs::current_path(home);
  return dir;
}

// ---- the two processes -------------------------------------------------------------

// Runs argv with standard input from `in` ("" for /dev/null) and standard
// output into `out`; its wall time. Dies when it fails.
double timed(const std::vector<std::string>& argv, const std::string& in, const std::string& out) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto t0 = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int from = ::open(in.empty() ? "/dev/null" : in.c_str(), O_RDONLY);
    const int to = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(from, 0);
    dup2(to, 1);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double t = seconds_since(t0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) die("failed: " + argv[0] + " " + argv[1]);
  return t;
}

double summary_time(const std::string& dir) {
  return timed({CADENZO_PROGRAM, "--data", dir, "summary"}, "", "summary.txt");
}

double shell_time(const std::string& dir) {
  return timed({"sqlite3", "-batch", dir + "/LOG.DAT"}, "monthly.sql", "monthly.txt");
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

// Month -> "rides|hundredths|seconds|longest", from the shell's rows.
std::map<std::string, std::string> shell_months() {
  std::map<std::string, std::string> months;
  std::ifstream in("monthly.txt");
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> f = split(line, '|');
    if (f.size() == 5) months[f[0]] = f[1] + "|" + f[2] + "|" + f[3] + "|" + f[4];
  }
  return months;
}

// The same from the summary's CSV period rows.
std::map<std::string, std::string> summary_months(const std::string& dir) {
  timed({CADENZO_PROGRAM, "--data", dir, "summary", "--csv"}, "", "summary.csv");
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
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f ms", s * 1e3);
  return buf;
}

int run() {
  const fs::path home = fs::current_path();
  const std::string dir = data_dir(kRides);
  std::ofstream("monthly.sql") << kMonthlySql << "\n";
  std::printf(
      "summary benchmark: LOG with %d rides, %d rounds; the yardstick:\n  sqlite3 -batch "
      "LOG.DAT <<< \"%s\"\n",
      kRides, kRounds, kMonthlySql);

  double best_summary = 1e9, best_shell = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    best_summary = std::min(best_summary, summary_time(dir));
    best_shell = std::min(best_shell, shell_time(dir));
  }
  const auto shell = shell_months();
  const auto ours = summary_months(dir);
  if (shell.empty() || shell != ours) die("the summary's months are not the shell's");

  const double ratio = best_summary / best_shell;
  const bool met = ratio <= 3;
  std::printf(
      "summary: the monthly summary  1M rides: %s, sqlite3 GROUP BY: %s (%zu months "
      "agree)  ratio %.2f (target <= 3): %s\n",
      ms(best_summary).c_str(), ms(best_shell).c_str(), ours.size(), ratio,
      met ? "met" : "NOT MET");

  double next_best = 1e9, scan_best = 1e9;
  for (int i = 0; i < kRounds; ++i) {
    next_best = std::min(next_best, whole_records(dir));
    scan_best = std::min(scan_best, six_fields(dir));
  }
  fs::current_path(home);
  std::printf(
      "summary:   where the time goes, 1M rides: every record through next() %s, the six "
      "fields through scan_in_physical_order() %s (%.2f x the shell's GROUP BY)\n",
      ms(next_best).c_str(), ms(scan_best).c_str(), scan_best / best_shell);
  std::printf("%s\n", met ? "all targets met" : "TARGETS MISSED");
  return met ? 0 : 1;
}

}  // namespace
}  // namespace cz

int main() {
  return cz::run();
}
