// cadenzo export and import of a LOG of a million rides, against the sqlite3
// shell doing the same with the same rows, in one run:
//
//   figure   cadenzo                              yardstick (sqlite3 -batch)            target
//   export   cadenzo export LOG --out A.csv:      .headers on, .mode csv, .once B.csv,   <= 3
//            every ride in date order, each       SELECT * FROM RECORD: every row of
//            value as a person reads it           the table as it is stored, in the
//                                                 table's own order
//   import   cadenzo import LOG A.csv into an     .mode csv, .import A.csv rides into    <= 3
//            empty directory: every value         a new database: a table of text
//            checked, records and key file        columns made from the header, every
//            written, one durable change          row inserted as text, one transaction
//
// Both sides are the real programs, run as processes, each on the same data;
// the rounds alternate between them and each figure is the best of its
// rounds. The export through the view (SELECT * FROM rides, the same values
// as cadenzo writes, in the table's order) is shown beside it for a reader.
// Once per run the imported directory is exported again and must give A.csv
// byte for byte.
//
// The rides are generated once (straight into LOG.DAT's table by one
// statement, then the key file built by the file services) and kept under
// ./data-data/<rides> in the build tree. Exit status 1 when a target is
// missed, 2 when something failed.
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
constexpr int kRounds = 3;
constexpr double kTarget = 3;

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "data_bench: %s\n", what.c_str());
  std::exit(2);
}

// Runs argv with standard input from `in` (a file of the script, or
// /dev/null) and standard output into `out`; the wall time.
double timed(const std::vector<std::string>& argv, const std::string& in, const std::string& out) {
  const auto t0 = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int from = ::open(in.c_str(), O_RDONLY);
    const int to = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(from, 0);
    dup2(to, 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double t = std::chrono::duration<double>(Clock::now() - t0).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) die("failed: " + argv[0] + " " + argv[1]);
  return t;
}

double shell(const std::string& db, const std::string& script) {
  std::ofstream("script.sql") << script;
  return timed({"sqlite3", "-batch", db}, "script.sql", "shell-out.txt");
}

double cadenzo(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {CADENZO_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return timed(argv, "/dev/null", "cadenzo-out.txt");
}

std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A million rides over 45 years in no order of date, with a few comments
// that CSV must quote and a few letters beyond ASCII.
void generate(const std::string& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path home = fs::current_path();
  fs::current_path(dir);
  create(LOG_FILE);
  if (errorcode() != 0) die("create LOG");
  sqlite3* db = nullptr;
  if (sqlite3_open("LOG.DAT", &db) != SQLITE_OK) die("open LOG.DAT");
  const std::string sql =
      "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
      std::to_string(kRides) +
      ") INSERT INTO RECORD(POS, PREVMILE, DATE, MILE, HOUR, MIN, SEC, TTEMP, BIKE, C1, C2, C3, "
      "C4) SELECT i, 0, " +
      std::to_string(day_number(1980, 1, 1)) +
      " + (i * 7919) % 16436, 500 + (i * 7927) % 12000, i % 6, (i * 7) % 60, (i * 13) % 60, "
      "1750, CASE i % 5 WHEN 0 THEN 'Colnago' WHEN 1 THEN 'Peugeot PX-10' ELSE 'Raleigh' END, "
      "CASE i % 3 WHEN 0 THEN 'windy, cold' WHEN 1 THEN 'club ride' ELSE '' END, "
      "CASE i % 4 WHEN 0 THEN 'hills' WHEN 1 THEN 'caf\u00e9 stop' ELSE '' END, "
      "CASE i % 50 WHEN 0 THEN 'the \"long\" loop' ELSE '' END, '' FROM n; COMMIT;";
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) die(message);
  sqlite3_close(db);
  build(LOG_FILE);
  if (errorcode() != 0) die("build LOG");
  close(LOG_FILE);
  std::ofstream("complete") << kRides << "\n";
  fs::current_path(home);
}

std::string data_dir() {
  const std::string dir = (fs::current_path() / "data-data" / std::to_string(kRides)).string();
  bool usable = fs::exists(dir + "/complete");
  if (usable) {
    const fs::path home = fs::current_path();
    fs::current_path(dir);
    open(LOG_FILE);
    if (errorcode() == kKeyFileMustBeRebuilt) build(LOG_FILE);
    usable = errorcode() == 0;
    close(LOG_FILE);
    fs::current_path(home);
  }
  if (!usable) {
    const auto t0 = Clock::now();
    generate(dir);
    std::printf("data benchmark: generated %d rides in %.1f s\n", kRides,
                std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return dir;
}

struct Figure {
  const char* what;
  std::vector<double> ours, theirs;
  double best(const std::vector<double>& v) const { return *std::min_element(v.begin(), v.end()); }
  double ratio() const { return best(ours) / best(theirs); }
};

}  // namespace
}  // namespace cz

int main() {
  using namespace cz;
  const std::string dir = data_dir();
  const std::string work = (fs::current_path() / "data-work").string();
  fs::remove_all(work);
  fs::create_directories(work);
  fs::current_path(work);
  const std::string exported = work + "/A.csv";
  const std::string empty = work + "/empty";

  Figure exports{"export", {}, {}}, imports{"import", {}, {}};
  std::vector<double> view_exports;
  for (int round = 0; round < kRounds; ++round) {
    exports.ours.push_back(cadenzo({"--data", dir, "export", "LOG", "--out", exported}));
    exports.theirs.push_back(
        shell(dir + "/LOG.DAT", ".headers on\n.mode csv\n.once B.csv\nSELECT * FROM RECORD;\n"));
    view_exports.push_back(
        shell(dir + "/LOG.DAT", ".headers on\n.mode csv\n.once C.csv\nSELECT * FROM rides;\n"));

    fs::remove_all(empty);
    fs::create_directories(empty);
    imports.ours.push_back(cadenzo({"--data", empty, "import", "LOG", exported}));
    fs::remove("imported.db");
    imports.theirs.push_back(shell("imported.db", ".mode csv\n.import " + exported + " rides\n"));
  }

  cadenzo({"--data", empty, "export", "LOG", "--out", work + "/again.csv"});
  if (bytes_of(work + "/again.csv") != bytes_of(exported))
    die("export -> import -> export did not give the same bytes");

  bool met = true;
  for (const Figure* f : {&exports, &imports}) {
    const bool ok = f->ratio() <= kTarget;
    met = met && ok;
    std::printf(
        "data: 1M rides: %-7s cadenzo %6.2f s, sqlite3 shell %6.2f s: %5.2f x (target <= %.0f) "
        "%s\n",
        f->what, f->best(f->ours), f->best(f->theirs), f->ratio(), kTarget, ok ? "met" : "MISSED");
  }
  const double view = *std::min_element(view_exports.begin(), view_exports.end());
  std::printf("data: 1M rides: the shell's export of the view rides: %.2f s (cadenzo: %.2f x it)\n",
              view, exports.best(exports.ours) / view);
  std::printf("data: export -> import -> export gives the same %zu bytes\n",
              bytes_of(exported).size());
  return met ? 0 : 1;
}
