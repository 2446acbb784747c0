// The data files measured against the sqlite3 shell, in one run, on LOG with
// a million rides (made by the generator below):
//
//   figure                          measured as                              target
//   open all five files             median open time, 1M rides / empty       <= 1.5
//   rebuild LOG's key               build() / the shell's CREATE INDEX on    <= 2
//                                   DATE of a copy of LOG.DAT
//   read every ride in key order    set + next to the end / the shell's      <= 3
//                                   SELECT * ... ORDER BY DATE to /dev/null
//   one durable add                 median add() / the shell's one-row       <= 3
//                                   INSERT (same directory, synchronous FULL)
//   memory while scanning           peak resident set scanning 1M / 1,000    <= 2
//
// Shell times are the process's wall time less that of a shell that only
// opens the file and runs the same pragmas, so both sides pay for the work
// alone.
//
// Usage: files_bench [--rides N] [--dir DIR]; files_bench --scan DIR is the
// child that the memory figure runs. Exit status 1 when a target is missed.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "data/declarations.h"
#include "runtime/dates.h"
#include "runtime/files/files.h"
#include "runtime/files/record.h"

namespace cz {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "files_bench: %s (error %d %s)\n", what.c_str(), errorcode(),
               error().c_str());
  std::exit(2);
}

File* const kFiles[] = {&PERSON, &BIKE, &LOG_FILE, &GEAR, &CALORIE};

// --- the generator ---------------------------------------------------------

// Ride i of a log kept over 45 years, several rides a day, in no particular
// order of date (as rides typed in late or imported would be).
void fill_ride(std::mt19937& rng) {
  static const char* const kBikes[] = {"Colnago", "Bianchi", "Peugeot PX10", "Raleigh", ""};
  static const char* const kWords[] = {"windy", "hills", "rain", "club ride", "easy", ""};
  static const std::int32_t first = day_number(1980, 1, 1), last = day_number(2024, 12, 31);
  clear(LOG_FILE);
  LOG.DATE = first + static_cast<std::int32_t>(rng() % std::uint32_t(last - first + 1));
  LOG.MILE = (500 + rng() % 12000) / 100.0;
  LOG.HOUR = rng() % 6;
  LOG.MIN = rng() % 60;
  LOG.SEC = rng() % 60;
  LOG.TTEMP = (1000 + rng() % 2500) / 100.0;
  LOG.BIKE = kBikes[rng() % 5];
  LOG.C1 = kWords[rng() % 6];
  LOG.C2 = kWords[rng() % 6];
}

// Makes the five files in `dir` with `rides` rides in LOG, inserted in one
// transaction straight into the table (the services would commit each add),
// then builds LOG's key file.
void generate(const std::string& dir, int rides) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::current_path(dir);
  for (File* f : kFiles) {
    create(*f);
    if (errorcode() != 0) die("create " + name(*f));
  }
  if (rides > 0) {
    sqlite3* db = nullptr;
    sqlite3_open("LOG.DAT", &db);
    sqlite3_exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN", nullptr, nullptr,
                 nullptr);
    std::string sql = "INSERT INTO RECORD(POS";
    std::string values = "?1";
    const FileDecl& d = LOG_FILE.decl();
    for (std::size_t i = 0; i < d.fields.size(); ++i) {
      sql += std::string(", \"") + d.fields[i].name + "\"";
      values += ", ?" + std::to_string(i + 2);
    }
    sql += ") VALUES (" + values + ")";
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr) != SQLITE_OK) die(sql);
    std::mt19937 rng(1986);
    std::vector<std::string> texts;
    for (int i = 1; i <= rides; ++i) {
      fill_ride(rng);
      files_detail::bind_fields(insert, 2, d, LOG_FILE.record(), &texts);
      sqlite3_bind_int64(insert, 1, i);
      if (sqlite3_step(insert) != SQLITE_DONE) die("insert");
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) die("commit");
    sqlite3_close(db);
    build(LOG_FILE);
    if (errorcode() != 0) die("build LOG");
    close(LOG_FILE);
  }
}

// --- the yardstick: the sqlite3 shell ----------------------------------------

// Runs `sqlite3 db` with `script` on its standard input; returns the wall
// time and, when `out` is given, what it printed (else it goes to /dev/null).
double shell(const std::string& db, const std::string& script, std::string* out = nullptr) {
  std::string script_file = "bench-script.sql", out_file = "bench-out.txt";
  std::ofstream(script_file) << script;
  auto t0 = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int in = ::open(script_file.c_str(), O_RDONLY);
    int o = ::open(out ? out_file.c_str() : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(o, 1);
    execlp("sqlite3", "sqlite3", "-batch", db.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  double t = seconds_since(t0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) die("sqlite3 failed on: " + script);
  if (out) {
    std::ifstream in(out_file);
    std::ostringstream s;
    s << in.rdbuf();
    *out = s.str();
  }
  return t;
}

// The shell's own start and open, to take off its times.
double shell_baseline(const std::string& db) {
  std::vector<double> t;
  for (int i = 0; i < 5; ++i) t.push_back(shell(db, "SELECT 1;\n"));
  return median(t);
}

// --- the figures -------------------------------------------------------------

struct Figure {
  std::string name, ours, theirs;
  double ratio, target;
};
std::vector<Figure> g_figures;

std::string fmt(double v, const char* unit) {
  char b[64];
  if (std::string(unit) == "s" && v < 0.01)
    std::snprintf(b, sizeof b, "%.3f ms", v * 1000);
  else
    std::snprintf(b, sizeof b, "%.3f %s", v, unit);
  return b;
}

void report(const std::string& name, const std::string& ours, const std::string& theirs,
            double ratio, double target) {
  g_figures.push_back({name, ours, theirs, ratio, target});
  std::printf("%-30s %-28s %-40s ratio %5.2f  (target <= %.1f)  %s\n", name.c_str(), ours.c_str(),
              theirs.c_str(), ratio, target, ratio <= target ? "met" : "MISSED");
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
  std::vector<double> at_full, at_empty;
  for (int round = 0; round < 200; ++round) {
    fs::current_path(full);
    at_full.push_back(time_open_all());
    fs::current_path(empty);
    at_empty.push_back(time_open_all());
  }
  double f = median(at_full), e = median(at_empty);
  report("open all five files", std::to_string(rides) + " rides: " + fmt(f, "s"),
         "empty files: " + fmt(e, "s"), f / e, 1.5);
}

void rebuild_figure(const std::string& full) {
  fs::current_path(full);
  fs::copy_file("LOG.DAT", "LOGCOPY.DAT", fs::copy_options::overwrite_existing);
  double base = shell_baseline("LOGCOPY.DAT");
  std::vector<double> ours, theirs;
  for (int i = 0; i < 3; ++i) {
    auto t0 = Clock::now();
    build(LOG_FILE);
    ours.push_back(seconds_since(t0));
    if (errorcode() != 0) die("build LOG");
    close(LOG_FILE);
    if (i > 0) shell("LOGCOPY.DAT", "DROP INDEX ride_date;\n");
    theirs.push_back(shell("LOGCOPY.DAT", "CREATE INDEX ride_date ON RECORD(DATE);\n") - base);
  }
  double o = median(ours), t = median(theirs);
  report("rebuild LOG's key", "build: " + fmt(o, "s"), "sqlite3 CREATE INDEX: " + fmt(t, "s"),
         o / t, 2);
}

void scan_figure(const std::string& full, int rides) {
  fs::current_path(full);
  double base = shell_baseline("LOGCOPY.DAT");
  std::vector<double> ours, theirs;
  for (int i = 0; i < 3; ++i) {
    auto t0 = Clock::now();
    set(LOG_BYDATE);
    int n = 0;
    for (next(LOG_FILE); errorcode() == 0; next(LOG_FILE)) ++n;
    ours.push_back(seconds_since(t0));
    if (n != rides) die("the scan read " + std::to_string(n) + " rides");
    close(LOG_FILE);
    theirs.push_back(shell("LOGCOPY.DAT", "SELECT * FROM RECORD ORDER BY DATE, POS;\n") - base);
  }
  double o = median(ours), t = median(theirs);
  report("read every ride in key order", "set+next: " + fmt(o, "s"),
         "sqlite3 SELECT ... ORDER BY: " + fmt(t, "s"), o / t, 3);
}

// Blocks of adds against blocks of the shell's INSERTs, in turn, so that a
// slow spell of the disk falls on both; each block gives the mean time of one
// call, the figure is the median block.
void add_figure(const std::string& full) {
  constexpr int kBlocks = 11, kPerBlock = 20;
  fs::current_path(full);
  const std::string pragmas = "PRAGMA journal_mode = DELETE;\nPRAGMA synchronous = FULL;\n";
  std::string inserts = pragmas;
  for (int i = 0; i < kPerBlock; ++i)
    inserts +=
        "INSERT INTO RECORD(PREVMILE, DATE, MILE, HOUR, MIN, SEC, TTEMP, BIKE, C1, C2, C3, C4) "
        "VALUES (0, 80000, 2550, 1, 30, 0, 1700, 'Colnago', 'windy', '', '', '');\n";
  std::vector<double> ours, theirs;
  std::mt19937 rng(7);
  for (int block = 0; block < kBlocks; ++block) {
    open(LOG_FILE);
    double t = 0;
    for (int i = 0; i < kPerBlock; ++i) {
      fill_ride(rng);
      auto t0 = Clock::now();
      add(LOG_FILE);
      t += seconds_since(t0);
      if (errorcode() != 0) die("add");
    }
    close(LOG_FILE);
    ours.push_back(t / kPerBlock);
    double base = shell("LOGCOPY.DAT", pragmas);
    theirs.push_back((shell("LOGCOPY.DAT", inserts) - base) / kPerBlock);
  }
  double o = median(ours), t = median(theirs);
  report("one durable add to LOG", "add: " + fmt(o, "s"), "sqlite3 one-row INSERT: " + fmt(t, "s"),
         o / t, 3);
}

long peak_rss_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// The child of the memory figure: scans LOG in `dir` and prints its peak
// resident set in KiB.
int scan_child(const std::string& dir) {
  fs::current_path(dir);
  set(LOG_BYDATE);
  long n = 0;
  for (next(LOG_FILE); errorcode() == 0; next(LOG_FILE)) ++n;
  std::printf("%ld %ld\n", n, peak_rss_kib());
  return 0;
}

long child_rss(const std::string& dir, long* rides) {
  std::string cmd = fs::read_symlink("/proc/self/exe").string() + " --scan '" + dir + "'";
  FILE* p = popen(cmd.c_str(), "r");
  long kib = 0;
  if (!p || std::fscanf(p, "%ld %ld", rides, &kib) != 2) die("scan child");
  pclose(p);
  return kib;
}

void memory_figure(const std::string& full, const std::string& small) {
  long n_full = 0, n_small = 0;
  long big = child_rss(full, &n_full), little = child_rss(small, &n_small);
  report("memory while scanning",
         std::to_string(n_full) + " rides: " + std::to_string(big) + " KiB",
         std::to_string(n_small) + " rides: " + std::to_string(little) + " KiB",
         double(big) / double(little), 2);
}

int run(int rides, const std::string& root) {
  std::string full = root + "/full", empty = root + "/empty", small = root + "/small";
  auto t0 = Clock::now();
  generate(empty, 0);
  generate(small, 1000);
  generate(full, rides);
  std::printf("files benchmark: LOG.DAT with %d rides (%.1f MB), generated in %.1f s\n", rides,
              double(fs::file_size(full + "/LOG.DAT")) / 1e6, seconds_since(t0));
  open_figure(full, empty, rides);
  rebuild_figure(full);
  scan_figure(full, rides);
  add_figure(full);
  memory_figure(full, small);
  bool met = std::all_of(g_figures.begin(), g_figures.end(),
                         [](const Figure& f) { return f.ratio <= f.target; });
  std::printf("%s\n", met ? "all targets met" : "TARGETS MISSED");
  fs::current_path(root + "/..");
  fs::remove_all(root);
  return met ? 0 : 1;
}

}  // namespace
}  // namespace cz

int main(int argc, char** argv) {
  int rides = 1000000;
  std::string dir = "files-bench-data";
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--scan") return cz::scan_child(argv[i + 1]);
    if (a == "--rides") rides = std::atoi(argv[i + 1]);
    if (a == "--dir") dir = argv[i + 1];
  }
  return cz::run(rides, std::filesystem::absolute(dir).string());
}
