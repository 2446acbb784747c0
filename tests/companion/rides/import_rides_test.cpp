// cadenzo import-rides on the fixture files and on files written here: what
// goes into the log, what it says, and how it ends.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "companion/companion.h"
#include "data/declarations.h"
#include "runtime/dates.h"
#include "tests/testkit/testkit.h"

namespace cz {
namespace {

const std::string kFixtures = (std::filesystem::path(__FILE__).parent_path() / "fixtures").string();

struct Outcome {
  int code;
  std::string out, err;
};

// An environment variable set for the object's life.
class ScopedEnv : testkit::Uncopyable {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
    tzset();
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
    tzset();
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class ImportRides : public ::testing::Test {
 protected:
  // Runs `cadenzo --data DATA import-rides ARGS...` from `from` (the
  // fixtures unless told), in UTC unless TZ is set otherwise around it.
  Outcome run(std::vector<std::string> args, const std::string& from = kFixtures) {
    args.insert(args.begin(), {"--data", data_->path(), "import-rides"});
    testkit::ScopedCwd cwd(from);
    std::optional<ScopedEnv> utc;
    if (std::getenv("TZ") == nullptr) utc.emplace("TZ", "UTC0");
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int code = run_companion(args);
    Outcome r{code, ::testing::internal::GetCapturedStdout(),
              ::testing::internal::GetCapturedStderr()};
    close(LOG_FILE);
    return r;
  }

  // Every ride in the log, in date order.
  std::vector<LogRecord> log() {
    std::vector<LogRecord> rides;
    testkit::ScopedCwd cwd(data_->path());
    open(LOG_FILE);
    if (errorcode() != 0) return rides;
    set(LOG_BYDATE);
    for (next(LOG_FILE); errorcode() == 0; next(LOG_FILE)) rides.push_back(LOG);
    close(LOG_FILE);
    return rides;
  }

  bool log_exists() const { return std::filesystem::exists(data_->file("LOG.DAT")); }

  std::string write(const std::string& name, const std::string& bytes) {
    std::ofstream(files_.file(name), std::ios::binary) << bytes;
    return files_.file(name);
  }

  static bool have_gpsbabel() { return std::system("command -v gpsbabel >/dev/null 2>&1") == 0; }

  void new_data() { data_ = std::make_unique<testkit::TempDir>(); }

  std::unique_ptr<testkit::TempDir> data_ = std::make_unique<testkit::TempDir>();
  testkit::TempDir files_;
};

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
    new_data();
    const Outcome r = run({c.file});
    EXPECT_EQ(r.code, 0) << c.file;
    EXPECT_EQ(r.out, c.out) << c.file;
    EXPECT_EQ(r.err, "") << c.file;
  }
}

TEST_F(ImportRides, TheRecordOfARide) {
  ASSERT_EQ(run({"two_laps.tcx", "name_cp437.gpx"}).code, 0);
  const std::vector<LogRecord> rides = log();
  ASSERT_EQ(rides.size(), 2u);
  const LogRecord& r = rides[0];
  EXPECT_EQ(r.DATE, day_number(2024, 5, 4));
  EXPECT_EQ(r.MILE.scaled(), 1234);
  EXPECT_EQ(r.HOUR.scaled(), 0);
  EXPECT_EQ(r.MIN.scaled(), 55);
  EXPECT_EQ(r.SEC.scaled(), 0);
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
    new_data();
    ScopedEnv tz("TZ", c.tz);
    const Outcome r = run({"late_night.gpx"});
    EXPECT_EQ(r.code, 0) << c.tz;
    EXPECT_EQ(r.out, c.out) << c.tz;
  }
}

TEST_F(ImportRides, ARideAlreadyInTheLogIsSkipped) {
  ASSERT_EQ(run({"two_segments.gpx"}).code, 0);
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
  const std::string slower =
      "<trk><trkseg><trkpt lat='52' lon='13'><time>2024-05-03T09:00:00Z</time></trkpt>"
      "<trkpt lat='52.01' lon='13'><time>2024-05-03T09:06:00Z</time></trkpt></trkseg></trk>";
  const std::string file = write("twice.gpx", "<gpx xmlns='http://www.topografix.com/GPX/1/1'>" +
                                                  track + track + slower + "</gpx>");
  again = run({file});
  EXPECT_EQ(again.code, 0);
  EXPECT_EQ(again.out,
            "added: ride of 2024-05-03, 0.69 miles, 0:05:00, 8.3 mph (twice.gpx)\n"
            "skipped: ride of 2024-05-03, 0.69 miles, 0:05:00 is already in the log\n"
            "added: ride of 2024-05-03, 0.69 miles, 0:06:00, 6.9 mph (twice.gpx)\n");
  EXPECT_EQ(log().size(), 3u);
}

TEST_F(ImportRides, TheBikeGoesWithEveryRide) {
  const Outcome r = run({"two_tracks.gpx", "--bike", "Trek 520 ä"});
  EXPECT_EQ(r.code, 0) << r.err;
  const std::vector<LogRecord> rides = log();
  ASSERT_EQ(rides.size(), 2u);
  for (const LogRecord& ride : rides) EXPECT_EQ(ride.BIKE, "Trek 520 \x84");
}

TEST_F(ImportRides, ABikeTheLogCannotHoldIsABadCommandLine) {
  for (const char* bike : {"Fahrrad №1", "A name of twenty-six chars"}) {
    const Outcome r = run({"two_tracks.gpx", "--bike", bike});
    EXPECT_EQ(r.code, 2) << bike;
    EXPECT_NE(r.err.find(std::string("--bike: \"") + bike + "\""), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << bike;
  }
  EXPECT_FALSE(log_exists());
}

TEST_F(ImportRides, ADamagedFileAddsNothingAndTheOthersGoIn) {
  const Outcome r = run({"cut.gpx", "two_laps.tcx", "no_time.gpx", "missing.gpx"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "cadenzo import-rides: cut.gpx: not well-formed XML: the file ends before the "
            "document does (line 15)\n"
            "cadenzo import-rides: no_time.gpx: a track without timestamps (line 4)\n"
            "cadenzo import-rides: missing.gpx: cannot be opened: No such file or directory\n");
  EXPECT_EQ(r.out, "added: ride of 2024-05-04, 12.34 miles, 0:55:00, 13.5 mph (Sunday loop)\n");
  EXPECT_EQ(log().size(), 1u);
}

TEST_F(ImportRides, NothingReadableMakesNoLog) {
  const std::string gz = write("ride.gpx.gz", std::string("\x1F\x8B\x08\0\0\0\0\0\0\x03", 10));
  const Outcome r = run({gz, "cut.gpx"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err.rfind("cadenzo import-rides: " + gz +
                            ": is compressed with gzip: unpack it first (gunzip)\n",
                        0),
            0u)
      << r.err;
  EXPECT_FALSE(log_exists());
}

TEST_F(ImportRides, ARideTheLogCannotHoldIsRefused) {
  auto activity = [](const char* start, const char* seconds, const char* meters) {
    return std::string("<Activity><Lap StartTime='") + start + "'><TotalTimeSeconds>" + seconds +
           "</TotalTimeSeconds><DistanceMeters>" + meters + "</DistanceMeters></Lap></Activity>\n";
  };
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
                       ": the ride of 2024-05-01: a riding time of 1000:00:00 is more than the log "
                       "holds (999:59:59) (line 2)\n"
                       "cadenzo import-rides: " +
                       file +
                       ": the ride of 2024-05-03: 10000000.00 miles are more than the log holds "
                       "(9999999.99) (line 4)\n");
  EXPECT_EQ(r.out,
            "added: ride of 2024-05-02, 18.64 miles, 999:59:59, 0.0 mph (big.tcx)\n"
            "added: ride of 2024-05-04, 18.64 miles, 1:00:00, 18.6 mph (big.tcx)\n");
  EXPECT_EQ(log().size(), 2u);
}

TEST_F(ImportRides, TheLogIsOpenedAsTheProgramOpensIt) {
  ASSERT_EQ(run({"two_segments.gpx"}).code, 0);  // no log yet: a new one

  // Key files that are gone are made anew, and the log is still searched.
  std::filesystem::remove(data_->file("LOG.K01"));
  Outcome r = run({"two_segments.gpx"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "cadenzo import-rides: LOG.DAT: rebuilding its key files\n");
  EXPECT_EQ(r.out, "skipped: ride of 2024-05-03, 2.07 miles, 0:15:00 is already in the log\n");

  // Another program holds the log.
  testkit::ShortLockWait short_wait;
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(data_->file("LOG.DAT").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  r = run({"two_laps.tcx"});
  sqlite3_close(other);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "cadenzo import-rides: cannot open LOG.DAT: FILE IS LOCKED (error 32)\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(log().size(), 1u);
}

TEST_F(ImportRides, FitFilesAreReadThroughGpsbabel) {
  if (!have_gpsbabel()) GTEST_SKIP() << "gpsbabel is not installed (scripts/deps.sh installs it)";
  // A FIT file as a device writes it, made from the GPX fixture; its name
  // does not say what it is.
  const std::string fit = files_.file("activity.bin");
  const std::string convert =
      "gpsbabel -i gpx -f '" + kFixtures + "/late_night.gpx' -o garmin_fit -F '" + fit + "'";
  ASSERT_EQ(std::system(convert.c_str()), 0);
  std::ifstream in(fit, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 14u);
  EXPECT_EQ(bytes.substr(8, 4), ".FIT");
  const std::string cut = write("cut.fit", bytes.substr(0, bytes.size() / 2));

  const Outcome r = run({"activity.bin", "cut.fit"}, files_.path());
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "added: ride of 2024-05-03, 1.38 miles, 0:08:00, 10.4 mph (activity.bin)\n");
  EXPECT_EQ(r.err.rfind("cadenzo import-rides: cut.fit: gpsbabel could not read it: ", 0), 0u)
      << r.err;
  EXPECT_EQ(log().size(), 1u);
}

TEST_F(ImportRides, WithoutGpsbabelAFitFileSaysWhatItNeeds) {
  // A FIT header (14 bytes, ".FIT" at 8) is all it takes to be told apart.
  const std::string header("\x0E\x10\x08\x45\0\0\0\0.FIT\0\0", 14);
  write("ride.fit", header);
  testkit::TempDir empty;
  ScopedEnv path("PATH", empty.path());
  const Outcome r = run({"ride.fit"}, files_.path());
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "cadenzo import-rides: ride.fit: reading FIT files needs gpsbabel (Debian package "
            "gpsbabel)\n");
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(log_exists());
}

}  // namespace
}  // namespace cz
