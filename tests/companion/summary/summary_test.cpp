// cadenzo summary on real LOG and BIKE files: the figures per period and per
// bicycle, the selections, both forms of output, and what it leaves alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "companion/companion.h"
#include "tests/companion/summary/summary_kit.h"

namespace cz::testkit {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Two months around a year's end, a ride without a date, a name in two
// spellings, a name with a comma and a quote that BIKE does not have, and a
// bicycle without rides.
void add_small_log() {
  add_bicycles({
      {"Colnago", 1234.50},
      {"Bianchi", 500},
  });
  add_rides({
      "2026-01-15|40.00|1:45:30|Trek, \"Domane\"",
      "2025-12-30|20.50|1:10:00|Colnago",
      "2026-01-02|40.00|2:00:00|colnago  ",
      "|5.00|0:20:00|",
      "2026-01-20|12.25|0:40:15|Colnago",
  });
}

// The averages are the totals' miles over the totals' time: 2026-01 rode
// 92.25 miles in 15,945 s, 20.8 mph, where its rides' own averages (22.7,
// 20.0, 18.3) would give 20.3. The longest of January's two 40-mile rides is
// the earlier one.
TEST(Summary, CsvGivesEveryFigureAsProgramsReadThem) {
  SummaryDir dir;
  add_small_log();
  const Ran r = run_summary({"--csv"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(
      r.out,
      "section,label,first_day,last_day,rides,miles,seconds,riding_time,average_mph,"
      "longest_miles,longest_date,prevmile,total_miles,bike_records\r\n"
      "period,2025-12,2025-12-01,2025-12-31,1,20.50,4200,1:10:00,17.6,20.50,2025-12-30,,,\r\n"
      "period,2026-01,2026-01-01,2026-01-31,3,92.25,15945,4:25:45,20.8,40.00,2026-01-02,,,\r\n"
      "undated,,,,1,5.00,1200,0:20:00,15.0,5.00,,,,\r\n"
      "total,,,,5,117.75,21345,5:55:45,19.9,40.00,2026-01-02,,,\r\n"
      "bike,,,,1,5.00,1200,0:20:00,15.0,5.00,,0.00,5.00,0\r\n"
      "bike,Bianchi,,,0,0.00,0,0:00:00,0.0,,,500.00,500.00,1\r\n"
      "bike,Colnago,,,3,72.75,13815,3:50:15,19.0,40.00,2026-01-02,1234.50,1307.25,1\r\n"
      "bike,\"Trek, \"\"Domane\"\"\",,,1,40.00,6330,1:45:30,22.7,40.00,2026-01-15,0.00,40.00,"
      "0\r\n");
}

// In kilometres each figure is its exact miles converted (1.609344 km to the
// mile) and rounded: Colnago's 117.08 and 1,986.74 km come to 2,103.81, the
// kilometres of its 1,307.25 miles, not their sum.
TEST(Summary, KilometresInTheCsvTheTableAndThePlot) {
  SummaryDir dir;
  add_small_log();
  Ran r = run_summary({"--units", "km", "--csv"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "section,label,first_day,last_day,rides,km,seconds,riding_time,average_kmh,"
            "longest_km,longest_date,prev_km,total_km,bike_records\r\n"
            "period,2025-12,2025-12-01,2025-12-31,1,32.99,4200,1:10:00,28.3,32.99,2025-12-30,,,\r\n"
            "period,2026-01,2026-01-01,2026-01-31,3,148.46,15945,4:25:45,33.5,64.37,2026-01-02,,,"
            "\r\n"
            "undated,,,,1,8.05,1200,0:20:00,24.2,8.05,,,,\r\n"
            "total,,,,5,189.50,21345,5:55:45,32.0,64.37,2026-01-02,,,\r\n"
            "bike,,,,1,8.05,1200,0:20:00,24.2,8.05,,0.00,8.05,0\r\n"
            "bike,Bianchi,,,0,0.00,0,0:00:00,0.0,,,804.67,804.67,1\r\n"
            "bike,Colnago,,,3,117.08,13815,3:50:15,30.5,64.37,2026-01-02,1986.74,2103.81,1\r\n"
            "bike,\"Trek, \"\"Domane\"\"\",,,1,64.37,6330,1:45:30,36.6,64.37,2026-01-15,0.00,64.37,"
            "0\r\n");
  const std::string chart = dir.path("km.svg");
  r = run_summary({"--units", "km", "--plot", chart});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_THAT(r.out,
              HasSubstr("Period   Rides      Km  Riding time  Avg km/h  Longest  Longest on\n"
                        "2025-12      1   32.99      1:10:00      28.3    32.99  2025-12-30\n"));
  EXPECT_THAT(r.out, HasSubstr("Bicycle           Rides  Log km   Prev km  Total km\n"));
  EXPECT_THAT(r.out, HasSubstr("Colnago               3  117.08  1,986.74  2,103.81\n"));
  EXPECT_THAT(r.out, HasSubstr("Avg km/h: the line's kilometres over its riding time, not a mean "
                               "of the rides' averages.\n* a name in the log that BIKE does not "
                               "have: no prev km.\n"));
  const std::string svg = file_bytes(chart);
  EXPECT_THAT(svg, HasSubstr(">Kilometres per month, all dates</text>"));
  EXPECT_THAT(svg, HasSubstr(">Kilometres</text>"));
}

// CADENZO_UNITS chooses the unit where --units does not; a value it cannot
// be is a bad command line; and import-rides, which speaks of the log's
// own figures, keeps to miles whatever it says.
TEST(Summary, CadenzoUnitsChoosesTheUnitWhereTheOptionDoesNot) {
  SummaryDir dir;
  add_small_log();
  Ran r = run_with_units("km", {"summary", "--csv"});
  EXPECT_THAT(r.out, HasSubstr(",rides,km,seconds,"));
  r = run_with_units("km", {"summary", "--csv", "--units", "miles"});
  EXPECT_THAT(r.out, HasSubstr(",rides,miles,seconds,"));
  r = run_with_units("furlongs", {"summary"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err,
            "cadenzo summary: CADENZO_UNITS: 'furlongs' is neither miles nor km\n"
            "Try 'cadenzo summary --help'.\n");
  const std::string gpx = (std::filesystem::path(__FILE__).parent_path().parent_path() / "rides" /
                           "fixtures" / "two_tracks.gpx")
                              .string();
  r = run_with_units("km", {"import-rides", gpx});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr(" miles, "));
  EXPECT_THAT(r.out, HasSubstr(" mph ("));
  EXPECT_THAT(r.out, Not(HasSubstr("km")));
}

TEST(Summary, TheTableAlignsTheSameFigures) {
  SummaryDir dir;
  add_small_log();
  const Ran r = run_summary({});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "Rides per month, all dates\n"
            "\n"
            "Period   Rides   Miles  Riding time  Avg mph  Longest  Longest on\n"
            "2025-12      1   20.50      1:10:00     17.6    20.50  2025-12-30\n"
            "2026-01      3   92.25      4:25:45     20.8    40.00  2026-01-02\n"
            "no date      1    5.00      0:20:00     15.0     5.00\n"
            "Total        5  117.75      5:55:45     19.9    40.00  2026-01-02\n"
            "\n"
            "Bicycle           Rides  Log miles  Prev miles  Total miles\n"
            "(no name) *           1       5.00        0.00         5.00\n"
            "Bianchi               0       0.00      500.00       500.00\n"
            "Colnago               3      72.75    1,234.50     1,307.25\n"
            "Trek, \"Domane\" *      1      40.00        0.00        40.00\n"
            "\n"
            "Avg mph: the line's miles over its riding time, not a mean of the rides' averages.\n"
            "* a name in the log that BIKE does not have: no prev miles.\n");
}

// Hours run on past 24; a line whose time is 0 has the average 0.
TEST(Summary, RidingTimeIsSummedInSecondsAndShownAsHours) {
  SummaryDir dir;
  add_rides({
      "2026-03-01|100|20:59:59|a",
      "2026-03-02|50|5:03:10|a",
      "2026-04-01|12.5|0:00:00|a",
  });
  const Ran r = run_summary({"--csv"});
  EXPECT_THAT(r.out,
              HasSubstr("\r\nperiod,2026-03,2026-03-01,2026-03-31,2,150.00,93789,26:03:09,5.8,100."
                        "00,2026-03-01,"));
  EXPECT_THAT(r.out, HasSubstr("\r\nperiod,2026-04,2026-04-01,2026-04-30,1,12.50,0,0:00:00,0.0,"));
  EXPECT_THAT(r.out, HasSubstr("\r\ntotal,,,,3,162.50,93789,26:03:09,6.2,100.00,2026-03-01,"));
}

// Of rides equally long the earliest is the longest, in whichever order they
// were stored; a ride with a date comes before one without.
TEST(Summary, ATieForTheLongestRideGoesToTheEarliest) {
  const struct {
    const char* what;
    std::vector<std::string> rides;  // in the order they are stored
    const char* longest_on;          // the total line's longest_date
  } cases[] = {
      {"the later stored first",
       {"2026-01-15|40.00|1:00:00|a", "2026-01-02|40.00|1:00:00|a"},
       "2026-01-02"},
      {"the earlier stored first",
       {"2026-01-02|40.00|1:00:00|a", "2026-01-15|40.00|1:00:00|a"},
       "2026-01-02"},
      {"one without a date stored first",
       {"|40.00|1:00:00|a", "2026-01-20|40.00|1:00:00|a"},
       "2026-01-20"},
      {"one without a date stored last",
       {"2026-01-20|40.00|1:00:00|a", "|40.00|1:00:00|a"},
       "2026-01-20"},
      {"a longer ride later",
       {"2026-01-02|40.00|1:00:00|a", "2026-01-15|40.01|1:00:00|a"},
       "2026-01-15"},
  };
  for (const auto& c : cases) {
    SummaryDir dir;
    add_rides(c.rides);
    const Ran r = run_summary({"--csv"});
    const std::size_t total = r.out.find("\r\ntotal,");
    ASSERT_NE(total, std::string::npos) << c.what << ": " << r.out;
    std::vector<std::string> fields;
    std::istringstream line(r.out.substr(total + 2, r.out.find('\r', total + 2) - total - 2));
    for (std::string v; std::getline(line, v, ',');) fields.push_back(v);
    ASSERT_GT(fields.size(), 10u) << c.what;
    EXPECT_EQ(fields[10], c.longest_on) << c.what;
  }
}

// The rows of the CSV of `args`: section and label, then rides and miles.
std::vector<std::string> rows_of(const std::vector<std::string>& args) {
  const Ran r = run_summary(args);
  EXPECT_EQ(r.code, 0) << r.err;
  std::vector<std::string> rows;
  std::istringstream in(r.out);
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::istringstream fields(line.substr(0, line.size() - 1));
    for (std::string v; std::getline(fields, v, ',');) f.push_back(v);
    rows.push_back(f[0] + " " + f[1] + " " + f[4] + " " + f[5]);
  }
  return rows;
}

TEST(Summary, FromToAndBikeSelectTheRides) {
  SummaryDir dir;
  add_bicycles({
      {"Colnago", 100},
      {"Trek", 50},
  });
  add_rides({
      "2020-12-31|10|0:30:00|Colnago",
      "2021-01-03|20|1:00:00|trek",
      "2021-01-04|30|1:30:00| COLNAGO",
      "2021-02-01|40|2:00:00|Colnago",
      "|50|2:30:00|Colnago",
  });
  using Rows = std::vector<std::string>;
  const struct {
    std::vector<std::string> args;
    Rows rows;
  } kCases[] = {
      {{"--by", "week", "--csv"},
       {"period 2020-W53 2 30.00", "period 2021-W01 1 30.00", "period 2021-W05 1 40.00",
        "undated  1 50.00", "total  5 150.00", "bike Colnago 4 130.00", "bike Trek 1 20.00"}},
      // Both ends are in the range; the rides without a date are not.
      {{"--from", "2021-01-03", "--to", "2021-01-04", "--csv"},
       {"period 2021-01 2 50.00", "total  2 50.00", "bike Colnago 1 30.00", "bike Trek 1 20.00"}},
      {{"--from", "2021-01-04", "--by", "year", "--csv"},
       {"period 2021 2 70.00", "total  2 70.00", "bike Colnago 2 70.00", "bike Trek 0 0.00"}},
      {{"--to", "2020-12-31", "--csv"},
       {"period 2020-12 1 10.00", "total  1 10.00", "bike Colnago 1 10.00", "bike Trek 0 0.00"}},
      // Letter case and blanks at the ends do not tell bicycles apart.
      {{"--bike", "  colnago ", "--csv"},
       {"period 2020-12 1 10.00", "period 2021-01 1 30.00", "period 2021-02 1 40.00",
        "undated  1 50.00", "total  4 130.00", "bike Colnago 4 130.00"}},
      {{"--bike", "Trek", "--by", "year", "--csv"},
       {"period 2021 1 20.00", "total  1 20.00", "bike Trek 1 20.00"}},
      // A bicycle without rides, and a name nothing has.
      {{"--bike", "Trek", "--from", "2021-02-01", "--csv"}, {"total  0 0.00", "bike Trek 0 0.00"}},
      {{"--bike", "Bianchi", "--csv"}, {"total  0 0.00"}},
  };
  for (const auto& c : kCases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    EXPECT_EQ(rows_of(c.args), c.rows) << shown;
  }
}

TEST(Summary, ARangeSaysHowManyRidesWithoutADateItLeftOut) {
  SummaryDir dir;
  add_rides({
      "2026-05-01|10|0:30:00|",
      "|20|1:00:00|",
      "|30|1:00:00|",
  });
  const Ran r = run_summary({"--from", "2026-01-01"});
  EXPECT_EQ(r.code, 0);
  EXPECT_THAT(r.out, HasSubstr("Rides per month, from 2026-01-01\n"));
  EXPECT_EQ(r.out.find("no date"), std::string::npos) << r.out;
  EXPECT_THAT(r.out,
              HasSubstr("\n2 rides without a date left out: --from and --to select dated rides "
                        "only.\n"));
}

// Several bicycles of one name are one line, their PREVMILEs added; the
// name shown is the first in byte order that BIKE gives.
TEST(Summary, BicyclesOfOneNameAreOneLine) {
  SummaryDir dir;
  add_bicycles({
      {"colnago", 10},
      {"Colnago ", 20.25},
  });
  add_rides({"2026-05-01|10|0:30:00|COLNAGO"});
  const Ran r = run_summary({});
  EXPECT_THAT(r.out, HasSubstr("\nColnago +      1      10.00       30.25        40.25\n"));
  EXPECT_THAT(r.out, HasSubstr("\n+ a name BIKE has more than once: their prev miles added.\n"));
  EXPECT_NE(run_summary({"--csv"}).out.find("\r\nbike,Colnago,,,1,10.00,1800,0:30:00,20.0,10.00,"
                                            "2026-05-01,30.25,40.25,2\r\n"),
            std::string::npos);
}

TEST(Summary, AnEmptyLogHasOnlyItsTotalAndTheBicyclesPrevMiles) {
  SummaryDir dir;
  add_bicycles({{"Bianchi", 1500}});
  EXPECT_EQ(run_summary({"--csv"}).out,
            "section,label,first_day,last_day,rides,miles,seconds,riding_time,average_mph,"
            "longest_miles,longest_date,prevmile,total_miles,bike_records\r\n"
            "total,,,,0,0.00,0,0:00:00,0.0,,,,,\r\n"
            "bike,Bianchi,,,0,0.00,0,0:00:00,0.0,,,1500.00,1500.00,1\r\n");
}

// A directory without data files is a log without rides: nothing is made.
TEST(Summary, MissingFilesReadAsEmptyAndStayMissing) {
  testkit::TempDir empty;
  testkit::ScopedCwd cwd(empty.path());
  const Ran r = run_summary({"--by", "year"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "Rides per year, all dates\n"
            "\n"
            "Period  Rides  Miles  Riding time  Avg mph  Longest  Longest on\n"
            "Total       0   0.00      0:00:00      0.0\n"
            "\n"
            "No bicycles.\n"
            "\n"
            "Avg mph: the line's miles over its riding time, not a mean of the rides' averages.\n");
  EXPECT_TRUE(std::filesystem::is_empty(empty.path()));
}

TEST(Summary, ChangesNoFile) {
  SummaryDir dir;
  add_small_log();
  close(LOG_FILE);
  close(BIKE);
  const auto before = directory_bytes(dir.path("."));
  EXPECT_EQ(run_summary({"--by", "week"}).code, 0);
  EXPECT_EQ(run_summary({"--csv"}).code, 0);
  EXPECT_EQ(directory_bytes(dir.path(".")), before);
}

// A key file the program would rebuild is no concern of the summary, which
// reads the records alone: it is left as it is, and nothing is said.
TEST(Summary, KeyFilesThatMustBeRebuiltAreLeftAsTheyAre) {
  SummaryDir dir;
  add_small_log();
  close(LOG_FILE);
  close(BIKE);
  ASSERT_EQ(unlink("LOG.K01"), 0);
  const auto before = directory_bytes(dir.path("."));
  const Ran r = run_summary({"--csv"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_THAT(r.out, HasSubstr("\r\ntotal,,,,5,117.75,"));
  EXPECT_EQ(directory_bytes(dir.path(".")), before);
}

TEST(Summary, ADamagedFileIsNamedAndNothingIsWritten) {
  SummaryDir dir;
  close(BIKE);
  write_file("BIKE.DAT", "not a data file");
  const Ran r = run_summary({});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "cadenzo summary: cannot open BIKE.DAT: INVALID DATA FILE (error 36)\n");
  EXPECT_EQ(r.out, "");
}

// Takes nothing, as a full disk or a closed pipe would.
class RefusingOutput : public std::streambuf {
  int overflow(int) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST(Summary, OutputThatCannotBeWrittenIsAFailure) {
  SummaryDir dir;
  add_rides({"2026-05-01|10|0:30:00|"});
  RefusingOutput refusing;
  std::streambuf* old_out = std::cout.rdbuf(&refusing);
  ::testing::internal::CaptureStderr();
  const int code = run_companion({"summary", "--csv"});
  const std::string err = ::testing::internal::GetCapturedStderr();
  std::cout.rdbuf(old_out);
  std::cout.clear();
  EXPECT_EQ(code, 1);
  EXPECT_EQ(err, "cadenzo summary: cannot write the summary to standard output\n");
}

TEST(Summary, BadArgumentsAreACommandLineError) {
  SummaryDir dir;
  const struct {
    std::vector<std::string> args;
    const char* says;
  } kCases[] = {
      {{"--by", "day"}, "--by: day not in {week,month,year}"},
      {{"--from", "2026-02-30"}, "'2026-02-30' is no date of the form YYYY-MM-DD"},
      {{"--to", "2026-1-5"}, "'2026-1-5' is no date of the form YYYY-MM-DD"},
      {{"--from", "2026-05-02", "--to", "2026-05-01"}, "2026-05-02 is after --to 2026-05-01"},
      {{"--bike", "\u20ac"}, "cannot be a bicycle's name"},
      {{"--bike", "a name longer than 25 characters"}, "cannot be a bicycle's name"},
      {{"--plot", "miles.jpg"}, "'miles.jpg' must end in .svg or .png"},
      {{"--csv", "extra"}, "extra"},
  };
  for (const auto& c : kCases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    const Ran r = run_summary(c.args);
    EXPECT_EQ(r.code, 2) << shown;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << shown << "\n" << r.err;
    EXPECT_EQ(r.err.rfind("cadenzo summary: ", 0), 0u) << shown << "\n" << r.err;
    EXPECT_EQ(r.out, "") << shown;
  }
}

}  // namespace
}  // namespace cz::testkit
