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
// shell that only opens the file, so both sides pay for the work alone. Each
// side's time is the best of five rounds, the rounds alternating: both write
// some 170 MB, and the writing back of one round's file can fall into the
// next one's time, on either side.
//
// Usage: printouts_bench [--rides N] [--dir DIR]; printouts_bench --print DIR
// is the child that the memory figure runs. Exit status 1 when a target is
// missed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/kit/data.h"
#include "bench/kit/figures.h"
#include "bench/kit/measure.h"
#include "bench/kit/script.h"
#include "bench/kit/shell.h"
#include "data/declarations.h"
#include "printouts/printouts.h"
#include "runtime/files/files.h"
#include "runtime/screen/screen.h"
#include "runtime/settings.h"

namespace cz {
namespace {

namespace fs = std::filesystem;
using namespace bench;

// The program's keyboard with nothing typed: no key is ever waiting.
class QuietKeyboard : public Keyboard {
 public:
  int read_key() override { die("the printout asked for a key"); }
  std::optional<int> poll_key() override { return std::nullopt; }
};

// --- the data ------------------------------------------------------------------

// `rides` rides over 45 years in no order of date (fill_patterned_ride),
// inserted straight into LOG.DAT's table; then LOG's key file is built.
void generate(const std::string& dir, int rides) {
  create_files(dir, {&PERSON, &BIKE, &LOG_FILE, &GEAR, &CALORIE});
  insert_records(LOG_FILE, rides, [](int i) { fill_patterned_ride(i, 37); });
}

// --- the two sides -----------------------------------------------------------------

// PRTLOG over the files in the current directory, into `printer` (made
// empty first), the screen kept in memory; its wall time.
double print_log(const std::string& printer) {
  KeptDisplay display;
  QuietKeyboard keyboard;
  install_devices(&display, &keyboard);
  fs::remove(printer);
  set_printer_destination(PrinterDestination::file(printer));
  for (File* f : {&PERSON, &BIKE, &LOG_FILE, &GEAR, &CALORIE}) open(*f);
  const auto t0 = Clock::now();
  PRTLOG();
  const double t = seconds_since(t0);
  for (File* f : {&PERSON, &BIKE, &LOG_FILE, &GEAR, &CALORIE}) close(*f);
  install_devices(nullptr, nullptr);
  return t;
}

// --- the figures ---------------------------------------------------------------------

FigureLines g_lines(LineStyle::kTable, "", {26, 34, 44});

void report(const char* name, const std::string& ours, const std::string& theirs, double ratio,
            double target) {
  g_lines.figure({name, ours, theirs}, ratio, target);
}

std::string secs(double s) {
  return format("%.3f s", s);
}

void time_figure(const std::string& full, int rides) {
  fs::current_path(full);
  fs::copy_file("LOG.DAT", "YARDSTICK.DAT", fs::copy_options::overwrite_existing);
  run_shell("YARDSTICK.DAT", {"CREATE INDEX ride_date ON RECORD(DATE);\n", ""});
  const std::string rows = ".output rows.txt\nSELECT * FROM RECORD ORDER BY DATE, POS;\n";
  const std::string nothing = ".output rows.txt\nSELECT 1;\n";
  std::vector<double> ours, theirs;
  for (int round = 0; round < 5; ++round) {
    ours.push_back(print_log("printer.prn"));
    theirs.push_back(shell_work("YARDSTICK.DAT", {rows, ""}, {nothing, ""}).wall);
  }
  // Title CR, per page a header of 119 and a footer sequence of 1 + 62 - 56 + 51
  // characters (the last page's fewer rides get more padding), 163 per ride,
  // the closing CR.
  const long pages = (rides + 6) / 7;
  const long expected = 1 + pages * (119 + 1 + 51) + 62L * pages - 8L * rides + 163L * rides + 1;
  if (static_cast<long>(fs::file_size("printer.prn")) != expected)
    die("the printout has " + std::to_string(fs::file_size("printer.prn")) + " characters, not " +
        std::to_string(expected));
  const double o = *std::min_element(ours.begin(), ours.end());
  const double t = *std::min_element(theirs.begin(), theirs.end());
  report("the log book to a file", std::to_string(rides) + " rides, PRTLOG: " + secs(o),
         "sqlite3 SELECT ... ORDER BY DATE to a file: " + secs(t), o / t, 3);
  fs::remove("printer.prn");
  fs::remove("rows.txt");
}

// The child of the memory figure: prints the log book in `dir` and reports
// its peak resident set (VmHWM).
int print_child(const std::string& dir) {
  fs::current_path(dir);
  print_log("printer.prn");
  fs::remove("printer.prn");
  return child_result(PeakRss::kHighWaterMark);
}

long child_rss(const std::string& dir) {
  return child_peak_rss("--print", dir);
}

void memory_figure(const std::string& full, const std::string& small, int rides) {
  const long big = child_rss(full), little = child_rss(small);
  report("memory while printing", std::to_string(rides) + " rides: " + std::to_string(big) + " KiB",
         "1000 rides: " + std::to_string(little) + " KiB", double(big) / double(little), 2);
}

void run(int rides, const std::string& root) {
  const std::string full = root + "/full", small = root + "/small";
  const auto t0 = Clock::now();
  generate(small, 1000);
  generate(full, rides);
  std::printf("printouts benchmark: LOG.DAT with %d rides, generated in %.1f s\n", rides,
              seconds_since(t0));
  time_figure(full, rides);
  memory_figure(full, small, rides);
}

}  // namespace
}  // namespace cz

int main(int argc, char** argv) {
  return cz::bench::data_benchmark_main(argc, argv, "--print", "printouts-bench-data",
                                        cz::print_child, cz::run, cz::g_lines.targets());
}
