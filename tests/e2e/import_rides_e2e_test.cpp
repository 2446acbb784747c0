// cadenzo import-rides as a user runs it: the real binary on files written
// here, started from the directory the files are in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/testkit/e2e/tmux.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {
namespace {

const char kRide[] =
    "<?xml version='1.0' encoding='UTF-8'?>\n"
    "<gpx version='1.1' creator='e2e' xmlns='http://www.topografix.com/GPX/1/1'>\n"
    "<trk><name>Feierabendrunde</name><trkseg>\n"
    "<trkpt lat='52.00' lon='13.0'><time>2024-05-03T22:30:00Z</time></trkpt>\n"
    "<trkpt lat='52.01' lon='13.0'><time>2024-05-03T22:35:00Z</time></trkpt>\n"
    "</trkseg></trk></gpx>\n";

// `env NAME=VALUE cadenzo --data DATA import-rides ARGS...` from `dir`.
ProcessResult import_rides(const std::string& dir, const std::string& env,
                           const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"sh",     "-c",          "cd \"$0\" && exec env \"$@\"",
                                   dir,      env,           cadenzo_binary(),
                                   "--data", dir + "/data", "import-rides"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv);
}

TEST(E2eImportRides, ARideGoesInOnceOnItsLocalDate) {
  testkit::TempDir dir;
  std::filesystem::create_directory(dir.file("data"));
  std::ofstream(dir.file("evening.gpx")) << kRide;

  // 22:30 UTC is the next day in Berlin in summer.
  ProcessResult r = import_rides(dir.path(), "TZ=CET-1CEST,M3.5.0,M10.5.0/3",
                                 {"evening.gpx", "--bike", "Brompton"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "added: ride of 2024-05-04, 0.69 miles, 0:05:00, 8.3 mph (Feierabendrunde)\n");
  EXPECT_EQ(r.err, "");

  r = import_rides(dir.path(), "TZ=CET-1CEST,M3.5.0,M10.5.0/3", {"evening.gpx"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "skipped: ride of 2024-05-04, 0.69 miles, 0:05:00 is already in the log\n");
}

TEST(E2eImportRides, AFitFileWithoutGpsbabelAndADamagedFileEndWithOne) {
  testkit::TempDir dir;
  std::filesystem::create_directory(dir.file("data"));
  std::filesystem::create_directory(dir.file("no-gpsbabel"));
  std::ofstream(dir.file("ride.fit"), std::ios::binary)
      << std::string("\x0E\x10\x08\x45\0\0\0\0.FIT\0\0", 14);
  std::ofstream(dir.file("cut.gpx")) << std::string(kRide).substr(0, 200);
  std::ofstream(dir.file("evening.gpx")) << kRide;

  const ProcessResult r = import_rides(dir.path(), "PATH=" + dir.file("no-gpsbabel"),
                                       {"ride.fit", "cut.gpx", "evening.gpx"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "cadenzo import-rides: ride.fit: reading FIT files needs gpsbabel (Debian package "
            "gpsbabel)\n"
            "cadenzo import-rides: cut.gpx: not well-formed XML: the file ends before the "
            "document does (line 4)\n");
  EXPECT_EQ(r.out, "added: ride of 2024-05-03, 0.69 miles, 0:05:00, 8.3 mph (Feierabendrunde)\n");
}

}  // namespace
}  // namespace cz::testkit
