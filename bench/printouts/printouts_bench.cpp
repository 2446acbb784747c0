// PRTLOG measured against the sqlite3 shell, in one run, on a LOG of a
// million rides:
//
//   figure                       measured as                                 target
//   the log book to a file       PRTLOG to a file / the shell writing every  <= 3
//                                ride, SELECT * ... ORDER BY DATE, POS, to a
//                                file (over an index on DATE)
//   memory while printing        peak resident set printing 1M / 1,000       <= 2
//
// PRTLOG runs as in the program: the memory display and a keyboard with no
// key waiting are installed, so every ride's keyboard poll shows the screen
// and asks for a key. Shell times are the process's wall time less that of a
// shell that only opens the file, so both sides pay for the work alone.
//
// Usage: printouts_bench [--rides N] [--dir DIR]; printouts_bench --print DIR
// is the child that the memory figure runs. Exit status 1 when a target is
// missed.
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
#include <string>
#include <vector>

#include "data/declarations.h"
#include "printouts/printouts.h"
#include "runtime/console.h"
#include "runtime/dates.h"
#include "runtime/files/files.h"
#include "runtime/settings.h"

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
  std::fprintf(stderr, "printouts_bench: %s (error %d %s)\n", what.c_str(), errorcode(),
               error().c_str());
  std::exit(2);
}

// The program's devices with nothing typed: present() keeps the cells, no
// key is ever waiting.
class QuietDisplay : public Display {
 public:
  void present(const CellGrid& cells, const Cursor&) override { shown = cells; }
  void beep() override {}
  CellGrid shown;
};
class QuietKeyboard : public Keyboard {
 public:
  int read_key() override { die("the printout asked for a key"); }
  std::optional<int> poll_key() override { return std::nullopt; }
};

// --- the data ------------------------------------------------------------------

// `rides` rides over 45 years in no order of date, inserted by one statement
// straight into LOG.DAT's table; then LOG's key file is built.
void generate(const std::string& dir, int rides) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::current_path(dir);
  for (File* f : {&PERSON, &BIKE, &LOG_FILE, &GEAR, &CALORIE}) {
    create(*f);
    if (errorcode() != 0) die("create " + name(*f));
  }
  sqlite3* db = nullptr;
  if (sqlite3_open("LOG.DAT", &db) != SQLITE_OK) die("open LOG.DAT");
  const std::string first = std::to_string(day_number(1980, 1, 1));
  const std::string sql =
      "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
      std::to_string(rides) +
      ") "
      "INSERT INTO RECORD(POS, PREVMILE, DATE, MILE, HOUR, MIN, SEC, TTEMP, BIKE, C1, C2, C3, C4) "
      "SELECT i, 0, " +
      first +
      " + (i * 7919) % 16436, 500 + (i * 37) % 12000, i % 6, (i * 7) % 60, (i * 13) % 60, "
      "1750, 'Colnago', CASE i % 3 WHEN 0 THEN 'windy' WHEN 1 THEN 'club ride' ELSE '' END, "
      "CASE i % 4 WHEN 0 THEN 'hills' ELSE '' END, '', '' FROM n; COMMIT;";
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) die(message);
  sqlite3_close(db);
  build(LOG_FILE);
  if (errorcode() != 0) die("build LOG");
  for (File* f : {&PERSON, &BIKE, &LOG_FILE, &GEAR, &CALORIE}) close(*f);
}

// --- the two sides -----------------------------------------------------------------

// PRTLOG over the files in the current directory, into `printer` (made
// empty first); its wall time.
double print_log(const std::string& printer) {
  QuietDisplay display;
  QuietKeyboard keyboard;
  install_devices(&display, &keyboard);
  fs::remove(printer);
  set_printer_destination(printer);
  for (File* f : {&PERSON, &BIKE, &LOG_FILE, &GEAR, &CALORIE}) open(*f);
  const auto t0 = Clock::now();
  PRTLOG();
  const double t = seconds_since(t0);
  for (File* f : {&PERSON, &BIKE, &LOG_FILE, &GEAR, &CALORIE}) close(*f);
  install_devices(nullptr, nullptr);
  return t;
}

// Runs `sqlite3 db` with `script` on its standard input; the wall time.
double shell(const std::string& db, const std::string& script) {
  std::ofstream("bench-script.sql") << script;
  const auto t0 = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = ::open("bench-script.sql", O_RDONLY);
    dup2(in, 0);
    execlp("sqlite3", "sqlite3", "-batch", db.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double t = seconds_since(t0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) die("sqlite3 failed on: " + script);
  return t;
}

// --- the figures ---------------------------------------------------------------------

struct Figure {
  double ratio, target;
};
std::vector<Figure> g_figures;

void report(const char* name, const std::string& ours, const std::string& theirs, double ratio,
            double target) {
  g_figures.push_back({ratio, target});
  std::printf("%-26s %-34s %-44s ratio %5.2f  (target <= %.1f)  %s\n", name, ours.c_str(),
              theirs.c_str(), ratio, target, ratio <= target ? "met" : "MISSED");
  std::fflush(stdout);
}

std::string secs(double s) {
  char b[32];
  std::snprintf(b, sizeof b, "%.3f s", s);
  return b;
}

void time_figure(const std::string& full, int rides) {
  fs::current_path(full);
  fs::copy_file("LOG.DAT", "YARDSTICK.DAT", fs::copy_options::overwrite_existing);
  shell("YARDSTICK.DAT", "CREATE INDEX ride_date ON RECORD(DATE);\n");
  const std::string rows = ".output rows.txt\nSELECT * FROM RECORD ORDER BY DATE, POS;\n";
  const std::string nothing = ".output rows.txt\nSELECT 1;\n";
  std::vector<double> ours, theirs;
  for (int round = 0; round < 3; ++round) {
    ours.push_back(print_log("printer.prn"));
    theirs.push_back(shell("YARDSTICK.DAT", rows) - shell("YARDSTICK.DAT", nothing));
  }
  // Title CR, per page a header of 119 and a footer sequence of 1 + 62 - 56 + 51
  // characters (the last page's fewer rides get more padding), 163 per ride,
  // the closing CR.
  const long pages = (rides + 6) / 7;
  const long expected = 1 + pages * (119 + 1 + 51) + 62L * pages - 8L * rides + 163L * rides + 1;
  if (static_cast<long>(fs::file_size("printer.prn")) != expected)
    die("the printout has " + std::to_string(fs::file_size("printer.prn")) + " characters, not " +
        std::to_string(expected));
  const double o = median(ours), t = median(theirs);
  report("the log book to a file", std::to_string(rides) + " rides, PRTLOG: " + secs(o),
         "sqlite3 SELECT ... ORDER BY DATE to a file: " + secs(t), o / t, 3);
  fs::remove("printer.prn");
  fs::remove("rows.txt");
}

long peak_rss_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// The child of the memory figure: prints the log book in `dir` and reports
// its peak resident set in KiB.
int print_child(const std::string& dir) {
  fs::current_path(dir);
  print_log("printer.prn");
  fs::remove("printer.prn");
  std::printf("%ld\n", peak_rss_kib());
  return 0;
}

long child_rss(const std::string& dir) {
  const std::string cmd = fs::read_symlink("/proc/self/exe").string() + " --print '" + dir + "'";
  FILE* p = popen(cmd.c_str(), "r");
  long kib = 0;
  if (!p || std::fscanf(p, "%ld", &kib) != 1) die("print child");
  pclose(p);
  return kib;
}

void memory_figure(const std::string& full, const std::string& small, int rides) {
  const long big = child_rss(full), little = child_rss(small);
  report("memory while printing", std::to_string(rides) + " rides: " + std::to_string(big) + " KiB",
         "1000 rides: " + std::to_string(little) + " KiB", double(big) / double(little), 2);
}

int run(int rides, const std::string& root) {
  const std::string full = root + "/full", small = root + "/small";
  const auto t0 = Clock::now();
  generate(small, 1000);
  generate(full, rides);
  std::printf("printouts benchmark: LOG.DAT with %d rides, generated in %.1f s\n", rides,
              seconds_since(t0));
  time_figure(full, rides);
  memory_figure(full, small, rides);
  const bool met = std::all_of(g_figures.begin(), g_figures.end(),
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
  std::string dir = "printouts-bench-data";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--print") return cz::print_child(argv[i + 1]);
    if (a == "--rides") rides = std::atoi(argv[i + 1]);
    if (a == "--dir") dir = argv[i + 1];
  }
  return cz::run(rides, std::filesystem::absolute(dir).string());
}
