// cadenzo export and import of a LOG of a million rides, in one run, against
// yardsticks that do the same work:
//
//   figure      cadenzo                          yardstick                               target
//   export      cadenzo export LOG --out A.csv:  the C loop of bench/data/export_loop.h  <= 3
//               every ride in date order, each   writing the same bytes: the view's
//               value as a person reads it, the  values in key order, CSV quoted alike,
//               file on the disk before it       made durable alike (compared with cmp)
//               takes its name
//   import      cadenzo import LOG A.csv into    the sqlite3 shell: .import of A.csv     <= 3
//               an empty directory: every value  into a scratch table, then in one
//               checked, records and key file    transaction into a STRICT typed table
//               written, one durable change      with the same conversions and the key
//                                                built in a key file, synced alike (the
//                                                rows and the key are checked to be
//                                                cadenzo's)
//   raw rows    the same                         the shell writing the table's rows as   for
//                                                stored (.mode csv of RECORD, synced),   comparison
//                                                or .import as text alone: less work
//
// Both sides are the real programs, run as processes, each on the same data,
// but the C loop, which runs in this process; the sides take turns in
// interleaved rounds and each figure is the median of the rounds' ratios
// (bench/kit/rounds.h). Once per run the imported directory is exported
// again and must give A.csv byte for byte.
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

#include "bench/data/export_loop.h"
#include "bench/kit/data.h"
#include "bench/kit/figures.h"
#include "bench/kit/measure.h"
#include "bench/kit/rounds.h"
#include "bench/kit/shell.h"
#include "data/declarations.h"
#include "runtime/owned.h"

namespace cz {
namespace {

namespace fs = std::filesystem;
using bench::Clock;

constexpr int kRides = 1000000;
constexpr int kRounds = 5;
constexpr double kTarget = 3;
// Export's read buffer on a machine with a quarter GiB free: the C loop's
// page cache.
constexpr int kReadBufferKiB = 65536;

// Runs cadenzo with `args`, its output into a file; the wall time.
double cadenzo(const std::vector<std::string>& args) {
  return bench::run_program(CADENZO_BINARY, args, "cadenzo-out.txt", "cadenzo " + args[2]);
}

double shell(const std::string& db, const std::string& sql) {
  return bench::run_shell(db, {sql, "/dev/null"}).wall;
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

double export_loop_time(const std::string& dir, const std::string& csv) {
  const auto t0 = Clock::now();
  if (bench::export_loop(dir, csv, kReadBufferKiB) != kRides) bench::die("the C loop's rides");
  return bench::seconds_since(t0);
}

// The typed import: A.csv through a scratch table of text into LOG's table
// as a STRICT table of typed columns (strings as text, every number as the
// integer the file keeps: DECIMALs scaled, dates as day numbers), its
// records at positions 1, 2 ... in the file's order, the key on DATE in a
// key file of its own; the data file committed with a full sync, the key
// file written in the same transaction without one and synced once at the
// end, as cadenzo commits them.
std::string typed_import_sql(const std::string& csv) {
  const FileDecl& d = LOG_FILE.decl();
  std::string columns = "\"POS\" INTEGER PRIMARY KEY", values = "rowid";
  for (const FieldDecl& f : d.fields) {
    const std::string c = std::string("\"") + f.name + "\"";
    columns += ", " + c + (f.type == FieldType::String ? " TEXT NOT NULL" : " INTEGER NOT NULL");
    if (f.type == FieldType::String)
      values += ", " + c;
    else if (f.type == FieldType::Long)  // a day number: day 4 is 1801-01-01
      values += ", CASE WHEN " + c + " = '' THEN 0 WHEN " + c + " LIKE '#%' THEN CAST(substr(" + c +
                ", 2) AS INTEGER) ELSE CAST(julianday(" + c + ") - 2378857.5 AS INTEGER) END";
    else
      values += ", CAST(round(" + c + " * " + std::to_string(pow10(f.decimals)) + ") AS INTEGER)";
  }
  return "PRAGMA journal_mode = TRUNCATE;\nPRAGMA synchronous = FULL;\n"
         "ATTACH 'typed.k01' AS k;\nPRAGMA k.journal_mode = MEMORY;\nPRAGMA k.synchronous = OFF;\n"
         "CREATE TABLE RECORD(" +
         columns +
         ") STRICT;\n"
         "CREATE TABLE k.KEY(\"VALUE\" INTEGER NOT NULL, \"POS\" INTEGER NOT NULL, "
         "PRIMARY KEY(\"VALUE\", \"POS\")) WITHOUT ROWID, STRICT;\n"
         ".import --csv --schema temp " +
         csv +
         " rides\n"
         "BEGIN;\nINSERT INTO RECORD SELECT " +
         values +
         " FROM temp.rides ORDER BY rowid;\n"
         "INSERT INTO k.KEY SELECT \"DATE\", POS FROM RECORD;\nCOMMIT;\n"
         "PRAGMA k.synchronous = FULL;\nPRAGMA k.journal_mode = DELETE;\nCREATE TABLE k.DONE(x);\n";
}

double typed_import(const std::string& csv) {
  for (const char* f : {"typed.dat", "typed.k01"}) fs::remove(f);
  return shell("typed.dat", typed_import_sql(csv));
}

// Ends the benchmark unless the typed import holds cadenzo's records and key
// entries (those of the LOG in `dir`).
void same_import(const std::string& dir) {
  const std::string check =
      "ATTACH 'typed.k01' AS k;\nATTACH '" + dir + "/LOG.DAT' AS c;\nATTACH '" + dir +
      "/LOG.K01' AS ck;\n.output same.txt\n"
      "SELECT (SELECT count(*) FROM RECORD) = (SELECT count(*) FROM c.RECORD) "
      "AND NOT EXISTS (SELECT * FROM RECORD EXCEPT SELECT * FROM c.RECORD) "
      "AND NOT EXISTS (SELECT * FROM k.KEY EXCEPT SELECT * FROM ck.KEY);\n";
  shell("typed.dat", check);
  if (bytes_of("same.txt") != "1\n") bench::die("the typed import is not cadenzo's");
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

  const auto samples = bench::interleaved_rounds(
      kRounds, {[&] {
                  return cadenzo({"--data", dir, "export", "LOG", "--out", exported});
                },
                [&] { return export_loop_time(dir, work + "/loop.csv"); },
                [&] {
                  return shell_export(
                      dir + "/LOG.DAT",
                      ".headers on\n.mode csv\n.once B.csv\nSELECT * FROM RECORD;\n", "B.csv");
                },
                [&] {
                  fs::remove_all(empty);
                  fs::create_directories(empty);
                  return cadenzo({"--data", empty, "import", "LOG", exported});
                },
                [&] { return typed_import(exported); },
                [&] {
                  fs::remove("imported.db");
                  return shell("imported.db", ".mode csv\n.import " + exported + " rides\n");
                }});
  bench::same_bytes(exported, work + "/loop.csv");
  same_import(empty);
  cadenzo({"--data", empty, "export", "LOG", "--out", work + "/again.csv"});
  bench::same_bytes(work + "/again.csv", exported);

  const std::vector<double>&export_ours = samples[0], &export_loop = samples[1],
        &export_raw = samples[2], &import_ours = samples[3], &import_typed = samples[4],
        &import_raw = samples[5];
  auto secs = [](const std::vector<double>& v) {
    return bench::format("%.2f s", bench::median(v));
  };
  bench::FigureLines lines(bench::LineStyle::kSentence, "data: 1M rides: ", {8, 60});
  lines.figure(
      {"export", "cadenzo " + secs(export_ours) + ", the C loop, same bytes " + secs(export_loop)},
      bench::round_ratios(export_ours, export_loop), kTarget);
  lines.figure({"import", "cadenzo " + secs(import_ours) + ", the shell's typed import " +
                              secs(import_typed)},
               bench::round_ratios(import_ours, import_typed), kTarget);
  lines.aside({"export", "the shell's .mode csv of RECORD " + secs(export_raw)},
              bench::round_ratios(export_ours, export_raw), "raw rows: less work");
  lines.aside({"import", "the shell's .import as text " + secs(import_raw)},
              bench::round_ratios(import_ours, import_raw), "text alone: less work");
  std::printf(
      "data: export -> import -> export gives the same %zu bytes; the C loop's are "
      "export's; the typed import holds import's records and keys\n",
      bytes_of(exported).size());
  return lines.targets().finish();
}
