// The data files measured against SQLite itself, in one run, on LOG with a
// million rides (made by the generator below):
//
//   figure                        measured as                                       target
//   open all five files           median open time, 1M rides / empty                <= 1.5
//   rebuild LOG's key             build() / the shell's CREATE INDEX on DATE of a   <= 2
//                                 copy of LOG.DAT, both sorting with 4 threads;
//                                 again with both pinned to one CPU
//   read every ride in key order  set + next to the end / SELECT * ... ORDER BY     <= 3
//                                 DATE, POS on the copy by SQLite's faster plan,
//                                 a sort (the copy without an index): by the
//                                 shell (output to /dev/null) and by a C loop
//                                 over the C API (every column read, nothing
//                                 formatted); with the copy's index on DATE (a
//                                 lookup of the row per entry, as the key scan
//                                 makes: the slower plan) for comparison
//   one durable add               median add() / the shell's one-row INSERT with    <= 1.5
//                                 synchronous FULL (its default) in blocks taken
//                                 in rounds; fsync calls counted on both sides
//   memory while scanning         peak resident set scanning 1M / 100,000 rides     <= 2
//
// Shell times are the process's wall (and CPU) time less that of a shell that
// runs the same script without the work measured, so both sides pay for the
// work alone. The sides of each timed figure take turns in interleaved
// rounds, so that a slow spell of a loaded machine falls on all of them, and
// the figure is the median of the rounds' ratios with their spread
// (bench/kit/rounds.h). Beside them, for the record: the key scan's own
// statement through the C API, and the read calls of the key scan with the
// default page cache and through the read buffer a printout takes.
//
// Usage: files_bench [--rides N] [--dir DIR]; files_bench --scan DIR is the
// child that the memory figure runs. Exit status 1 when a target is missed.
#include <sched.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/files/sync_count.h"
#include "bench/kit/data.h"
#include "bench/kit/figures.h"
#include "bench/kit/measure.h"
#include "bench/kit/rounds.h"
#include "bench/kit/shell.h"
#include "data/declarations.h"
#include "runtime/files/files.h"
#include "runtime/files/layout.h"

namespace cz {
namespace {

namespace fs = std::filesystem;
using namespace bench;

File* const kFiles[] = {&PERSON, &BIKE, &LOG_FILE, &GEAR, &CALORIE};

// --- the generator ---------------------------------------------------------

// Makes the five files in `dir` with `rides` rides in LOG (fill_random_ride,
// from one seed), inserted in one transaction straight into the table (the
// services would commit each add), then builds LOG's key file.
void generate(const std::string& dir, int rides) {
  create_files(dir, {&PERSON, &BIKE, &LOG_FILE, &GEAR, &CALORIE});
  if (rides > 0) {
    std::mt19937 rng(1986);
    insert_records(LOG_FILE, rides, [&](int) { fill_random_ride(rng); });
  }
}

// --- the yardsticks: the sqlite3 shell and the C API ---------------------------

// Runs `sqlite3 db` with `script` on its standard input, its output to
// /dev/null, its fsync calls counted.
ShellRun shell(const std::string& db, const std::string& script) {
  return run_shell(db, {script, "/dev/null"}, CADENZO_SYNC_COUNT_LIBRARY);
}

// The same less a run, right after it, of `startup` (the script without the
// work measured).
ShellRun shell_less(const std::string& db, const std::string& script, const std::string& startup) {
  return shell_work(db, {script, "/dev/null"}, {startup, "/dev/null"}, CADENZO_SYNC_COUNT_LIBRARY);
}

// The plan SQLite chooses for `query` on `db`, one step after another.
std::string plan(sqlite3* db, const std::string& query) {
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + query).c_str(), -1, &q, nullptr) != SQLITE_OK)
    die("plan of " + query + ": " + sqlite3_errmsg(db));
  std::string out;
  while (sqlite3_step(q) == SQLITE_ROW) {
    if (!out.empty()) out += "; ";
    out += reinterpret_cast<const char*>(sqlite3_column_text(q, 3));
  }
  sqlite3_finalize(q);
  return out;
}

std::string plan_of(const std::string& path, const std::string& query) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  std::string p = plan(db, query);
  sqlite3_close(db);
  return p;
}

// The key scan's own statement, and LOG.K01 attached as the file services
// attach it.
const std::string kKeyScanSetup = "ATTACH 'LOG.K01' AS " + files_detail::key_schema(0);
std::string key_scan_sql() {
  return files_detail::order_sql(LOG_FILE.decl(), 1, 0, false);
}

std::string key_scan_plan() {
  sqlite3* db = nullptr;
  sqlite3_open_v2("LOG.DAT", &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_exec(db, kKeyScanSetup.c_str(), nullptr, nullptr, nullptr);
  std::string p = plan(db, key_scan_sql());
  sqlite3_close(db);
  return p;
}

// Runs `query` through the C API, reading every column of every row as its
// type is, formatting nothing, after `setup` (an ATTACH); the number of rows.
long api_scan(const std::string& path, const std::string& query, const std::string& setup = "") {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  if (!setup.empty()) sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr);
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(db, query.c_str(), -1, &q, nullptr) != SQLITE_OK) die(query);
  long rows = 0;
  std::int64_t sum = 0;
  while (sqlite3_step(q) == SQLITE_ROW) {
    ++rows;
    for (int c = 0, n = sqlite3_column_count(q); c < n; ++c) {
      if (sqlite3_column_type(q, c) == SQLITE_INTEGER)
        sum += sqlite3_column_int64(q, c);
      else
        sum += sqlite3_column_bytes(q, c) + (sqlite3_column_text(q, c) ? 1 : 0);
    }
  }
  sqlite3_finalize(q);
  sqlite3_close(db);
  if (sum == 42) std::printf(" ");  // keeps the reads
  return rows;
}

// --- the figures -------------------------------------------------------------

FigureLines g_lines(LineStyle::kTable, "", {30, 30, 44});

std::string fmt(double v, const char* unit) {
  char b[64];
  if (std::string(unit) == "s" && v < 0.01)
    std::snprintf(b, sizeof b, "%.3f ms", v * 1000);
  else
    std::snprintf(b, sizeof b, "%.3f %s", v, unit);
  return b;
}

void detail(const std::string& text) {
  std::printf("    %s\n", text.c_str());
  std::fflush(stdout);
}

double time_open_all() {
  auto t0 = Clock::now();
  for (File* f : kFiles) {
    open(*f);
    if (errorcode() != 0) die("open " + name(*f));
  }
  double t = seconds_since(t0);
  for (File* f : kFiles) close(*f);
  return t;
}

void open_figure(const std::string& full, const std::string& empty, int rides) {
  const auto samples = interleaved_rounds(200, {[&] {
                                                  fs::current_path(full);
                                                  return time_open_all();
                                                },
                                                [&] {
                                                  fs::current_path(empty);
                                                  return time_open_all();
                                                }});
  g_lines.figure(
      {"open all five files", std::to_string(rides) + " rides: " + fmt(median(samples[0]), "s"),
       "empty files: " + fmt(median(samples[1]), "s")},
      round_ratios(samples[0], samples[1]), 1.5);
}

// Keeps this process, and the shells it starts, on one CPU while it lives.
class PinnedToOneCpu {
 public:
  PinnedToOneCpu() {
    sched_getaffinity(0, sizeof saved_, &saved_);
    cpu_set_t one;
    CPU_ZERO(&one);
    int cpu = sched_getcpu();
    CPU_SET(cpu < 0 ? 0 : cpu, &one);
    sched_setaffinity(0, sizeof one, &one);
  }
  ~PinnedToOneCpu() { sched_setaffinity(0, sizeof saved_, &saved_); }

 private:
  cpu_set_t saved_;
};

void rebuild_rounds(const char* name, int rounds) {
  const std::string threads = "PRAGMA threads = 4;\n";
  // The shell's start-up, measured once for the figure.
  const ShellRun base = shell("LOGCOPY.DAT", threads + "SELECT 1;\n");
  std::vector<double> our_cpu, their_cpu;
  const auto samples = interleaved_rounds(
      rounds, {[&] {
                 const auto t0 = Clock::now();
                 const double c0 = cpu_seconds();
                 build(LOG_FILE);
                 const double t = seconds_since(t0);
                 our_cpu.push_back(cpu_seconds() - c0);
                 if (errorcode() != 0) die("build LOG");
                 close(LOG_FILE);
                 return t;
               },
               [&] {
                 shell("LOGCOPY.DAT", "DROP INDEX IF EXISTS ride_date;\n");
                 const ShellRun r =
                     shell("LOGCOPY.DAT", threads + "CREATE INDEX ride_date ON RECORD(DATE);\n") -
                     base;
                 their_cpu.push_back(r.cpu);
                 return r.wall;
               }});
  g_lines.figure({name, "build: " + fmt(median(samples[0]), "s"),
                  "sqlite3 CREATE INDEX: " + fmt(median(samples[1]), "s")},
                 round_ratios(samples[0], samples[1]), 2);
  detail("CPU time: build " + fmt(median(our_cpu), "s") + ", CREATE INDEX " +
         fmt(median(their_cpu), "s") + ", ratio " +
         format("%.2f", round_ratios(our_cpu, their_cpu).median));
}

void rebuild_figure(const std::string& full) {
  fs::current_path(full);
  fs::copy_file("LOG.DAT", "LOGCOPY.DAT", fs::copy_options::overwrite_existing);
  rebuild_rounds("rebuild LOG's key, 4 threads", 5);
  PinnedToOneCpu pinned;
  rebuild_rounds("rebuild LOG's key, one CPU", 3);
}

// Every ride read in key order with set and next; the wall time. `buffered`:
// through the read buffer a printout and export take (buffer()).
double key_scan(int rides, bool buffered) {
  const auto t0 = Clock::now();
  if (buffered) buffer(LOG_FILE, 0.25);
  set(LOG_BYDATE);
  int n = 0;
  for (next(LOG_FILE); errorcode() == 0; next(LOG_FILE)) ++n;
  const double t = seconds_since(t0);
  if (n != rides) die("the scan read " + std::to_string(n) + " rides");
  close(LOG_FILE);
  return t;
}

// The rides in the same order from the copy, SELECT * ... ORDER BY DATE, POS
// by SQLite's plan: through the copy's index on DATE (a lookup of the row for
// every entry, as the key scan makes) or, without it, a sort, SQLite's faster
// plan. In interleaved rounds: the key scan, the shell (its output to
// /dev/null), the C API (every column read, nothing formatted).
void scan_figures(int rides, bool indexed) {
  const std::string query = "SELECT * FROM RECORD ORDER BY DATE, POS";
  const char* how = indexed ? "with the index" : "without the index";
  detail(std::string("plan of the yardstick ") + how + ": " + plan_of("LOGCOPY.DAT", query));
  // The shell's start-up, measured once for the figure.
  const ShellRun base = shell("LOGCOPY.DAT", "SELECT 1;\n");
  const auto samples = interleaved_rounds(
      indexed ? 3 : 5, {[&] { return key_scan(rides, false); },
                        [&] { return (shell("LOGCOPY.DAT", query + ";\n") - base).wall; },
                        [&] {
                          const auto t0 = Clock::now();
                          if (api_scan("LOGCOPY.DAT", query) != rides) die("the C API scan");
                          return seconds_since(t0);
                        }});
  const std::string ours = "set+next: " + fmt(median(samples[0]), "s");
  const std::string name = std::string("key order vs ") + (indexed ? "index" : "sort");
  const std::string shell_text = "sqlite3 SELECT ... ORDER BY: " + fmt(median(samples[1]), "s");
  const std::string api_text = "C API SELECT ... ORDER BY: " + fmt(median(samples[2]), "s");
  if (indexed) {
    g_lines.aside({name + ", shell", ours, shell_text}, round_ratios(samples[0], samples[1]),
                  "the slower plan");
    g_lines.aside({name + ", C API", ours, api_text}, round_ratios(samples[0], samples[2]),
                  "the slower plan");
  } else {
    g_lines.figure({name + ", shell", ours, shell_text}, round_ratios(samples[0], samples[1]), 3);
    g_lines.figure({name + ", C API", ours, api_text}, round_ratios(samples[0], samples[2]), 3);
  }
}

// Where the key scan's time goes, for the record: its own statement stepped
// through the C API (the same plan and page cache, no record decoded), and
// the scan through the read buffer, with the read calls each makes.
void scan_details(int rides) {
  std::vector<double> plain, buffered, api;
  long plain_reads = 0, buffered_reads = 0;
  for (int i = 0; i < 3; ++i) {
    long r0 = read_calls();
    plain.push_back(key_scan(rides, false));
    plain_reads = read_calls() - r0;
    r0 = read_calls();
    buffered.push_back(key_scan(rides, true));
    buffered_reads = read_calls() - r0;
    const auto t0 = Clock::now();
    if (api_scan("LOG.DAT", key_scan_sql(), kKeyScanSetup) != rides)
      die("the key scan's statement");
    api.push_back(seconds_since(t0));
  }
  detail(format("the key scan's statement through the C API: %s; set+next %s",
                fmt(median(api), "s").c_str(), fmt(median(plain), "s").c_str()));
  detail(format("read calls of set+next: %ld; through the read buffer (buffer()) %ld, in %s",
                plain_reads, buffered_reads, fmt(median(buffered), "s").c_str()));
}

void scan_figure(const std::string& full, int rides) {
  fs::current_path(full);
  detail("plan of the key scan: " + key_scan_plan());
  scan_figures(rides, true);
  shell("LOGCOPY.DAT", "DROP INDEX IF EXISTS ride_date;\n");
  scan_figures(rides, false);
  scan_details(rides);
}

std::string spread(const std::vector<double>& v) {
  const Spread s = spread_of(v);
  return fmt(s.low, "s") + " / " + fmt(s.median, "s") + " / " + fmt(s.high, "s");
}

// Blocks of adds and blocks of the shell's INSERTs in interleaved rounds.
// Each block opens the file and makes one add (one INSERT) before the timed
// ones: the first write of an open file marks its key files, and the first
// after the generator flushes what it left. A block gives the mean time of
// one call; the figure is the median of the rounds' ratios.
void add_figure(const std::string& full) {
  constexpr int kBlocks = 21, kPerBlock = 20;
  fs::current_path(full);
  const std::string insert =
      "INSERT INTO RECORD(PREVMILE, DATE, MILE, HOUR, MIN, SEC, TTEMP, BIKE, C1, C2, C3, C4) "
      "VALUES (0, 80000, 2550, 1, 30, 0, 1700, 'Colnago', 'windy', '', '', '');\n";
  auto script = [&](const char* synchronous, int inserts) {
    std::string s =
        std::string("PRAGMA journal_mode = DELETE;\nPRAGMA synchronous = ") + synchronous + ";\n";
    for (int i = 0; i <= inserts; ++i) s += insert;
    return s;
  };
  long our_syncs = 0, full_syncs = 0, extra_syncs = 0;
  std::mt19937 rng(7);
  auto adds = [&] {
    open(LOG_FILE);
    fill_random_ride(rng);
    add(LOG_FILE);
    double t = 0;
    const long s0 = sync_count();
    for (int i = 0; i < kPerBlock; ++i) {
      fill_random_ride(rng);
      const auto t0 = Clock::now();
      add(LOG_FILE);
      t += seconds_since(t0);
      if (errorcode() != 0) die("add");
    }
    our_syncs += sync_count() - s0;
    close(LOG_FILE);
    return t / kPerBlock;
  };
  // The shell's start-up measured with every block: the same script with
  // one INSERT, the one made before the timed ones.
  auto inserts = [&](const char* synchronous, long* syncs) {
    const ShellRun r =
        shell_less("LOGCOPY.DAT", script(synchronous, kPerBlock), script(synchronous, 0));
    *syncs += r.syncs;
    return r.wall / kPerBlock;
  };
  const auto samples =
      interleaved_rounds(kBlocks, {adds, [&] { return inserts("FULL", &full_syncs); },
                                   [&] { return inserts("EXTRA", &extra_syncs); }});
  const std::vector<double>&ours = samples[0], &full_sync = samples[1], &extra_sync = samples[2];
  const std::string add_text = "add: " + fmt(median(ours), "s");
  g_lines.figure(
      {"one durable add to LOG", add_text, "sqlite3 INSERT, FULL: " + fmt(median(full_sync), "s")},
      round_ratios(ours, full_sync), 1.5);
  g_lines.aside({"one durable add to LOG", add_text,
                 "sqlite3 INSERT, EXTRA: " + fmt(median(extra_sync), "s")},
                round_ratios(ours, extra_sync), "for comparison");
  const double calls = double(kBlocks) * kPerBlock;
  detail(format("fsync calls per call: add %.2f, INSERT FULL %.2f, INSERT EXTRA %.2f",
                double(our_syncs) / calls, double(full_syncs) / calls,
                double(extra_syncs) / calls));
  detail("block means, least / median / most: add " + spread(ours) + "; INSERT FULL " +
         spread(full_sync) + "; INSERT EXTRA " + spread(extra_sync));
}

// The child of the memory figure: scans LOG in `dir` and reports its peak
// resident set (VmHWM) and the rides it read.
int scan_child(const std::string& dir) {
  fs::current_path(dir);
  set(LOG_BYDATE);
  long n = 0;
  for (next(LOG_FILE); errorcode() == 0; next(LOG_FILE)) ++n;
  return child_result(PeakRss::kHighWaterMark, n);
}

long child_rss(const std::string& dir, long* rides) {
  return child_peak_rss("--scan", dir, rides);
}

void memory_figure(const std::string& full, const std::string& small, const std::string& empty) {
  long n_full = 0, n_small = 0, n_empty = 0;
  long big = child_rss(full, &n_full), little = child_rss(small, &n_small);
  long none = child_rss(empty, &n_empty);
  g_lines.figure(
      {"memory while scanning", std::to_string(n_full) + " rides: " + std::to_string(big) + " KiB",
       std::to_string(n_small) + " rides: " + std::to_string(little) + " KiB"},
      double(big) / double(little), 2);
  detail("growth over a scan of the empty file (" + std::to_string(none) +
         " KiB): " + std::to_string(big - none) + " KiB at " + std::to_string(n_full) + " rides, " +
         std::to_string(little - none) + " KiB at " + std::to_string(n_small));
}

void run(int rides, const std::string& root) {
  std::string full = root + "/full", empty = root + "/empty", small = root + "/small";
  auto t0 = Clock::now();
  generate(empty, 0);
  generate(small, std::max(1, rides / 10));
  generate(full, rides);
  std::printf("files benchmark: LOG.DAT with %d rides (%.1f MB), generated in %.1f s\n", rides,
              double(fs::file_size(full + "/LOG.DAT")) / 1e6, seconds_since(t0));
  open_figure(full, empty, rides);
  rebuild_figure(full);
  scan_figure(full, rides);
  add_figure(full);
  memory_figure(full, small, empty);
}

}  // namespace
}  // namespace cz

int main(int argc, char** argv) {
  return cz::bench::data_benchmark_main(argc, argv, "--scan", "files-bench-data", cz::scan_child,
                                        cz::run, cz::g_lines.targets());
}
