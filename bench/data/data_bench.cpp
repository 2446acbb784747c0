// cadenzo export and import of a LOG of a million rides, against the sqlite3
// shell doing the same with the same rows, in one run:
//
//   figure   cadenzo                              yardstick (sqlite3 -batch)            target
//   export   cadenzo export LOG --out A.csv:      .headers on, .mode csv, .once B.csv,   <= 3
//            every ride in date order, each       SELECT * FROM RECORD: every row of
//            value as a person reads it, the      the table as it is stored, in the
//            file on the disk before it takes     table's own order; then B.csv's
//            its name                             fdatasync, timed with it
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
// The rides (the kit's random ones, in no order of date, with comments CSV
// must quote now and then) are generated once and kept under
// ./data-data/<rides> in the build tree. Exit status 1 when a target is
// missed, 2 when something failed.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/kit/data.h"
#include "bench/kit/figures.h"
#include "bench/kit/measure.h"
#include "bench/kit/shell.h"
#include "data/declarations.h"
#include "runtime/owned.h"

namespace cz {
namespace {

namespace fs = std::filesystem;
using bench::Clock;

constexpr int kRides = 1000000;
constexpr int kRounds = 3;
constexpr double kTarget = 3;

// Runs cadenzo with `args`, its output into a file; the wall time.
double cadenzo(const std::vector<std::string>& args) {
  return bench::run_program(CADENZO_BINARY, args, "cadenzo-out.txt", "cadenzo " + args[2]);
}

double shell(const std::string& db, const std::string& sql) {
  return bench::run_shell(db, {sql, ""}).wall;
}

// The shell writing a CSV file, and the file then made durable as cadenzo
// export makes its own: the wall time of both.
double shell_export(const std::string& db, const std::string& sql, const std::string& csv) {
  const auto t0 = Clock::now();
  shell(db, sql);
  const UniqueFd fd(::open(csv.c_str(), O_RDONLY));
  if (!fd || fdatasync(fd.get()) != 0) bench::die("cannot sync " + csv);
  return bench::seconds_since(t0);
}

std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The kit's random rides, with comments that CSV must quote now and then
// and a letter beyond ASCII.
void generate(const std::string& dir) {
  bench::create_files(dir, {&LOG_FILE});
  std::mt19937 rng(14);
  bench::insert_records(LOG_FILE, kRides, [&](int i) {
    bench::fill_random_ride(rng);
    if (i % 3 == 0) LOG.C3 = "windy, cold";
    if (i % 4 == 1) LOG.C3 = "caf\x82 stop";  // code page 437: e acute
    if (i % 50 == 0) LOG.C4 = "the \"long\" loop";
  });
}

double best(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
}

}  // namespace
}  // namespace cz

int main() {
  using namespace cz;
  const std::string dir =
      bench::kept_data_dir("data-data", kRides, LOG_FILE, generate, "data benchmark", "rides");
  const std::string work = (fs::current_path() / "data-work").string();
  fs::remove_all(work);
  fs::create_directories(work);
  fs::current_path(work);
  const std::string exported = work + "/A.csv", empty = work + "/empty";

  std::vector<double> export_ours, export_shell, export_view, import_ours, import_shell;
  for (int round = 0; round < kRounds; ++round) {
    export_ours.push_back(cadenzo({"--data", dir, "export", "LOG", "--out", exported}));
    export_shell.push_back(shell_export(
        dir + "/LOG.DAT", ".headers on\n.mode csv\n.once B.csv\nSELECT * FROM RECORD;\n", "B.csv"));
    export_view.push_back(shell_export(
        dir + "/LOG.DAT", ".headers on\n.mode csv\n.once C.csv\nSELECT * FROM rides;\n", "C.csv"));
    fs::remove_all(empty);
    fs::create_directories(empty);
    import_ours.push_back(cadenzo({"--data", empty, "import", "LOG", exported}));
    fs::remove("imported.db");
    import_shell.push_back(shell("imported.db", ".mode csv\n.import " + exported + " rides\n"));
  }
  cadenzo({"--data", empty, "export", "LOG", "--out", work + "/again.csv"});
  if (bytes_of(work + "/again.csv") != bytes_of(exported))
    bench::die("export -> import -> export did not give the same bytes");

  bench::FigureLines lines(bench::LineStyle::kSentence, "data: 1M rides: ", {8, 52});
  lines.figure({"export", bench::format("cadenzo %.2f s, the shell's .mode csv of RECORD %.2f s",
                                        best(export_ours), best(export_shell))},
               best(export_ours) / best(export_shell), kTarget);
  lines.figure({"import", bench::format("cadenzo %.2f s, the shell's .import %.2f s",
                                        best(import_ours), best(import_shell))},
               best(import_ours) / best(import_shell), kTarget);
  lines.aside({"export",
               bench::format("the shell's .mode csv of the view rides %.2f s", best(export_view))},
              best(export_ours) / best(export_view), "against the view");
  std::printf("data: export -> import -> export gives the same %zu bytes\n",
              bytes_of(exported).size());
  return lines.targets().finish();
}
