// Reading rides from FIT files and from a bulk export, in one run:
//
//   figure               measured as                                          target
//   decoding a FIT ride  FitReader over a ride of 3,600 points (an hour at     <= 1
//                        1 Hz), fed in pieces of 64 KiB as a file is read /
//                        1 ms
//   reading an export    ActivityFiles over a zip of 1,000 such rides as      <= 2
//                        activities/N.fit.gz with their activities.csv, each
//                        ride unpacked and decoded / `unzip -p` of the same
//                        zip piped into `gzip -dc`, which only unpacks
//   its memory           the peak resident set of that reading, in a child    <= 1
//                        process / 64 MiB
//
// For comparison: zlib's crc32() over the ride's bytes (a byte loop that
// does nothing else), gpsbabel turning the ride into GPX, as import-rides
// read FIT files before it decoded them itself, and the count of the
// export's rides that a progress line starts from. Each figure is the best of its rounds, the two
// sides alternating. The export is made anew in ./rides-files-data on every
// run. Exit status 1 when a target is missed, 2 when something else failed.
#include <zlib.h>  // crc32(), the yardstick

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/kit/figures.h"
#include "bench/kit/measure.h"
#include "bench/kit/shell.h"
#include "companion/rides/fit.h"
#include "companion/rides/sources.h"
#include "tests/companion/rides/kit/export_kit.h"
#include "tests/companion/rides/kit/fit_kit.h"

namespace cz {
namespace {

namespace fs = std::filesystem;
namespace fit = testkit::fit;
using namespace bench;
using companion::ActivityFiles;
using companion::FitReader;

constexpr int kPoints = 3600;
constexpr int kActivities = 1000;
constexpr int kDecodeRounds = 9;
constexpr int kDecodesPerRound = 200;
constexpr int kExportRounds = 3;
constexpr std::size_t kPiece = 64 * 1024;
constexpr long kMemoryBudgetKib = 64 * 1024;
constexpr std::int64_t kStart = 1714719600;  // 2024-05-03 07:00 UTC

// ---- the ride and the export ----------------------------------------------------------

// An hour's ride as a bike computer writes it: a record a second (time,
// position, distance, speed, altitude, heart rate, cadence, power), a lap
// every ten minutes, the session and the activity.
std::string ride(int n) {
  fit::Writer w;
  w.define(0, fit::kFileId, {{0, 1, fit::kEnum}, {1, 2, fit::kUint16}, {4, 4, fit::kUint32}});
  w.data(0, {4, 1, fit::fit_time(kStart)});
  w.define(1, fit::kRecord,
           {{253, 4, fit::kUint32},
            {0, 4, fit::kSint32},
            {1, 4, fit::kSint32},
            {5, 4, fit::kUint32},
            {6, 2, fit::kUint16},
            {2, 2, fit::kUint16},
            {3, 1, fit::kUint8},
            {4, 1, fit::kUint8},
            {7, 2, fit::kUint16}});
  w.define(
      2, fit::kLap,
      {{253, 4, fit::kUint32}, {2, 4, fit::kUint32}, {8, 4, fit::kUint32}, {9, 4, fit::kUint32}});
  const std::int64_t start = kStart + 86400LL * n;
  for (int i = 0; i < kPoints; ++i) {
    const double lat = 48.1 + i * 8e-5, lon = 11.5 + (i % 600) * 1e-5;
    w.data(1,
           {fit::fit_time(start + i), static_cast<std::uint32_t>(fit::semicircles(lat)),
            static_cast<std::uint32_t>(fit::semicircles(lon)), static_cast<std::uint64_t>(i * 900),
            9000, static_cast<std::uint64_t>(2500 + i % 400),
            static_cast<std::uint64_t>(120 + i % 50), 85, 180});
    if ((i + 1) % 600 == 0) {
      w.data(2, {fit::fit_time(start + i), fit::fit_time(start + i - 599), 599000, 539100});
    }
  }
  w.define(3, fit::kSession,
           {{253, 4, fit::kUint32},
            {2, 4, fit::kUint32},
            {5, 1, fit::kEnum},
            {7, 4, fit::kUint32},
            {8, 4, fit::kUint32},
            {9, 4, fit::kUint32}});
  w.data(3,
         {fit::fit_time(start + kPoints - 1), fit::fit_time(start), 2, 3599000, 3599000, 3239100});
  return w.file();
}

// The export: activities.csv and activities/N.fit.gz, stored (a .gz gains
// nothing from deflating again), as Strava's zip holds them.
std::string make_export(const std::string& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string index =
      "Activity ID,Activity Date,Activity Name,Activity Type,Activity Gear,Filename\n";
  for (int n = 1; n <= kActivities; ++n) {
    index +=
        format("%d,\"May 3, 2024\",Ride %d,Ride,Bike %d,activities/%d.fit.gz\n", n, n, n % 3, n);
  }
  std::vector<testkit::ZipMember> members = {{"activities.csv", index}};
  for (int n = 1; n <= kActivities; ++n) {
    members.push_back({format("activities/%d.fit.gz", n), testkit::gzip(ride(n))});
  }
  const std::string path = dir + "/export.zip";
  testkit::write_zip(path, members, true);
  return path;
}

// ---- our side -------------------------------------------------------------------------

// Decodes `bytes` in pieces as a file is read; the points it found.
std::size_t decode(std::string_view bytes) {
  FitReader reader;
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) reader.feed(bytes.substr(at, kPiece));
  const companion::FitReading r = reader.finish();
  std::size_t points = 0;
  for (const companion::FitSession& s : r.sessions) points += s.points.size();
  return r.status.ok() ? points : 0;
}

// Reads every ride of the export and decodes it; the points of all.
std::size_t read_export(const std::string& path) {
  ActivityFiles files(path);
  std::size_t points = 0, gear = 0;
  while (files.next()) {
    FitReader reader;
    for (std::string_view piece; !(piece = files.read()).empty();) reader.feed(piece);
    if (!files.file_status().ok()) die(files.name() + ": " + files.file_status().reason());
    const companion::FitReading r = reader.finish();
    if (!r.status.ok()) die(files.name() + ": " + r.status.reason());
    for (const companion::FitSession& s : r.sessions) points += s.points.size();
    if (files.entry() && !files.entry()->gear.empty()) ++gear;
  }
  if (!files.status().ok() || gear != kActivities) die(path + ": " + files.status().reason());
  return points;
}

// ---- the yardsticks -------------------------------------------------------------------

// Runs `argv` (found on PATH) to its end, its output into /dev/null; its wall
// time, or -1 when it cannot be run or fails.
double run(std::vector<std::string> argv) {
  const std::string program = argv.front();
  argv.erase(argv.begin());
  const ProgramRun r = run_measured(program, argv, "/dev/null", "/dev/null");
  return r.ok ? r.wall : -1;
}

std::string us(double s) {
  return format("%.0f us", s * 1e6);
}
std::string ms(double s) {
  return format("%.1f ms", s * 1e3);
}

int run_benchmark() {
  const std::string bytes = ride(0);
  if (decode(bytes) != kPoints) die("the ride does not decode to its points");
  double best = 1e9, best_crc = 1e9;
  volatile unsigned long crc = 0;  // kept, so that the loop is not left out
  for (int round = 0; round < kDecodeRounds; ++round) {
    auto t0 = Clock::now();
    std::size_t points = 0;
    for (int i = 0; i < kDecodesPerRound; ++i) points += decode(bytes);
    best = std::min(best, seconds_since(t0) / kDecodesPerRound);
    if (points != std::size_t{kPoints} * kDecodesPerRound) die("decoding");
    t0 = Clock::now();
    for (int i = 0; i < kDecodesPerRound; ++i) {
      crc = crc + crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
    }
    best_crc = std::min(best_crc, seconds_since(t0) / kDecodesPerRound);
  }
  const std::string dir = (fs::current_path() / "rides-files-data").string();
  const std::string zip = make_export(dir);
  const std::string one = dir + "/ride.fit";
  std::ofstream(one, std::ios::binary) << bytes;
  std::printf(
      "rides files benchmark: a FIT ride of %d points (%zu bytes), an export of %d (%.1f MB)\n",
      kPoints, bytes.size(), kActivities, fs::file_size(zip) / 1e6);

  FigureLines lines(LineStyle::kSentence, "rides files: ", {20, 62});
  lines.figure(
      {"decoding a FIT ride", format("%d points: ", kPoints) + us(best) + " (budget 1 ms)"},
      best / 1e-3, 1);
  lines.aside({"", "zlib's crc32() over its bytes: " + us(best_crc)}, best / best_crc,
              "of a bare byte loop");
  double gpsbabel = 1e9;
  for (int round = 0; round < 3; ++round) {
    const double t =
        run({"gpsbabel", "-i", "garmin_fit", "-f", one, "-o", "gpx", "-F", "/dev/null"});
    if (t > 0) gpsbabel = std::min(gpsbabel, t);
  }
  if (gpsbabel < 1e9) {
    lines.aside({"", "gpsbabel to GPX: " + ms(gpsbabel)}, best / gpsbabel, "of gpsbabel's");
  }

  double ours = 1e9, yardstick = 1e9;
  const std::string pipeline = "unzip -p '" + zip + "' 'activities/*' | gzip -dc";
  for (int round = 0; round < kExportRounds; ++round) {
    const auto t0 = Clock::now();
    if (read_export(zip) != std::size_t{kPoints} * kActivities) die("the export's points");
    ours = std::min(ours, seconds_since(t0));
    const double t = run({"sh", "-c", pipeline});
    if (t < 0) die("the yardstick: " + pipeline);
    yardstick = std::min(yardstick, t);
  }
  lines.figure({"reading an export", format("%d rides: ", kActivities) + ms(ours) +
                                         ", unzip -p | gzip -dc: " + ms(yardstick)},
               ours / yardstick, 2);
  double counting = 1e9;
  for (int round = 0; round < kExportRounds; ++round) {
    const auto t0 = Clock::now();
    const ActivityFiles files(zip);
    if (files.total() != kActivities || files.index().size() != kActivities) die("the count");
    counting = std::min(counting, seconds_since(t0));
  }
  lines.aside({"", "counting them, the index read: " + ms(counting)}, counting / ours,
              "of the reading");
  const long kib = child_peak_rss("--export", zip);
  lines.figure({"its memory", format("peak resident set %.1f MiB (budget 64 MiB)", kib / 1024.0)},
               double(kib) / kMemoryBudgetKib, 1);
  lines.targets().print_summary();
  return lines.targets().exit_status();
}

}  // namespace
}  // namespace cz

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--export") {
    cz::read_export(argv[2]);
    return cz::bench::child_result(cz::bench::PeakRss::kHighWaterMark);
  }
  return cz::run_benchmark();
}
