// PRTLOG measured on a LOG of a million rides, in one run, against yardsticks
// that write the same bytes:
//
//   figure                        measured as                                      target
//   the log book, the C floor     PRTLOG to a file / the C floor writing the same  <= 1.3
//                                 printout (bench/printouts/log_floor.h); the two
//                                 files compared with cmp
//   the log book, shell printf()  PRTLOG / the sqlite3 shell writing every ride's  <= 1.3
//                                 163-byte detail with printf(), in key order
//                                 (LOG.K01 joined to the rides); compared with cmp
//                                 to the floor's details
//   the log book, raw rows        PRTLOG / the shell writing every ride's row as   for
//                                 it is stored (SELECT * ... ORDER BY DATE, POS,   comparison
//                                 over an index on DATE): less work than PRTLOG's
//   memory while printing         peak resident set printing 1M / 1,000 rides,     <= 2
//                                 less what SQLite holds at its most
//   the read buffer               SQLite's memory at its most printing 1M rides /  <= 1
//                                 (the read buffer's largest size, 64 MiB, +
//                                 SQLite's memory printing 1,000)
//
// PRTLOG runs as in the program: a display and a keyboard with no key
// waiting are installed, so every ride's keyboard poll shows the screen and
// asks for a key. The display draws nothing: what a display does with the
// screen it is shown is its own work, which the floor has no share in
// either (the terminal's is the browse and menu benchmarks'). The floor and
// the shell read LOG.DAT through a page cache as large as the read buffer
// PRTLOG's listing takes. Shell times are the process's wall time less that
// of a shell that only opens the files, so every side pays for the work
// alone. The sides take turns in interleaved rounds (bench/kit/rounds.h):
// each writes some 170 MB, and the writing back of one side's file can fall
// into the next one's time. PRTLOG and the floor have rounds of their own,
// many as they are quick; PRTLOG and the shell's two yardsticks fewer.
//
// The rides (fill_patterned_ride) are generated once and kept under
// ./printouts-data/<rides>. Usage: printouts_bench; printouts_bench --print
// DIR is the child that the memory figures run. Exit status 1 when a target
// is missed, 2 when something failed.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/kit/data.h"
#include "bench/kit/figures.h"
#include "bench/kit/measure.h"
#include "bench/kit/rounds.h"
#include "bench/kit/script.h"
#include "bench/kit/shell.h"
#include "bench/printouts/log_floor.h"
#include "data/declarations.h"
#include "printouts/printouts.h"
#include "runtime/files/files.h"
#include "runtime/screen/screen.h"
#include "runtime/settings.h"

namespace cz {
namespace {

namespace fs = std::filesystem;
using namespace bench;

constexpr int kFloorRounds = 11;  // PRTLOG and the floor, some 4 s a round
constexpr int kShellRounds = 5;   // PRTLOG and the shell's two, some 10 s a round
constexpr double kSameWorkTarget = 1.3;
// The largest page cache buffer() gives, which PRTLOG's listing takes on a
// machine with a quarter GiB free; the floor and the shell read through one
// as large.
constexpr int kReadBufferKiB = 65536;

// The program's keyboard with nothing typed: no key is ever waiting.
class QuietKeyboard : public Keyboard {
 public:
  int read_key() override { die("the printout asked for a key"); }
  std::optional<int> poll_key() override { return std::nullopt; }
};

// --- the data ------------------------------------------------------------------

// `rides` rides over 45 years in no order of date (fill_patterned_ride),
// inserted straight into LOG.DAT's table; then LOG's key file is built.
std::string data_dir(int rides) {
  return kept_data_dir(
      "printouts-data", rides, LOG_FILE,
      [rides](const std::string& dir) {
        create_files(dir, {&PERSON, &BIKE, &LOG_FILE, &GEAR, &CALORIE});
        insert_records(LOG_FILE, rides, [](int i) { fill_patterned_ride(i, 37); });
      },
      "printouts benchmark", "rides");
}

// --- the sides -----------------------------------------------------------------------

// PRTLOG over the files in the current directory, into `printer` (made
// empty first), the screen kept in memory, as the first printout of a run
// (its pages numbered from 1); its wall time.
double print_log(const std::string& printer, double* cpu = nullptr) {
  NullDisplay display;
  QuietKeyboard keyboard;
  install_devices(&display, &keyboard);
  fs::remove(printer);
  set_printer_destination(PrinterDestination::file(printer));
  for (File* f : {&PERSON, &BIKE, &LOG_FILE, &GEAR, &CALORIE}) open(*f);
  GL.PAGENO = 0;
  const auto t0 = Clock::now();
  const double c0 = cpu_seconds();
  PRTLOG();
  const double t = seconds_since(t0);
  if (cpu) *cpu = cpu_seconds() - c0;
  for (File* f : {&PERSON, &BIKE, &LOG_FILE, &GEAR, &CALORIE}) close(*f);
  install_devices(nullptr, nullptr);
  return t;
}

// The name in the page headers: PER.NAME as PRTLOG finds it.
std::string rider_name() {
  return std::string(PER.NAME.bytes, sizeof PER.NAME.bytes);
}

double floor_time(const std::string& path, FloorOutput output, int rides, double* cpu = nullptr) {
  fs::remove(path);  // as print_log() does: neither side's time holds the last round's file
  const auto t0 = Clock::now();
  const double c0 = cpu_seconds();
  if (write_log_book_floor(path, rider_name(), kReadBufferKiB, output) != rides)
    die("the floor did not write every ride");
  if (cpu) *cpu = cpu_seconds() - c0;
  return seconds_since(t0);
}

// The shell's work and its start-up alone: LOG.K01 attached, the page cache.
const std::string kShellSetup =
    "ATTACH 'LOG.K01' AS k;\nPRAGMA main.cache_size = " + std::to_string(-kReadBufferKiB) +
    ";\n.separator \"|\" \"\\r\"\n";

// Each ride's detail, its last byte (a CR) the shell's row separator; the
// control bytes made by char(), as the shell drops a CR that ends a line of
// its input. The columns of line 1: the date at 2 (mm/dd/yy, the month
// without its leading zero), the mileage at 16, hours at 29, minutes at 36,
// seconds at 42, the average speed at 45 (asterisks when it does not fit);
// lines 4 to 7 the comments.
constexpr const char* kDetailsSql =
    "SELECT printf(' %8s      %9.2f    %3d    %2d    %2d %5s' || char(10, 10, 10, 13) || "
    "'%-25.25s' || char(10, 13) || '%-25.25s' || char(10, 13) || '%-25.25s' || char(10, 13) || "
    "'%-25.25s' || char(13, 10, 10), "
    "CASE WHEN DATE BETWEEN 4 AND 2994626 THEN printf('%2d/%s/%s', "
    "strftime('%m', DATE + 2378857.5) + 0, strftime('%d', DATE + 2378857.5), "
    "substr(strftime('%Y', DATE + 2378857.5), 3)) ELSE '  /  /  ' END, "
    "MILE / 100.0, HOUR, MIN, SEC, CASE WHEN length(AVERAGE) > 5 THEN '*****' ELSE AVERAGE END, "
    "C1, C2, C3, C4) "
    "FROM (SELECT r.*, printf('%5.2f', coalesce(r.MILE / 100.0 / "
    "(r.HOUR + r.MIN / 60.0 + r.SEC / 3600.0), 0)) AS AVERAGE "
    "FROM k.KEY AS e JOIN main.RECORD AS r ON r.POS = e.POS ORDER BY e.VALUE, e.POS);\n";

double shell_details(const std::string& path) {
  return shell_work("LOG.DAT", {kShellSetup + kDetailsSql, path},
                    {kShellSetup + "SELECT 1;\n", "startup.txt"})
      .wall;
}

// The yardstick of old: every ride's row as it is stored, in date order.
double shell_rows() {
  return shell_work("YARDSTICK.DAT", {"SELECT * FROM RECORD ORDER BY DATE, POS;\n", "rows.txt"},
                    {"SELECT 1;\n", "startup.txt"})
      .wall;
}

// --- the figures ---------------------------------------------------------------------

FigureLines g_lines(LineStyle::kTable, "", {30, 40, 36});

std::string secs(const std::vector<double>& v) {
  return format("%.3f s", spread_of(v).median);
}

void time_figures(const std::string& full, int rides) {
  fs::current_path(full);
  fs::copy_file("LOG.DAT", "YARDSTICK.DAT", fs::copy_options::overwrite_existing);
  run_shell("YARDSTICK.DAT", {"CREATE INDEX ride_date ON RECORD(DATE);\n", ""});
  // PRTLOG against the floor in rounds of their own, as many as they are
  // cheap, then against the shell's two, which take longer. The CPU time of
  // PRTLOG and the floor in this process, for the record: what a busy
  // machine's waits for a processor leave out.
  std::vector<double> cpu[2];
  double c = 0;
  auto prtlog = [&] {
    const double t = print_log("printer.prn", &c);
    cpu[0].push_back(c);
    return t;
  };
  const auto floor_rounds = interleaved_rounds(
      kFloorRounds, {prtlog, [&] {
                       const double t = floor_time("floor.prn", FloorOutput::kLogBook, rides, &c);
                       cpu[1].push_back(c);
                       return t;
                     }});
  same_bytes("printer.prn", "floor.prn");
  const auto shell_rounds =
      interleaved_rounds(kShellRounds, {[] { return print_log("printer.prn"); },
                                        [] { return shell_details("shell-details.txt"); },
                                        [] { return shell_rows(); }});
  floor_time("floor-details.txt", FloorOutput::kDetailsOnly, rides);
  same_bytes("shell-details.txt", "floor-details.txt");
  std::printf(
      "printouts: PRTLOG wrote %ju bytes, the C floor the same; the shell's %ju bytes of "
      "details are the floor's\n",
      static_cast<std::uintmax_t>(fs::file_size("printer.prn")),
      static_cast<std::uintmax_t>(fs::file_size("shell-details.txt")));
  const std::vector<double>&ours = floor_rounds[0], &floor = floor_rounds[1];
  g_lines.figure(
      {"the log book, the C floor", std::to_string(rides) + " rides, PRTLOG: " + secs(ours),
       "the C floor, same bytes: " + secs(floor)},
      round_ratios(ours, floor), kSameWorkTarget);
  std::printf("    CPU time: PRTLOG %.3f s, the C floor %.3f s, ratio %s\n", median(cpu[0]),
              median(cpu[1]), format("%.2f", round_ratios(cpu[0], cpu[1]).median).c_str());
  const std::vector<double>&again = shell_rounds[0], &shell = shell_rounds[1],
        &rows = shell_rounds[2];
  const std::string prtlog_again = std::to_string(rides) + " rides, PRTLOG: " + secs(again);
  g_lines.figure(
      {"the log book, shell printf()", prtlog_again, "sqlite3 printf() details: " + secs(shell)},
      round_ratios(again, shell), kSameWorkTarget);
  g_lines.aside(
      {"the log book, raw rows", prtlog_again, "sqlite3 SELECT * ORDER BY DATE: " + secs(rows)},
      round_ratios(again, rows), "less work: for comparison");
  for (const char* f : {"printer.prn", "floor.prn", "shell-details.txt", "floor-details.txt",
                        "rows.txt", "startup.txt", "YARDSTICK.DAT"})
    fs::remove(f);
}

// The child of the memory figures: prints the log book in `dir` and reports
// its peak resident set (VmHWM) and SQLite's memory at its most, in KiB.
int print_child(const std::string& dir) {
  fs::current_path(dir);
  print_log("printer.prn");
  fs::remove("printer.prn");
  sqlite3_int64 now = 0, most = 0;
  sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &now, &most, 0);
  return child_result(PeakRss::kHighWaterMark, static_cast<long>(most / 1024));
}

void memory_figures(const std::string& full, const std::string& small, int rides) {
  long sqlite_big = 0, sqlite_little = 0;
  const long big = child_peak_rss("--print", full, &sqlite_big);
  const long little = child_peak_rss("--print", small, &sqlite_little);
  const long rest_big = big - sqlite_big, rest_little = little - sqlite_little;
  g_lines.figure({"memory while printing",
                  format("%d rides: %ld KiB less SQLite's %ld", rides, big, sqlite_big),
                  format("1000 rides: %ld KiB less %ld", little, sqlite_little)},
                 double(rest_big) / double(rest_little), 2);
  g_lines.figure({"the read buffer", format("SQLite's at %d rides: %ld KiB", rides, sqlite_big),
                  format("64 MiB + its %ld KiB at 1000", sqlite_little)},
                 double(sqlite_big) / double(kReadBufferKiB + sqlite_little), 1);
}

int run() {
  const std::string small = data_dir(kSmallFile), full = data_dir(kLargeFile);
  std::printf(
      "printouts benchmark: LOG with %d rides, %d interleaved rounds against the floor, %d "
      "against the shell\n",
      kLargeFile, kFloorRounds, kShellRounds);
  const fs::path home = fs::current_path();
  time_figures(full, kLargeFile);
  fs::current_path(home);
  memory_figures(full, small, kLargeFile);
  return g_lines.targets().finish();
}

}  // namespace
}  // namespace cz

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--print") return cz::print_child(argv[2]);
  return cz::run();
}
