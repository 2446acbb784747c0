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
// The rides are generated once (straight into LOG.DAT's table by one
// statement, then the key file built by the file services) and kept in
// ./rides-data/<rides>. Every round adds a ride, changes it and deletes it,
// so the file holds the same rides afterwards. Exit status 1 when a target
// is missed.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "data/declarations.h"
#include "frame/menu.h"
#include "runtime/console.h"
#include "runtime/cp437.h"
#include "runtime/dates.h"
#include "runtime/errors.h"
#include "runtime/keys/keys.h"
#include "runtime/screen/screen.h"

namespace cz {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSmall = 1000;
constexpr int kLarge = 1000000;
constexpr int kRounds = 5;
constexpr int kEntries = 3;  // entries into the list per round
constexpr int kUpdates = 8;  // add, change, delete per round

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "rides_bench: %s (error %d %s)\n", what.c_str(), errorcode(),
               error().c_str());
  std::exit(2);
}

// ---- the rides ---------------------------------------------------------------------

// `rides` rides over 45 years in no order of date, of 5.00 to 124.99 miles.
void generate(const std::string& dir, int rides) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::current_path(dir);
  create(LOG_FILE);
  if (errorcode() != 0) die("create LOG");
  sqlite3* db = nullptr;
  if (sqlite3_open("LOG.DAT", &db) != SQLITE_OK) die("open LOG.DAT");
  const std::string sql =
      "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
      std::to_string(rides) +
      ") "
      "INSERT INTO RECORD(POS, PREVMILE, DATE, MILE, HOUR, MIN, SEC, TTEMP, BIKE, C1, C2, C3, C4) "
      "SELECT i, 0, " +
      std::to_string(day_number(1980, 1, 1)) +
      " + (i * 7919) % 16436, 500 + (i * 7927) % 12000, i % 6, (i * 7) % 60, (i * 13) % 60, "
      "1750, 'Colnago', CASE i % 3 WHEN 0 THEN 'windy' WHEN 1 THEN 'club ride' ELSE '' END, "
      "CASE i % 4 WHEN 0 THEN 'hills' ELSE '' END, '', '' FROM n; COMMIT;";
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) die(message);
  sqlite3_close(db);
  build(LOG_FILE);
  if (errorcode() != 0) die("build LOG");
  close(LOG_FILE);
  std::ofstream(dir + "/complete") << rides << "\n";
}

// The data directory for `rides`, made when it is not there yet (or no
// longer opens, the program's format having changed).
std::string data_dir(int rides) {
  const fs::path home = fs::current_path();
  const std::string dir = (home / "rides-data" / std::to_string(rides)).string();
  bool usable = fs::exists(dir + "/complete");
  if (usable) {
    fs::current_path(dir);
    open(LOG_FILE);
    if (errorcode() == kKeyFileMustBeRebuilt) build(LOG_FILE);
    usable = errorcode() == 0;
    close(LOG_FILE);
  }
  if (!usable) {
    const auto t0 = Clock::now();
    generate(dir, rides);
    std::printf("rides benchmark: generated %d rides in %.1f s\n", rides, seconds_since(t0));
  }
  fs::current_path(home);
  return dir;
}

// ---- the program's side --------------------------------------------------------------

// Keeps what was shown, to read the total from.
class KeptDisplay : public Display {
 public:
  void present(const CellGrid& cells, const Cursor&) override { shown = cells; }
  void beep() override {}
  CellGrid shown;
};

// Types a script into the main menu; the time of each labelled key is from
// its hand-over to the program's next wait for a key. Once the script is out,
// Ctrl-Esc leaves the list and the menu.
class TimedScript : public Keyboard {
 public:
  explicit TimedScript(const KeptDisplay& display) : display_(display) {}
  void add(int key, const char* label = nullptr) { keys_.push_back({key, label}); }
  void add(std::string_view text) {
    for (char c : text) add(static_cast<unsigned char>(c));
  }
  int read_key() override {
    if (label_) samples[label_].push_back(seconds_since(since_));
    if (label_ == kEnter) totals.push_back(shown_total());
    label_ = nullptr;
    if (keys_.empty()) return key::CtrlEsc;
    auto [k, label] = keys_.front();
    keys_.pop_front();
    label_ = label;
    since_ = Clock::now();
    return k;
  }
  std::optional<int> poll_key() override { return std::nullopt; }

  static constexpr const char* kEnter = "entering the list";
  std::map<std::string, std::vector<double>> samples;
  std::vector<std::string> totals;  // "Total Mileage:" after each entry

 private:
  std::string shown_total() const {
    std::string t;
    for (int c = 46; c < 58; ++c) append_utf8(t, cp437_to_unicode(display_.shown.at(3, c).ch));
    return t;
  }
  const KeptDisplay& display_;
  std::deque<std::pair<int, const char*>> keys_;
  const char* label_ = nullptr;
  Clock::time_point since_;
};

constexpr const char* kUpdateSteps[] = {"an add", "a change", "a delete"};

// One round: "Ride Information" entered and left kEntries times, then a ride
// added, changed and deleted kUpdates times (the bar is on the new ride after
// the add, and on the changed one after the change).
void fill(TimedScript& s) {
  s.add(key::Down);
  s.add(key::Down);
  for (int i = 0; i < kEntries; ++i) {
    s.add(key::Enter, TimedScript::kEnter);
    s.add(key::Esc);
  }
  s.add(key::Enter);
  for (int i = 0; i < kUpdates; ++i) {
    s.add(key::Ins);
    s.add(key::CtrlHome);
    s.add("010592");
    s.add(key::Enter);
    s.add(key::CtrlHome);
    s.add("12.34");
    s.add(key::CtrlEnter, kUpdateSteps[0]);
    s.add(key::Enter);
    s.add(key::Enter);
    s.add(key::CtrlHome);
    s.add("15.5");
    s.add(key::CtrlEnter, kUpdateSteps[1]);
    s.add(key::Del);
    s.add(key::Enter, kUpdateSteps[2]);
  }
}

struct Round {
  std::map<std::string, double> medians;
  std::vector<std::string> totals;
};

Round time_round(const std::string& dir) {
  const fs::path home = fs::current_path();
  fs::current_path(dir);
  open(LOG_FILE);
  if (errorcode() != 0) die("open LOG");
  KeptDisplay display;
  TimedScript script(display);
  fill(script);
  install_devices(&display, &script);
  MAIN();
  install_devices(nullptr, nullptr);
  close(LOG_FILE);
  fs::current_path(home);
  Round r;
  for (auto& [label, v] : script.samples) r.medians[label] = median(v);
  r.totals = script.totals;
  return r;
}

// ---- the shell's side ------------------------------------------------------------------

// Runs `sqlite3 db` with `script` on its standard input, its output into
// `out`; the wall time.
double shell(const std::string& db, const std::string& script, const std::string& out) {
  std::ofstream("bench-script.sql") << script;
  const auto t0 = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = ::open("bench-script.sql", O_RDONLY);
    const int to = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(to, 1);
    execlp("sqlite3", "sqlite3", "-batch", db.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double t = seconds_since(t0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) die("sqlite3 failed on: " + script);
  return t;
}

// The shell's sum over the rides' mileage, its time and its result as the
// list would show it.
struct Sum {
  double seconds;
  std::string shown;
};
Sum shell_sum(const std::string& dir) {
  const fs::path home = fs::current_path();
  fs::current_path(dir);
  const double t = shell("LOG.DAT", "SELECT sum(MILE) FROM RECORD;\n", "sum.txt") -
                   shell("LOG.DAT", "SELECT 1;\n", "one.txt");
  double hundredths = 0;
  std::ifstream("sum.txt") >> hundredths;
  fs::current_path(home);
  return {t, format_number(hundredths / 100.0, Picture::N(12, 2))};
}

// ---- where the time of the scan goes ------------------------------------------------

// The scan alone, as the list makes it: every ride read through the file
// services in physical order, its mileage summed.
double services_scan(const std::string& dir) {
  const fs::path home = fs::current_path();
  fs::current_path(dir);
  open(LOG_FILE);
  if (errorcode() != 0) die("open LOG");
  const auto t0 = Clock::now();
  double total = 0;
  buffer(LOG_FILE, 0.25);
  set(LOG_FILE);
  for (next(LOG_FILE); errorcode() == 0; next(LOG_FILE)) total += LOG.MILE;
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

int failures = 0;

std::string ms(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f ms", s * 1e3);
  return buf;
}

void report(const std::string& what, const std::string& detail, double ratio, double target) {
  const bool met = ratio <= target;
  failures += met ? 0 : 1;
  std::printf("rides: %-22s %-58s ratio %5.2f (target <= %.0f): %s\n", what.c_str(), detail.c_str(),
              ratio, target, met ? "met" : "NOT MET");
  std::fflush(stdout);
}

int run() {
  const std::string small = data_dir(kSmall), large = data_dir(kLarge);
  std::printf("rides benchmark: LOG with %d rides against %d, %d rounds\n", kLarge, kSmall,
              kRounds);
  std::map<std::string, double> best[2];
  double best_shell = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    for (int which = 0; which < 2; ++which) {
      Round r = time_round(which == 0 ? small : large);
      for (auto& [label, m] : r.medians) {
        auto [it, fresh] = best[which].emplace(label, m);
        if (!fresh) it->second = std::min(it->second, m);
      }
      if (which == 0) continue;
      const Sum sum = shell_sum(large);
      best_shell = std::min(best_shell, sum.seconds);
      for (const std::string& t : r.totals)
        if (t != sum.shown) die("the list shows " + t + ", the shell sums " + sum.shown);
    }
  }
  const double enter = best[1][TimedScript::kEnter];
  report("entering the list",
         "1M rides: " + ms(enter) + ", sqlite3 SELECT sum(MILE): " + ms(best_shell),
         enter / best_shell, 3);
  const std::string small_enter = "1,000 rides: " + ms(best[0][TimedScript::kEnter]);
  std::printf("rides: %-22s %-58s (for the record)\n", "", small_enter.c_str());
  for (const char* step : kUpdateSteps) {
    const double a = best[1][step], b = best[0][step];
    report(step, "1M rides: " + ms(a) + ", 1,000 rides: " + ms(b), a / b, 2);
  }
  // Where the time of the scan goes (for the record): the best of a few runs.
  std::vector<double> scan, step, read, sum;
  for (int i = 0; i < kRounds; ++i) {
    scan.push_back(services_scan(large));
    step.push_back(sqlite_scan(large, every_column(), false));
    read.push_back(sqlite_scan(large, every_column(), true));
    sum.push_back(sqlite_scan(large, "SELECT sum(MILE) FROM RECORD", false));
  }
  const struct {
    const char* what;
    const std::vector<double>& times;
  } parts[] = {
      {"the scan through the file services (set, next to the end)", scan},
      {"SQLite stepping every column of every ride, none read", step},
      {"the same, every column read (sqlite3_column_*)", read},
      {"SQLite SELECT sum(MILE), in this process", sum},
  };
  for (const auto& p : parts)
    std::printf("rides:   1M rides: %-58s %9s, %5.2f x the shell's sum\n", p.what,
                ms(*std::min_element(p.times.begin(), p.times.end())).c_str(),
                *std::min_element(p.times.begin(), p.times.end()) / best_shell);
  std::printf("%s\n", failures == 0 ? "all targets met" : "TARGETS MISSED");
  return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace cz

int main() {
  return cz::run();
}
