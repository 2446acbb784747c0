// `cadenzo import-rides` as a rider runs it, in one run:
//
//   figure              measured as                                           target
//   a bulk export       import-rides of a zip of 1,000 FIT rides (3,600       <= 0.5
//                       points each, half of them gzipped, with
//                       activities.csv) into an empty log / gpsbabel
//                       converting the same 1,000 FIT files to GPX one by
//                       one; wall time, as a rider waits for both
//   a long GPX track    import-rides of a GPX of 2,000,000 points into an     <= kGpxTime
//                       empty log / xmllint --stream reading the same file;
//                       CPU time
//   its instructions    callgrind's count of the instructions of import-rides <= kGpxWork
//                       over a GPX of 200,000 points / of xmllint --stream's
//                       (where valgrind is installed)
//   its memory          the peak resident set of the long import / of the     <= 1.1
//                       import of the GPX of 200,000 points
//
// The GPX targets hold the program to what it did before FIT, zips and
// folders were read in it, measured by this benchmark (`--program` times
// another build of cadenzo, `--gpx` the GPX figures alone): an instruction
// ratio of 1.136, which no other work on the machine can change, and a CPU
// time ratio whose median over six runs on a machine busy with other work
// was 1.12 (1.00 to 1.26, that work's noise).
//
// Every side is a whole process run from start to exit, its output into a
// file; the sides take turns in interleaved rounds (bench/kit/rounds.h),
// and each figure takes the median of its rounds' ratios, printed with their
// spread. Each import starts with an empty data directory and must add
// every ride. The files are made once in ./rides-import-data and kept, by
// a child process, so that the memory they took is not counted in the
// peaks of the programs this process starts (a child's peak includes what
// it held before its exec). Exit status 1 when a target is missed, 2 when
// something else failed.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/kit/figures.h"
#include "bench/kit/measure.h"
#include "bench/kit/rounds.h"
#include "bench/kit/shell.h"
#include "tests/companion/rides/kit/export_kit.h"
#include "tests/companion/rides/kit/fit_kit.h"

namespace cz {
namespace {

namespace fs = std::filesystem;
namespace fit = testkit::fit;
using namespace bench;

constexpr int kRides = 1000;
constexpr int kSeconds = 3599;  // a record a second: 3,600 points
constexpr long kLongTrack = 2000000, kShortTrack = 200000;
constexpr int kExportRounds = 3, kGpxRounds = 7;
constexpr double kGpxTime = 1.25;  // 1.12, and the noise of a busy machine
constexpr double kGpxWork = 1.14;  // 1.136
constexpr double kMemoryFlat = 1.1;
constexpr std::int64_t kFirstDay = 1577865600;  // 2020-01-01 08:00 UTC

// ---- the files ----------------------------------------------------------------------

// An hour's ride a day, as a bike computer records it.
std::string ride(int n) {
  return fit::activity_file(
      {{.start = kFirstDay + 86400LL * n,
        .seconds = kSeconds,
        .speed = static_cast<double>(7 + n % 5),
        .timer_ms = kSeconds * 1000 - 20000,
        .centimetres = static_cast<std::uint32_t>((7 + n % 5) * kSeconds * 100)}});
}

// The export as a site hands it out, and the same rides as plain FIT files
// in fit/ for gpsbabel.
void make_export(const std::string& dir) {
  fs::create_directories(dir + "/fit");
  std::string index = "Activity ID,Activity Name,Activity Type,Activity Gear,Filename\n";
  std::vector<testkit::ZipMember> members;
  for (int n = 1; n <= kRides; ++n) {
    const std::string bytes = ride(n);
    std::ofstream(format("%s/fit/%d.fit", dir.c_str(), n), std::ios::binary) << bytes;
    const bool gzipped = n % 2 == 1;
    const std::string member = format("activities/%d.fit%s", n, gzipped ? ".gz" : "");
    index += format("%d,Ride %d,Ride,Bike %d,%s\n", n, n, n % 3, member.c_str());
    members.push_back({member, gzipped ? testkit::gzip(bytes) : bytes});
  }
  members.insert(members.begin(), {"activities.csv", index});
  testkit::write_zip(dir + "/export.zip", members);
}

// A track of `points` points, one a second, as a GPS logger writes it.
void make_gpx(const std::string& path, long points) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) die("cannot write " + path);
  std::fprintf(f,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"bench\" "
               "xmlns=\"http://www.topografix.com/GPX/1/1\">\n<trk><name>Long</name><trkseg>\n");
  for (long i = 0; i < points; ++i) {
    const long s = 7 * 3600 + i;  // from 07:00 on 2024-05-03, days on as they come
    std::fprintf(
        f,
        "<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.1f</ele><time>2024-%02ld-%02ldT%02ld:%02ld:"
        "%02ldZ</time></trkpt>\n",
        48.1 + (i % 100000) * 1e-5, 11.5 + (i / 100000) * 1e-3, 500 + (i % 50) * 0.1,
        5 + s / 86400 / 28, 3 + s / 86400 % 28, s / 3600 % 24, s / 60 % 60, s % 60);
  }
  std::fprintf(f, "</trkseg></trk>\n</gpx>\n");
  if (std::fclose(f) != 0) die("cannot write " + path);
}

// The files in `dir`, made by a child unless a run before made them.
void make_files(const std::string& dir) {
  const std::string done = dir + "/made";
  if (fs::exists(done)) return;
  std::printf("making the files in %s ...\n", dir.c_str());
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    make_export(dir);
    make_gpx(dir + "/long.gpx", kLongTrack);
    make_gpx(dir + "/short.gpx", kShortTrack);
    std::ofstream(done) << "made\n";
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!fs::exists(done)) die("the files could not be made in " + dir);
}

std::string g_program = CADENZO_PROGRAM;

// ---- the sides ----------------------------------------------------------------------

// import-rides of `path` into an empty data directory: its run, once it
// said it added `rides` rides.
ProgramRun import(const std::string& dir, const std::string& path, int rides) {
  const std::string data = dir + "/data";
  fs::remove_all(data);
  fs::create_directories(data);
  const std::string out = dir + "/import-out.txt";
  const ProgramRun run =
      run_measured(g_program, {"--data", data, "import-rides", path}, out, dir + "/import-err.txt");
  std::ifstream said(out);
  int added = 0;
  for (std::string line; std::getline(said, line);) added += line.rfind("added: ", 0) == 0;
  if (!run.ok || added != rides) die(format("import-rides %s added %d rides", path.c_str(), added));
  return run;
}

// gpsbabel turning each FIT file into GPX, one after the other.
ProgramRun gpsbabel(const std::string& dir) {
  ProgramRun total;
  for (int n = 1; n <= kRides; ++n) {
    const ProgramRun run =
        run_measured("gpsbabel",
                     {"-i", "garmin_fit", "-f", format("%s/fit/%d.fit", dir.c_str(), n), "-o",
                      "gpx", "-F", dir + "/gpsbabel.gpx"},
                     "/dev/null");
    if (!run.ok) die(format("gpsbabel on fit/%d.fit", n));
    total.wall += run.wall;
    total.cpu += run.cpu;
  }
  return total;
}

ProgramRun xmllint(const std::string& path) {
  const ProgramRun run = run_measured("xmllint", {"--stream", "--noout", path}, "/dev/null");
  if (!run.ok) die("xmllint --stream " + path);
  return run;
}

// The instructions callgrind counts for `program` with `args`; 0 when
// valgrind cannot be run.
double instructions(const std::string& dir, const std::string& program,
                    const std::vector<std::string>& args) {
  std::vector<std::string> all = {"--tool=callgrind", "--callgrind-out-file=/dev/null", program};
  all.insert(all.end(), args.begin(), args.end());
  const std::string said = dir + "/callgrind.txt";
  if (!run_measured("valgrind", all, "/dev/null", said).ok) return 0;
  std::ifstream in(said);
  for (std::string line; std::getline(in, line);) {
    const std::size_t at = line.find("Collected : ");
    if (at != std::string::npos) return std::stod(line.substr(at + 12));
  }
  return 0;
}

// Every run of each side of a figure, in interleaved rounds
// (bench/kit/rounds.h), in the order of `sides`.
std::vector<std::vector<ProgramRun>> program_rounds(
    int rounds, const std::vector<std::function<ProgramRun()>>& sides) {
  std::vector<std::vector<ProgramRun>> runs(sides.size());
  std::vector<std::function<double()>> steps;
  for (std::size_t s = 0; s < sides.size(); ++s) {
    steps.push_back([&, s] {
      runs[s].push_back(sides[s]());
      return runs[s].back().wall;
    });
  }
  interleaved_rounds(rounds, steps);
  return runs;
}

// One measure of every run.
std::vector<double> each(const std::vector<ProgramRun>& runs, double ProgramRun::*measure) {
  std::vector<double> v;
  for (const ProgramRun& r : runs) v.push_back(r.*measure);
  return v;
}

std::string secs(const std::vector<ProgramRun>& runs, double ProgramRun::*time) {
  return format("%.2f s", median(each(runs, time)));
}

int run_benchmark(bool gpx_only) {
  const std::string dir = (fs::current_path() / "rides-import-data").string();
  make_files(dir);
  std::printf(
      "rides import benchmark: an export of %d FIT rides (%.1f MB), GPX tracks of %ld and "
      "%ld points (%.0f MB, %.0f MB)\n",
      kRides, fs::file_size(dir + "/export.zip") / 1e6, kLongTrack, kShortTrack,
      fs::file_size(dir + "/long.gpx") / 1e6, fs::file_size(dir + "/short.gpx") / 1e6);
  std::fflush(stdout);

  FigureLines lines(LineStyle::kTable, "rides import: ", {18, 64});
  if (!gpx_only) {
    const auto rounds = program_rounds(
        kExportRounds,
        {[&] { return import(dir, dir + "/export.zip", kRides); }, [&] { return gpsbabel(dir); }});
    const auto &ours = rounds[0], &theirs = rounds[1];
    lines.figure(
        {"a bulk export", format("%d FIT rides: ", kRides) + secs(ours, &ProgramRun::wall) +
                              ", gpsbabel one by one: " + secs(theirs, &ProgramRun::wall)},
        round_ratios(each(ours, &ProgramRun::wall), each(theirs, &ProgramRun::wall)), 0.5);
  }

  const auto rounds =
      program_rounds(kGpxRounds, {[&] { return import(dir, dir + "/long.gpx", 1); },
                                  [&] { return xmllint(dir + "/long.gpx"); },
                                  [&] { return import(dir, dir + "/short.gpx", 1); }});
  const auto &long_track = rounds[0], &yardstick = rounds[1], &short_track = rounds[2];
  lines.figure(
      {"a long GPX track", format("%ld points: ", kLongTrack) + secs(long_track, &ProgramRun::cpu) +
                               " CPU, xmllint --stream: " + secs(yardstick, &ProgramRun::cpu)},
      round_ratios(each(long_track, &ProgramRun::cpu), each(yardstick, &ProgramRun::cpu)),
      kGpxTime);
  std::vector<double> long_rss, short_rss;
  for (const ProgramRun& r : long_track) long_rss.push_back(double(r.peak_rss));
  for (const ProgramRun& r : short_track) short_rss.push_back(double(r.peak_rss));
  const std::string data = dir + "/data";
  fs::remove_all(data);
  fs::create_directories(data);
  const double ours_ir =
      instructions(dir, g_program, {"--data", data, "import-rides", dir + "/short.gpx"});
  const double xmllint_ir =
      instructions(dir, "xmllint", {"--stream", "--noout", dir + "/short.gpx"});
  if (ours_ir > 0 && xmllint_ir > 0) {
    lines.figure({"its instructions", format("%ld points: %.4g, xmllint --stream: %.4g",
                                             kShortTrack, ours_ir, xmllint_ir)},
                 ours_ir / xmllint_ir, kGpxWork);
  } else {
    std::printf("rides import: its instructions not counted: valgrind cannot be run\n");
  }
  lines.figure(
      {"its memory", format("peak resident set %.1f MiB, of %ld points %.1f MiB",
                            median(long_rss) / 1024, kShortTrack, median(short_rss) / 1024)},
      median(long_rss) / median(short_rss), kMemoryFlat);
  return lines.targets().finish();
}

}  // namespace
}  // namespace cz

int main(int argc, char** argv) {
  bool gpx_only = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--gpx") {
      gpx_only = true;
    } else if (arg == "--program" && i + 1 < argc) {
      cz::g_program = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--program CADENZO] [--gpx]\n", argv[0]);
      return 2;
    }
  }
  return cz::run_benchmark(gpx_only);
}
