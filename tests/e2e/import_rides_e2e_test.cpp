// cadenzo import-rides as a user runs it: the real binary on files written
// here, started from the directory the files are in, with nothing but
// itself to read them; and on a terminal, its progress line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "companion/rides/import_rides_progress.h"
#include "tests/companion/rides/kit/export_kit.h"
#include "tests/companion/rides/kit/fit_kit.h"
#include "tests/testkit/e2e/tmux.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {
namespace {

using companion::kProgressAfter;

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
  EXPECT_EQ(r.err,
            "cadenzo import-rides: no bicycle named \"Brompton\" in BIKE.DAT; the rides are "
            "logged under that name\n");

  r = import_rides(dir.path(), "TZ=CET-1CEST,M3.5.0,M10.5.0/3", {"evening.gpx"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "skipped: ride of 2024-05-04, 0.69 miles, 0:05:00 is already in the log\n");
}

TEST(E2eImportRides, FitAndGzippedFilesWithNothingElseOnPath) {
  testkit::TempDir dir;
  std::filesystem::create_directory(dir.file("data"));
  std::filesystem::create_directory(dir.file("empty"));
  write_file(
      dir.file("ride.fit"),
      fit::activity_file(
          {{.start = 1714719600, .seconds = 1800, .timer_ms = 1790000, .centimetres = 1500000}}));
  write_file(dir.file("evening.gpx.gz"), gzip(kRide));
  write_file(dir.file("cut.gpx"), std::string(kRide).substr(0, 200));

  const ProcessResult r = import_rides(dir.path(), "PATH=" + dir.file("empty"),
                                       {"ride.fit", "cut.gpx", "evening.gpx.gz"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "cadenzo import-rides: cut.gpx: not well-formed XML: the file ends before the "
            "document does (line 4)\n");
  EXPECT_EQ(r.out,
            "added: ride of 2024-05-03, 9.32 miles, 0:29:50, 18.7 mph (ride.fit)\n"
            "added: ride of 2024-05-03, 0.69 miles, 0:05:00, 8.3 mph (Feierabendrunde)\n");
}

// A folder whose second file is a pipe the test keeps empty for a while:
// the run is long enough for its progress line, which stays as its summary.
TEST(E2eImportRides, ALongRunShowsItsProgressOnTheTerminal) {
  CZ_REQUIRE_TMUX();
  testkit::TempDir dir;
  std::filesystem::create_directories(dir.file("data"));
  std::filesystem::create_directories(dir.file("export"));
  const auto ride_of = [](char day) {
    std::string text = kRide;
    for (std::size_t at = 0; (at = text.find("2024-05-0", at)) != std::string::npos; ++at) {
      text[at + 9] = day;
    }
    return text;
  };
  write_file(dir.file("export/a.gpx"), ride_of('1'));
  ASSERT_EQ(mkfifo(dir.file("export/b.gpx").c_str(), 0600), 0);
  write_file(dir.file("export/c.gpx"), ride_of('3'));

  TmuxPane pane({"env", "TZ=UTC0", cadenzo_binary(), "--data", "data", "import-rides", "export"},
                PaneOptions().in_dir(dir.path()));
  pane.record_output();
  // Open for writing once the program has it open for reading, and written
  // to once the run is older than the line's delay.
  int fifo = -1;
  ASSERT_TRUE(pane.wait_until([&] {
    fifo = ::open(dir.file("export/b.gpx").c_str(), O_WRONLY | O_NONBLOCK);
    return fifo >= 0;
  })) << pane.dump();
  std::this_thread::sleep_for(kProgressAfter + std::chrono::milliseconds(200));
  const std::string b = ride_of('2');
  ASSERT_EQ(::write(fifo, b.data(), b.size()), static_cast<ssize_t>(b.size()));
  ::close(fifo);

  ASSERT_TRUE(pane.wait_for("import-rides: 3 of 3 files, 3 rides added, 0 skipped")) << pane.dump();
  const auto end = pane.wait_for_exit();
  ASSERT_TRUE(end) << pane.dump();
  EXPECT_EQ(end->code, 0);
  const std::vector<std::string> rows = pane.rows();
  const std::vector<std::string> want = {
      "added: ride of 2024-05-01, 0.69 miles, 0:05:00, 8.3 mph (Feierabendrunde)",
      "added: ride of 2024-05-02, 0.69 miles, 0:05:00, 8.3 mph (Feierabendrunde)",
      "added: ride of 2024-05-03, 0.69 miles, 0:05:00, 8.3 mph (Feierabendrunde)",
      "import-rides: 3 of 3 files, 3 rides added, 0 skipped"};
  ASSERT_GE(rows.size(), want.size()) << pane.dump();
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 4), want) << pane.dump();
  // Drawn while the run went on, before the last file was read.
  EXPECT_NE(pane.output().find("import-rides: 2 of 3 files, 2 rides added, 0 skipped"),
            std::string::npos)
      << escaped(pane.output());
}

}  // namespace
}  // namespace cz::testkit
