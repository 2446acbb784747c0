// cadenzo import-rides on what training sites hand out: a zip of an
// account's activities with its activities.csv, gzipped files, the same
// unpacked into a folder; and the progress line of such a long run.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "companion/rides/import_rides_progress.h"
#include "tests/companion/rides/import_rides_kit.h"
#include "tests/companion/rides/kit/export_kit.h"
#include "tests/companion/rides/kit/fit_kit.h"

namespace cz {
namespace {

using testkit::Outcome;
using testkit::ZipMember;
using ImportExports = testkit::ImportRidesTest;

constexpr std::int64_t kMay3 = 1714694400;  // 2024-05-03 00:00 UTC

std::string gpx_ride(const char* day, const char* type) {
  std::string text = "<gpx xmlns='http://www.topografix.com/GPX/1/1'><trk>";
  if (*type) text += std::string("<type>") + type + "</type>";
  return text + "<trkseg><trkpt lat='52' lon='13'><time>2024-05-" + day +
         "T07:00:00Z</time></trkpt><trkpt lat='52.01' lon='13'><time>2024-05-" + day +
         "T07:05:00Z</time></trkpt></trkseg></trk></gpx>";
}

// Strava's export: activities.csv (its columns in its order, fewer of
// them), the activities gzipped or not, a route planned on the map, a
// photo. The index names the gear of two rides and the sport of a GPX file
// that does not say it.
std::vector<ZipMember> strava_export() {
  const std::string fit = testkit::fit::activity_file(
      {{.start = kMay3 + 7 * 3600, .seconds = 1800, .timer_ms = 1800000, .centimetres = 1500000}});
  const std::string tcx =
      "<TrainingCenterDatabase><Activities><Activity Sport='Biking'>"
      "<Lap StartTime='2024-05-05T17:00:00Z'><TotalTimeSeconds>3600</TotalTimeSeconds>"
      "<DistanceMeters>30000</DistanceMeters></Lap></Activity></Activities>"
      "</TrainingCenterDatabase>";
  const std::string route =
      "<gpx xmlns='http://www.topografix.com/GPX/1/1'><trk><name>Loop</name><trkseg>"
      "<trkpt lat='52' lon='13'/><trkpt lat='52.1' lon='13'/></trkseg></trk></gpx>";
  return {
      {"activities.csv",
       "Activity ID,Activity Date,Activity Name,Activity Type,Activity Gear,Filename\r\n"
       "1,\"May 3, 2024, 7:00:00 AM\",Morning commute,Ride,Canyon Endurace,activities/1.fit.gz\r\n"
       "2,\"May 4, 2024, 7:00:00 AM\",Lunch run,Run,,activities/2.gpx\r\n"
       "3,\"May 5, 2024, 5:00:00 PM\",Evening loop,Ride,Brompton,activities/3.tcx.gz\r\n"
       "4,\"May 3, 2024, 7:00:00 AM\",Morning commute,Ride,Canyon Endurace,activities/4.fit\r\n"},
      {"activities/1.fit.gz", testkit::gzip(fit)},
      {"activities/2.gpx", gpx_ride("04", "")},
      {"activities/3.tcx.gz", testkit::gzip(tcx)},
      {"activities/4.fit", fit},  // uploaded twice
      {"routes/7.gpx", route},
      {"media/1.jpg", "\xFF\xD8\xFF"},
  };
}

TEST_F(ImportExports, AZipOfAnAccountsActivitiesWithTheGearItsIndexNames) {
  const std::string zip = files_.file("export.zip");
  testkit::write_zip(zip, strava_export());
  Outcome r = run({"export.zip"}, files_.path());
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "added: ride of 2024-05-03, 9.32 miles, 0:30:00, 18.6 mph (Morning commute)\n"
            "skipped: export.zip:activities/2.gpx: track 1 (Run) is not a ride; --all-sports "
            "takes it\n"
            "added: ride of 2024-05-05, 18.64 miles, 1:00:00, 18.6 mph (Evening loop)\n"
            "skipped: ride of 2024-05-03, 9.32 miles, 0:30:00 is already in the log\n"
            "skipped: export.zip:routes/7.gpx: a route without timestamps, not a ride\n");
  EXPECT_EQ(r.err,
            "cadenzo import-rides: no bicycle named \"Canyon Endurace\" in BIKE.DAT; the rides "
            "are logged under that name\n"
            "cadenzo import-rides: no bicycle named \"Brompton\" in BIKE.DAT; the rides are "
            "logged under that name\n");
  std::vector<LogRecord> rides = log();
  ASSERT_EQ(rides.size(), 2u);
  EXPECT_EQ(rides[0].BIKE, "Canyon Endurace");
  EXPECT_EQ(rides[1].BIKE, "Brompton");

  // --bike over the index; the same export unpacked into a folder is the
  // same rides, already in the log.
  new_data();
  r = run({"export.zip", "--bike", "Tandem", "--all-sports"}, files_.path());
  EXPECT_EQ(r.code, 0) << r.err;
  rides = log();
  ASSERT_EQ(rides.size(), 3u);
  for (const LogRecord& ride : rides) EXPECT_EQ(ride.BIKE, "Tandem");
  for (const ZipMember& m : strava_export()) {
    const std::filesystem::path file = files_.file("export/" + m.name);
    std::filesystem::create_directories(file.parent_path());
    testkit::write_file(file, m.bytes);
  }
  r = run({"export/"}, files_.path());
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "skipped: ride of 2024-05-03, 9.32 miles, 0:30:00 is already in the log\n"
            "skipped: export/activities/2.gpx: track 1 (Run) is not a ride; --all-sports "
            "takes it\n"
            "skipped: ride of 2024-05-05, 18.64 miles, 1:00:00 is already in the log\n"
            "skipped: ride of 2024-05-03, 9.32 miles, 0:30:00 is already in the log\n"
            "skipped: export/routes/7.gpx: a route without timestamps, not a ride\n");
  EXPECT_EQ(log().size(), 3u);
}

// Garmin's export: the activities as uploaded, in zips inside the zip.
TEST_F(ImportExports, TheZipsInsideAGarminExport) {
  const auto hour = [](int day) {
    return testkit::fit::activity_file({{.start = kMay3 + 86400 * day + 7 * 3600,
                                         .seconds = 3600,
                                         .timer_ms = 3600000,
                                         .centimetres = 2500000}});
  };
  testkit::write_zip(files_.file("part.zip"),
                     {{"rider_101.fit", hour(0)}, {"rider_102.fit", hour(1)}});
  testkit::write_zip(files_.file("garmin.zip"),
                     {{"DI_CONNECT/DI-Connect-Fitness/rider_0_summarizedActivities.json", "[]"},
                      {"DI_CONNECT/DI-Connect-Uploaded-Files/UploadedFiles_0-_Part1.zip",
                       testkit::file_bytes(files_.file("part.zip"))}});
  const Outcome r = run({"garmin.zip"}, files_.path());
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "added: ride of 2024-05-03, 15.53 miles, 1:00:00, 15.5 mph (rider_101.fit)\n"
            "added: ride of 2024-05-04, 15.53 miles, 1:00:00, 15.5 mph (rider_102.fit)\n");
}

TEST_F(ImportExports, ADamagedFileOfAnExportIsSaidAndTheOthersGoIn) {
  std::vector<ZipMember> members = strava_export();
  members[1].bytes = members[1].bytes.substr(0, members[1].bytes.size() / 2);  // 1.fit.gz cut
  members.push_back({"activities/9.gpx", "<gpx><trk>"});
  testkit::write_zip(files_.file("export.zip"), members);
  const Outcome r = run({"export.zip"}, files_.path());
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("cadenzo import-rides: export.zip:activities/1.fit.gz: truncated: its gzip "
                       "data ends before its stream does\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("cadenzo import-rides: export.zip:activities/9.gpx: not well-formed XML: "
                       "the file ends before the document does (line 1)\n"),
            std::string::npos)
      << r.err;
  // 4.fit, the same ride as the damaged 1.fit.gz, and 3.tcx.gz.
  EXPECT_EQ(log().size(), 2u);
}

TEST_F(ImportExports, WhatHoldsNoRideIsSaid) {
  testkit::fit::Writer course;
  course.define(0, testkit::fit::kFileId, {{0, 1, testkit::fit::kEnum}});
  course.data(0, {6});
  std::filesystem::create_directory(files_.file("empty"));
  testkit::write_zip(files_.file("photos.zip"), {{"media/1.jpg", "\xFF\xD8\xFF"}});
  testkit::write_zip(files_.file("device.zip"), {{"Courses/loop.fit", course.file()}});
  write("loop.fit", course.file());
  const struct {
    const char* path;
    int code;
    std::string out, err;
  } kCases[] = {
      {"empty", 1, "", "cadenzo import-rides: empty: holds no activity file\n"},
      {"photos.zip", 1, "", "cadenzo import-rides: photos.zip: holds no activity file\n"},
      // In an export, what is plainly no activity is passed over; named
      // alone, it was meant to be one.
      {"device.zip", 0,
       "skipped: device.zip:Courses/loop.fit: not an activity: a course (FIT file type 6)\n", ""},
      {"loop.fit", 1, "",
       "cadenzo import-rides: loop.fit: not an activity: a course (FIT file type 6)\n"},
  };
  for (const auto& c : kCases) {
    const Outcome r = run({c.path}, files_.path());
    EXPECT_EQ(r.code, c.code) << c.path;
    EXPECT_EQ(r.out, c.out) << c.path;
    EXPECT_EQ(r.err, c.err) << c.path;
  }
  EXPECT_FALSE(log_exists());
}

// What an export names (its members, the sports of its index) reaches the
// terminal with every control character shown by its number.
TEST_F(ImportExports, ControlCharactersOfAnExportAreShownByNumber) {
  testkit::write_zip(
      files_.file("export.zip"),
      {{"activities.csv",
        "Activity ID,Activity Type,Filename\r\n1,\"Run\x1b]0;pwned\x07\",activities/1.gpx\r\n"},
       {"activities/1.gpx", gpx_ride("04", "")},
       {"activities/\x1b[2J.gpx", "<gpx"}});
  const Outcome r = run({"export.zip"}, files_.path());
  EXPECT_EQ(r.out,
            "skipped: export.zip:activities/1.gpx: track 1 (RunU+001B]0;pwnedU+0007) is not a "
            "ride; --all-sports takes it\n");
  EXPECT_EQ(r.err,
            "cadenzo import-rides: export.zip:activities/U+001B[2J.gpx: not a GPX, TCX or FIT "
            "file: unclosed token (line 1)\n");
}

TEST(ImportProgress, DrawnOnceTheRunIsLongAndLeftAsItsSummary) {
  std::FILE* terminal = std::tmpfile();
  ASSERT_NE(terminal, nullptr);
  const companion::ProgressClock::time_point start{};
  const auto at = [&](int ms) { return start + std::chrono::milliseconds(ms); };
  companion::ProgressLine line(terminal, start);
  line.update({1, 3, 1, 0}, at(100));  // too soon
  line.update({2, 3, 1, 1}, at(600));
  line.update({2, 3, 2, 1}, at(650));  // too soon after the last
  line.clear();                        // a line of the run's own follows
  line.update({3, 3, 2, 1}, at(660));
  line.finish({3, 3, 2, 1});
  std::rewind(terminal);
  std::string drawn(4096, '\0');
  drawn.resize(std::fread(drawn.data(), 1, drawn.size(), terminal));
  std::fclose(terminal);
  EXPECT_EQ(testkit::escaped(drawn),
            testkit::escaped("\rimport-rides: 2 of 3 files, 1 ride added, 1 skipped\x1b[K"
                             "\r\x1b[K"
                             "\rimport-rides: 3 of 3 files, 2 rides added, 1 skipped\x1b[K"
                             "\rimport-rides: 3 of 3 files, 2 rides added, 1 skipped\x1b[K\n"));

  // No terminal, nothing drawn; a run too short for the line ends without it.
  companion::ProgressLine none(nullptr, start);
  none.update({1, 1, 1, 0}, at(5000));
  none.finish({1, 1, 1, 0});
  EXPECT_EQ(companion::progress_text({1, 1, 0, 0}),
            "import-rides: 1 of 1 file, 0 rides added, 0 skipped");
}

}  // namespace
}  // namespace cz
