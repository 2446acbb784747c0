// cadenzo import-rides on the fixture files and on files written here: what
// goes into the log, what it says, and how it ends; what becomes of each
// track or activity of a file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/dates.h"
#include "tests/companion/rides/import_rides_kit.h"
#include "tests/companion/rides/kit/export_kit.h"
#include "tests/companion/rides/kit/fit_kit.h"
#include "tests/testkit/data/data_files.h"

namespace cz {
namespace {

using testkit::Outcome;
using testkit::ScopedEnv;
const std::string& kFixtures = testkit::kRideFixtures;

using ImportRides = testkit::ImportRidesTest;

// Each case runs against an empty log and must exit with 0 and leave stderr empty. The two tracks
// of two_tracks.gpx share a date and 1.95 miles, so it is their riding times, 12 and 15 minutes,
// that keep the second from being taken for a duplicate. The title in brackets is printed in
// UTF-8, though the log keeps it in code page 437.
TEST_F(ImportRides, OneRidePerTrackOrActivity) {
  const struct {
    const char* file;
    const char* out;
  } kCases[] = {
      // 3 x 1111.95 m; 15 minutes: the stop and the gap between the segments left out.
      {"two_segments.gpx",
       "added: ride of 2024-05-03, 2.07 miles, 0:15:00, 8.3 mph (Morning Ride)\n"},
      {"two_laps.tcx", "added: ride of 2024-05-04, 12.34 miles, 0:55:00, 13.5 mph (Sunday loop)\n"},
      {"two_tracks.gpx",
       "added: ride of 2024-05-10, 1.95 miles, 0:12:00, 9.8 mph (Out)\n"
       "added: ride of 2024-05-10, 1.95 miles, 0:15:00, 7.8 mph (two_tracks.gpx)\n"},
      {"name_cp437.gpx",
       "added: ride of 2024-07-01, 0.69 miles, 0:05:00, 8.3 mph (Köln ? Bonn ? über den Rh)\n"},
  };
  for (const auto& c : kCases) {
    // A fresh data directory per case makes the expected lines independent of the order of the
    // table, because a ride left by an earlier case could turn "added" into "skipped".
    new_data();
    const Outcome r = run({c.file});
    EXPECT_EQ(r.code, 0) << c.file;
    EXPECT_EQ(r.out, c.out) << c.file;
    EXPECT_EQ(r.err, "") << c.file;
  }
}

// Checks the stored fields rather than the printed line. The second title ends at "Rh" because it
// is cut at 25 characters. Its expected literal is split after \x81 because the b and e of "ber"
// are hex digits and would otherwise be read as part of the escape.
TEST_F(ImportRides, TheRecordOfARide) {
  ASSERT_EQ(run({"two_laps.tcx", "name_cp437.gpx"}).code, 0);
  // log() returns the rides by date, not in the order they were imported, so rides[0] is the one
  // of 4 May and rides[1] the one of 1 July. The size is asserted before either is indexed.
  const std::vector<LogRecord> rides = log();
  ASSERT_EQ(rides.size(), 2u);
  const LogRecord& r = rides[0];
  EXPECT_EQ(r.DATE, day_number(2024, 5, 4));
  // scaled() gives the decimal as a whole number of its smallest unit, here hundredths: 12.34
  // miles are 1234.
  EXPECT_EQ(r.MILE.scaled(), 1234);
  EXPECT_EQ(r.HOUR.scaled(), 0);
  EXPECT_EQ(r.MIN.scaled(), 55);
  EXPECT_EQ(r.SEC.scaled(), 0);
  // 12.34 miles in 55 minutes are 12.34 / 55 * 60 = 13.4618 mph. This is rounded to one decimal,
  // 13.5, before it is stored in hundredths as 1350.
  EXPECT_EQ(r.TTEMP.scaled(), 1350);  // 13.4618 as the form shows it
  EXPECT_TRUE(r.BIKE.blank());
  EXPECT_EQ(r.C1, "Sunday loop");
  EXPECT_TRUE(r.C2.blank() && r.C3.blank() && r.C4.blank());
  EXPECT_EQ(r.PREVMILE.scaled(), 0);
  // Code page 437 has ö and ü, not the dash or the bicycle.
  EXPECT_EQ(rides[1].C1,
            "K\x94ln ? Bonn ? \x81"
            "ber den Rh");
}

// In a POSIX TZ string the offset is what must be added to local time to reach UTC, so EST5EDT is
// behind UTC and JST-9 ahead of it. In May the first is on daylight time, UTC-4, and 02:30 UTC on
// the 3rd is 22:30 on the 2nd; in JST it is 11:30 on the 3rd.
TEST_F(ImportRides, TheDateIsTheLocalDateOfTheFirstTimestamp) {
  // The ride began at 02:30 UTC on the 3rd of May.
  const struct {
    const char* tz;
    const char* out;
  } kCases[] = {
      {"UTC0", "added: ride of 2024-05-03, 1.38 miles, 0:08:00, 10.4 mph (Night ride)\n"},
      {"EST5EDT,M3.2.0,M11.1.0",
       "added: ride of 2024-05-02, 1.38 miles, 0:08:00, 10.4 mph (Night ride)\n"},
      {"JST-9", "added: ride of 2024-05-03, 1.38 miles, 0:08:00, 10.4 mph (Night ride)\n"},
  };
  for (const auto& c : kCases) {
    // The first and last cases expect the same date, miles and time, so without a new log the last
    // would be reported as already there.
    new_data();
    // run() sets UTC only when TZ is unset, so this value holds during the command. It has to
    // outlive the call; its destructor then restores the earlier setting before the next case.
    ScopedEnv tz("TZ", c.tz);
    const Outcome r = run({"late_night.gpx"});
    EXPECT_EQ(r.code, 0) << c.tz;
    EXPECT_EQ(r.out, c.out) << c.tz;
  }
}

TEST_F(ImportRides, ARideAlreadyInTheLogIsSkipped) {
  ASSERT_EQ(run({"two_segments.gpx"}).code, 0);
  // The file is named twice in one command, and both mentions are measured against the ride of the
  // first run. A skipped duplicate is no failure, so the exit code stays 0.
  Outcome again = run({"two_segments.gpx", "two_segments.gpx"});
  EXPECT_EQ(again.code, 0);
  EXPECT_EQ(again.out,
            "skipped: ride of 2024-05-03, 2.07 miles, 0:15:00 is already in the log\n"
            "skipped: ride of 2024-05-03, 2.07 miles, 0:15:00 is already in the log\n");
  EXPECT_EQ(again.err, "");
  EXPECT_EQ(log().size(), 1u);

  // The same ride twice in one file, and a ride of the same day and miles
  // but another time, which is another ride.
  const std::string track =
      "<trk><trkseg><trkpt lat='52' lon='13'><time>2024-05-03T07:00:00Z</time></trkpt>"
      "<trkpt lat='52.01' lon='13'><time>2024-05-03T07:05:00Z</time></trkpt></trkseg></trk>";
  // Same 0.01 degree of latitude as the track above, so again 0.69 miles, but ridden in 6 minutes
  // instead of 5. The riding time alone makes it a different ride.
  const std::string slower =
      "<trk><trkseg><trkpt lat='52' lon='13'><time>2024-05-03T09:00:00Z</time></trkpt>"
      "<trkpt lat='52.01' lon='13'><time>2024-05-03T09:06:00Z</time></trkpt></trkseg></trk>";
  const std::string file = write("twice.gpx", "<gpx xmlns='http://www.topografix.com/GPX/1/1'>" +
                                                  track + track + slower + "</gpx>");
  // The log still holds the 2.07 mile ride of the same day from the first run. It does not stand
  // in the way of these, since the miles differ. The second track is a duplicate of a ride added
  // moments earlier by the same command, so the search must see rides that this run has just
  // written.
  again = run({file});
  EXPECT_EQ(again.code, 0);
  EXPECT_EQ(again.out,
            "added: ride of 2024-05-03, 0.69 miles, 0:05:00, 8.3 mph (twice.gpx)\n"
            "skipped: ride of 2024-05-03, 0.69 miles, 0:05:00 is already in the log\n"
            "added: ride of 2024-05-03, 0.69 miles, 0:06:00, 6.9 mph (twice.gpx)\n");
  // One ride from two_segments.gpx and two of the three tracks in twice.gpx.
  EXPECT_EQ(log().size(), 3u);
}

TEST_F(ImportRides, TheBikeGoesWithEveryRide) {
  const Outcome r = run({"two_tracks.gpx", "--bike", "Trek 520 ä"});
  EXPECT_EQ(r.code, 0) << r.err;
  const std::vector<LogRecord> rides = log();
  ASSERT_EQ(rides.size(), 2u);
  // The name arrives as UTF-8 and is stored in code page 437, where ä is the single byte 0x84.
  for (const LogRecord& ride : rides) EXPECT_EQ(ride.BIKE, "Trek 520 \x84");
}

TEST_F(ImportRides, ABikeTheLogCannotHoldIsABadCommandLine) {
  // The first name has a character, №, that code page 437 lacks; the second is 26 characters long,
  // more than the field takes. Both are refused rather than altered, unlike a ride's title, which
  // gets a question mark or is cut.
  for (const char* bike : {"Fahrrad №1", "A name of twenty-six chars"}) {
    const Outcome r = run({"two_tracks.gpx", "--bike", bike});
    EXPECT_EQ(r.code, 2) << bike;
    EXPECT_NE(r.err.find(std::string("--bike: \"") + bike + "\""), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << bike;
  }
  // Exit code 2 comes before any file is imported, so not even an empty LOG.DAT is left behind.
  EXPECT_FALSE(log_exists());
}

TEST_F(ImportRides, ADamagedFileAddsNothingAndTheOthersGoIn) {
  // Three ways to fail surround one good file: malformed XML, no usable track, and a file that is
  // not there. Messages come in the order of the arguments, and one failed file is enough for exit
  // code 1 even though a ride went in.
  const Outcome r = run({"cut.gpx", "two_laps.tcx", "no_time.gpx", "missing.gpx"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "cadenzo import-rides: cut.gpx: not well-formed XML: the file ends before the "
            "document does (line 15)\n"
            "cadenzo import-rides: no_time.gpx: track 1 \"Planned\": skipped: a track without "
            "timestamps (line 4)\n"
            "cadenzo import-rides: no_time.gpx: holds no track that can be a ride\n"
            "cadenzo import-rides: missing.gpx: cannot be opened: No such file or directory\n");
  EXPECT_EQ(r.out, "added: ride of 2024-05-04, 12.34 miles, 0:55:00, 13.5 mph (Sunday loop)\n");
  EXPECT_EQ(log().size(), 1u);
}

TEST_F(ImportRides, NothingReadableMakesNoLog) {
  // Just the ten bytes of a gzip header, with no compressed data after it. The length is passed
  // explicitly because the header contains zero bytes, at which a plain C string would end.
  const std::string gz = write("ride.gpx.gz", std::string("\x1F\x8B\x08\0\0\0\0\0\0\x03", 10));
  const Outcome r = run({gz, "cut.gpx", "no_time.gpx"});
  EXPECT_EQ(r.code, 1);
  // rfind with position 0 can match only at the very start, so this checks that the output begins
  // with the gzip message. The messages for the other two files follow it and are not compared
  // here.
  EXPECT_EQ(r.err.rfind("cadenzo import-rides: " + gz +
                            ": truncated: its gzip data ends before its stream does\n",
                        0),
            0u)
      << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(log_exists());
}

TEST_F(ImportRides, ARideTheLogCannotHoldIsRefused) {
  // Each activity ends in a newline and the root element takes the first line, so activity n
  // stands on line n + 1, as the expected messages say. No Sport attribute is written, and such an
  // activity still counts as a ride.
  auto activity = [](const char* start, const char* seconds, const char* meters) {
    return std::string("<Activity><Lap StartTime='") + start + "'><TotalTimeSeconds>" + seconds +
           "</TotalTimeSeconds><DistanceMeters>" + meters + "</DistanceMeters></Lap></Activity>\n";
  };
  // The values sit on either side of the limits: 3600000 s are 1000:00:00, one second too many,
  // while 3599999 s are 999:59:59 and fit. 16093440000 m / 1609.344 are exactly 10000000 miles,
  // one hundredth above the most the log holds. A refused activity does not stop those after it.
  const std::string file =
      write("big.tcx", "<TrainingCenterDatabase><Activities>\n" +
                           activity("2024-05-01T08:00:00Z", "3600000", "30000") +
                           activity("2024-05-02T08:00:00Z", "3599999", "30000") +
                           activity("2024-05-03T08:00:00Z", "36000", "16093440000") +
                           activity("2024-05-04T08:00:00Z", "3600", "30000") +
                           "</Activities></TrainingCenterDatabase>");
  const Outcome r = run({file}, files_.path());
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "cadenzo import-rides: " + file +
                       ": activity 1: the ride of 2024-05-01: a riding time of 1000:00:00 is more "
                       "than the log holds (999:59:59) (line 2)\n"
                       "cadenzo import-rides: " +
                       file +
                       ": activity 3: the ride of 2024-05-03: 10000000.00 miles are more than the "
                       "log holds (9999999.99) (line 4)\n");
  EXPECT_EQ(r.out,
            "added: ride of 2024-05-02, 18.64 miles, 999:59:59, 0.0 mph (big.tcx)\n"
            "added: ride of 2024-05-04, 18.64 miles, 1:00:00, 18.6 mph (big.tcx)\n");
  EXPECT_EQ(log().size(), 2u);
}

TEST_F(ImportRides, TheLogIsOpenedAsTheProgramOpensIt) {
  ASSERT_EQ(run({"two_segments.gpx"}).code, 0);  // no log yet: a new one

  // Key files that are gone are made anew, and the log is still searched.
  std::filesystem::remove(data_->file("LOG.K01"));
  // The ride is still recognised as a duplicate, which shows that the rebuilt keys cover what the
  // log already held. The rebuilding is announced on stderr but does not change the exit code.
  Outcome r = run({"two_segments.gpx"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "cadenzo import-rides: rebuilding the key files of LOG.DAT\n");
  EXPECT_EQ(r.out, "skipped: ride of 2024-05-03, 2.07 miles, 0:15:00 is already in the log\n");

  // Another program holds the log.
  testkit::ShortLockWait short_wait;
  sqlite3* other = nullptr;
  // LOG.DAT is an SQLite database, so a second connection with an exclusive transaction stands in
  // for the other program. The command must give up with exit code 1 and not report the ride as
  // added.
  ASSERT_EQ(sqlite3_open(data_->file("LOG.DAT").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  r = run({"two_laps.tcx"});
  // Closing the connection ends its transaction and releases the lock. It has to happen before
  // log() below, which returns an empty list when the file cannot be opened.
  sqlite3_close(other);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "cadenzo import-rides: cannot open LOG.DAT: FILE IS LOCKED (error 32)\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(log().size(), 1u);
}

// The notice is the same whether BIKE.DAT lacks the bicycle or does not exist, and comes once for
// the three rides of two files. "trek 520" finds "Trek 520", so the lookup disregards case.
TEST_F(ImportRides, ABicycleBikeDatDoesNotHoldIsSaid) {
  const std::string brompton =
      "cadenzo import-rides: no bicycle named \"Brompton\" in BIKE.DAT; the rides are logged "
      "under that name\n";
  const struct {
    const char* bike;
    bool bike_dat;
    std::string err;
  } kCases[] = {
      {"trek 520", true, ""}, {"Brompton", true, brompton}, {"Brompton", false, brompton}};
  for (const auto& c : kCases) {
    new_data();
    if (c.bike_dat) {
      // create() makes BIKE.DAT in the current directory, hence the change into the data
      // directory. The file is closed again before the command, which runs in this same process,
      // opens it.
      testkit::ScopedCwd cwd(data_->path());
      create(BIKE);
      testkit::add_bicycle(testkit::bicycle("Trek 520"));
      close(BIKE);
    }
    const Outcome r = run({"two_tracks.gpx", "two_laps.tcx", "--bike", c.bike});
    EXPECT_EQ(r.code, 0) << c.bike;
    EXPECT_EQ(r.err, c.err) << c.bike;
    EXPECT_EQ(log().back().BIKE, c.bike) << c.bike;
  }
  // Nothing added, nothing to say.
  EXPECT_EQ(run({"two_laps.tcx", "--bike", "Brompton"}).err, "");
}

// Each track of a GPX file as a Garmin handheld or a converter writes them:
// an empty "ACTIVE LOG" first, a copy without times beside the one with.
TEST_F(ImportRides, OneBadTrackDoesNotSinkTheFile) {
  // Two points 1111.95 m apart, with these times ("" for none).
  const auto track = [](const char* name, const char* first, const char* second) {
    std::string t = std::string("<trk><name>") + name + "</name><trkseg>";
    const char* times[] = {first, second};
    for (int i = 0; i < 2; ++i) {
      // The index becomes the last digit of the latitude, giving 52.00 and 52.01.
      t += std::string("<trkpt lat='52.0") + std::to_string(i) + "' lon='13'>";
      if (*times[i]) t += std::string("<time>") + times[i] + "</time>";
      t += "</trkpt>";
    }
    return t + "</trkseg></trk>\n";
  };
  const std::string gpx = "<gpx xmlns='http://www.topografix.com/GPX/1/1'>\n";
  const std::string handheld = write(
      "handheld.gpx", gpx + "<trk><name>ACTIVE LOG</name><trkseg></trkseg></trk>\n" +
                          track("No Times", "", "") +
                          track("With Times", "2024-05-03T07:00:00Z", "2024-05-03T07:05:00Z") +
                          track("", "2024-05-04T07:00:00Z", "2024-05-04T07:06:00Z") + "</gpx>");
  // Tracks that have no points or no times are reported on stderr, yet the exit code is 0 because
  // the file still yields rides. The last track has an empty name, so its ride is titled with the
  // name of the file.
  Outcome r = run({handheld}, files_.path());
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "cadenzo import-rides: " + handheld +
                       ": track 1 \"ACTIVE LOG\": skipped: a track without points (line 2)\n"
                       "cadenzo import-rides: " +
                       handheld +
                       ": track 2 \"No Times\": skipped: a track without timestamps (line 3)\n");
  EXPECT_EQ(r.out,
            "added: ride of 2024-05-03, 0.69 miles, 0:05:00, 8.3 mph (With Times)\n"
            "added: ride of 2024-05-04, 0.69 miles, 0:06:00, 6.9 mph (handheld.gpx)\n");
  EXPECT_EQ(log().size(), 2u);

  // A track whose time cannot be read is a ride lost: said, and the exit
  // code says so; the file's other tracks still go in.
  const std::string broken = write(
      "broken.gpx", gpx + track("Broken", "2024-05-05T07:00:00Z", "2024-05-05T25:05:00Z") +
                        track("Fine", "2024-05-06T07:00:00Z", "2024-05-06T07:05:00Z") + "</gpx>");
  // Hour 25 does not exist, so the second timestamp is unreadable. Unlike the tracks skipped
  // above, this one makes the exit code 1.
  r = run({broken}, files_.path());
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "cadenzo import-rides: " + broken +
                       ": track 1 \"Broken\": the time \"2024-05-05T25:05:00Z\" cannot be read "
                       "(line 2)\n");
  EXPECT_EQ(r.out, "added: ride of 2024-05-06, 0.69 miles, 0:05:00, 8.3 mph (Fine)\n");
  EXPECT_EQ(log().size(), 3u);
}

TEST_F(ImportRides, OnlyCyclingUnlessAllSports) {
  namespace fit = testkit::fit;
  // Each session below starts one second after the previous one ends, for example 1801 + 120 =
  // 1921 and then 1922. The bike leg's timer of 3590 s is shorter than its 3600 s of points, so
  // the expected 0:59:50 can come only from the timer.
  constexpr std::int64_t k0700 = 1714719600;  // 2024-05-03 07:00 UTC
  // Swim, transition, bike (with its totals), transition, run.
  write("triathlon.fit", fit::activity_file({
                             {.start = k0700, .seconds = 1800, .sport = 5, .speed = 1},
                             {.start = k0700 + 1801, .seconds = 120, .sport = 3, .speed = 2},
                             {.start = k0700 + 1922,
                              .seconds = 3600,
                              .speed = 10,
                              .timer_ms = 3590000,
                              .centimetres = 3600000,
                              .step = 10},
                             {.start = k0700 + 5523, .seconds = 60, .sport = 3, .speed = 2},
                             {.start = k0700 + 5584, .seconds = 2400, .sport = 1, .speed = 3},
                         }));
  // Both activities reuse this lap opening, so they share start and duration. With --all-sports it
  // is the distance, 5000 m against 2000 m, that keeps the run from being skipped as a duplicate
  // of the ride.
  const std::string tcx_lap =
      "<Lap StartTime='2024-05-04T07:00:00Z'><TotalTimeSeconds>600"
      "</TotalTimeSeconds><DistanceMeters>";
  write("brick.tcx",
        "<TrainingCenterDatabase><Activities><MultiSportSession>"
        "<FirstSport><Activity Sport='Biking'>" +
            tcx_lap +
            "5000</DistanceMeters></Lap></Activity></FirstSport>"
            "<NextSport><Transition StartTime='2024-05-04T07:10:00Z'>"
            "<TotalTimeSeconds>60</TotalTimeSeconds></Transition>"
            "<Activity Sport='Running'>" +
            tcx_lap +
            "2000</DistanceMeters></Lap></Activity></NextSport>"
            "</MultiSportSession></Activities></TrainingCenterDatabase>");
  // The Transition element of the TCX file is not counted as an activity: the run after it is
  // activity 2. In the FIT file transitions are sessions with numbers of their own.
  Outcome r = run({"triathlon.fit", "brick.tcx"}, files_.path());
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "skipped: triathlon.fit: session 1 (swimming) is not a ride; --all-sports takes it\n"
            "skipped: triathlon.fit: session 2 (transition) is not a ride; --all-sports takes it\n"
            "added: ride of 2024-05-03, 22.37 miles, 0:59:50, 22.4 mph (triathlon.fit)\n"
            "skipped: triathlon.fit: session 4 (transition) is not a ride; --all-sports takes it\n"
            "skipped: triathlon.fit: session 5 (running) is not a ride; --all-sports takes it\n"
            "added: ride of 2024-05-04, 3.11 miles, 0:10:00, 18.7 mph (brick.tcx)\n"
            "skipped: brick.tcx: activity 2 (Running) is not a ride; --all-sports takes it\n");

  // Without a new log the two bike legs would be skipped as already present.
  new_data();
  r = run({"triathlon.fit", "brick.tcx", "--all-sports"}, files_.path());
  EXPECT_EQ(r.code, 0);
  // The speed is worked out from the miles as rounded for the log: 120 m are 0.07 miles, and in
  // one minute that gives 4.2 mph, where the unrounded distance would give 4.5.
  EXPECT_EQ(r.out,
            "added: ride of 2024-05-03, 1.12 miles, 0:30:00, 2.2 mph (triathlon.fit)\n"
            "added: ride of 2024-05-03, 0.15 miles, 0:02:00, 4.5 mph (triathlon.fit)\n"
            "added: ride of 2024-05-03, 22.37 miles, 0:59:50, 22.4 mph (triathlon.fit)\n"
            "added: ride of 2024-05-03, 0.07 miles, 0:01:00, 4.2 mph (triathlon.fit)\n"
            "added: ride of 2024-05-03, 4.47 miles, 0:40:00, 6.7 mph (triathlon.fit)\n"
            "added: ride of 2024-05-04, 3.11 miles, 0:10:00, 18.7 mph (brick.tcx)\n"
            "added: ride of 2024-05-04, 1.24 miles, 0:10:00, 7.4 mph (brick.tcx)\n");
  EXPECT_EQ(log().size(), 7u);
}

TEST_F(ImportRides, FitFilesGiveTheDevicesOwnTotals) {
  namespace fit = testkit::fit;
  constexpr std::int64_t k0700 = 1714719600;  // 2024-05-03 07:00 UTC
  // An hour at 8 m/s: 28.8 km over the points.
  const fit::SessionSpec hour = {.start = k0700, .seconds = 3600, .speed = 8};
  // The totals differ from what the points would give, so the output shows which was used: 29000 m
  // are 18.02 miles, against 28800 m or 17.90 miles over the points. For the indoor session 8 m/s
  // over 1800 s would be 14400 m, but its total says 15000 m, or 9.32 miles.
  fit::SessionSpec with_totals = hour, indoors = hour;
  with_totals.timer_ms = 3300000;  // the pauses left out
  with_totals.centimetres = 2900000;
  indoors.outdoors = false;
  indoors.sub_sport = 6;  // indoor cycling
  indoors.timer_ms = 1800000;
  indoors.centimetres = 1500000;
  indoors.seconds = 1800;
  std::string bad_crc = fit::activity_file({hour});
  // The check sum is the end of the file, so flipping one bit of the last byte leaves the data
  // intact and makes only the sum disagree.
  bad_crc.back() = static_cast<char>(bad_crc.back() ^ 1);
  const struct {
    const char* what;
    std::string bytes;
    int code;
    std::string out, err;
  } kCases[] = {
      {"its totals", fit::activity_file({with_totals}), 0,
       "added: ride of 2024-05-03, 18.02 miles, 0:55:00, 19.7 mph (ride.fit)\n", ""},
      {"indoors, no positions", fit::activity_file({indoors}), 0,
       "added: ride of 2024-05-03, 9.32 miles, 0:30:00, 18.6 mph (ride.fit)\n", ""},
      {"no totals: measured over its points", fit::activity_file({hour}), 0,
       "added: ride of 2024-05-03, 17.90 miles, 1:00:00, 17.9 mph (ride.fit)\n", ""},
      {"gzipped", testkit::gzip(fit::activity_file({with_totals})), 0,
       "added: ride of 2024-05-03, 18.02 miles, 0:55:00, 19.7 mph (ride.fit)\n", ""},
      {"a check sum that does not match", bad_crc, 1, "",
       "cadenzo import-rides: ride.fit: damaged: its check sum does not match\n"},
  };
  for (const auto& c : kCases) {
    new_data();
    // The same name serves every case, the gzipped one included, so compression has to be
    // recognised by the content and not by an ending in .gz.
    write("ride.fit", c.bytes);
    const Outcome r = run({"ride.fit"}, files_.path());
    EXPECT_EQ(r.code, c.code) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(log().size(), c.out.empty() ? 0u : 1u) << c.what;
  }
}

// A device's timer and the files' times hold fractions of a second; the
// log holds whole seconds, the nearest.
TEST_F(ImportRides, RidingTimeIsRoundedToTheNearestSecond) {
  const auto tcx = [](const char* seconds) {
    return std::string(
               "<TrainingCenterDatabase><Activities><Activity Sport='Biking'>"
               "<Lap StartTime='2024-05-03T07:00:00Z'><TotalTimeSeconds>") +
           seconds +
           "</TotalTimeSeconds><DistanceMeters>15000</DistanceMeters></Lap>"
           "</Activity></Activities></TrainingCenterDatabase>";
  };
  const std::string gpx =
      "<gpx xmlns='http://www.topografix.com/GPX/1/1'><trk><trkseg>"
      "<trkpt lat='52' lon='13'><time>2024-05-03T07:00:00.000Z</time></trkpt>"
      "<trkpt lat='52.01' lon='13'><time>2024-05-03T07:10:00.600Z</time></trkpt>"
      "</trkseg></trk></gpx>";
  // No distance is given, and none is checked: the test looks at the time alone. 3599.6 s must
  // round up across both minute and hour, to 1:00:00 and not 0:59:60.
  testkit::fit::SessionSpec fit = {.start = 1714719600, .seconds = 3600, .timer_ms = 3599600};
  const struct {
    const char* what;
    std::string bytes;
    const char* time;
  } kCases[] = {
      {"2699.6 s of a lap", tcx("2699.6"), "0:45:00"},
      {"2699.4 s of a lap", tcx("2699.4"), "0:44:59"},
      {"600.6 s between two points", gpx, "0:10:01"},
      {"3599.6 s of a FIT session's timer", testkit::fit::activity_file({fit}), "1:00:00"},
  };
  for (const auto& c : kCases) {
    new_data();
    write("ride", c.bytes);
    const Outcome r = run({"ride"}, files_.path());
    EXPECT_EQ(r.code, 0) << c.what << r.err;
    // The commas on both sides match the time as a whole field between miles and speed, which
    // leaves those two free to be anything.
    EXPECT_NE(r.out.find(std::string(", ") + c.time + ", "), std::string::npos)
        << c.what << ": " << r.out;
  }
}

}  // namespace
}  // namespace cz
