// cadenzo export and import: the fixtures (every file, commas and quotes in
// a comment, a date of 0, a day number that is no date, letters beyond
// ASCII, box drawing, leading blanks, the limits of the numbers) survive the
// round trips byte for byte; bad rows and bad headers write nothing; the
// views show what the CSV shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/companion/data/data_kit.h"
#include "tests/testkit/files/power_loss.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {
namespace {

namespace fs = std::filesystem;

// The fixtures are compared byte for byte, so they must already be in the form export writes: its
// column order, record order, decimals and line ends. Each export is checked against the fixture
// itself and not against the export before it, so a change that settles after the first trip still
// fails.
TEST(DataRoundTrip, ExportImportExportGivesTheSameBytesForEveryFile) {
  TempDir first, second;
  for (const std::string& name : file_names()) {
    const std::string csv = fixture(name + ".csv");
    Ran r = cadenzo(first.path(), {"import", name, csv});
    ASSERT_EQ(r.code, 0) << name << ": " << r.err;
    r = cadenzo(first.path(), {"export", name, "--out", first.file(name + ".csv")});
    ASSERT_EQ(r.code, 0) << name << ": " << r.err;
    EXPECT_EQ(file_bytes(first.file(name + ".csv")), file_bytes(csv)) << name;

    // Into an empty directory, and over the records with --replace.
    r = cadenzo(second.path(), {"import", name, first.file(name + ".csv")});
    ASSERT_EQ(r.code, 0) << name << ": " << r.err;
    // Without --replace each row would count as already held and be skipped, and the export below
    // would match though nothing had been written. With it the records are taken out and put in
    // again from the program's own export.
    r = cadenzo(first.path(), {"import", "--replace", name, first.file(name + ".csv")});
    ASSERT_EQ(r.code, 0) << name << ": " << r.err;
    // From the second name on, again.csv exists in both directories, so this also needs --out to
    // overwrite a file completely: bytes left over from a longer export would show in the
    // comparison.
    for (const TempDir* d : {&first, &second}) {
      r = cadenzo(d->path(), {"export", name.c_str(), "--out", d->file("again.csv")});
      ASSERT_EQ(r.code, 0) << name << ": " << r.err;
      EXPECT_EQ(file_bytes(d->file("again.csv")), file_bytes(csv)) << name;
    }
  }
  // By now every data file in the first directory has been imported and then replaced. The counts
  // are those of one import (5 rides, not 10), and the key files must match the replaced records,
  // not the first ones.
  const Ran check = cadenzo(first.path(), {"check"});
  EXPECT_EQ(check.code, 0) << check.err;
  EXPECT_EQ(check.out,
            "cadenzo check: all sound: 4 riders, 2 bicycles, 5 rides, 2 gear set-ups and 4 "
            "weights; the 6 key files match them\n");
}

// A data file that does not exist is no error to export: the result is code 0 and the header row
// alone. The names are given as "gear" and "Calorie" because a data file's name is taken in either
// case.
TEST(DataRoundTrip, ExportWritesStandardOutputAndAMissingFileAsEmpty) {
  TempDir dir;
  Ran r = cadenzo(dir.path(), {"export", "gear"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "CH1,CH2,CH3,CH4,CH5,FW1,FW2,FW3,FW4,FW5,FW6,FW7,FW8,FW9,FW10,NAME,TEMP,WHEEL\r\n");
  EXPECT_TRUE(fs::is_empty(dir.path()));  // nothing made
  ASSERT_EQ(cadenzo(dir.path(), {"import", "CALORIE", fixture("CALORIE.csv")}).code, 0);
  r = cadenzo(dir.path(), {"export", "Calorie"});
  EXPECT_EQ(r.out, file_bytes(fixture("CALORIE.csv")));
}

// The values are matched by column name, so 12 goes to SPEED and 150.5 to WEIGHT although the
// header has them the other way round. The byte order mark must be dropped before the names are
// compared, or the first column would not be found. The empty line is no record, while the line
// with only a comma is one of two empty fields and gives 0.00,0: hence 3 weights. They come out by
// rising weight, not in the order of the input.
TEST(DataImport, ColumnsInAnyOrderAndLooserNumbersAreTakenAsTheyMean) {
  TempDir dir;
  write_file(dir.file("in.csv"),
             "\xEF\xBB\xBF"  // a byte order mark, as spreadsheets write
             "speed,Weight\n"
             " 12 ,150.5\n"
             "\n"
             "+3,\"0.5\"\n"
             ",\n");
  const Ran r = cadenzo(dir.path(), {"import", "CALORIE", dir.file("in.csv")});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "cadenzo import: 3 weights added to CALORIE.DAT\n");
  EXPECT_EQ(cadenzo(dir.path(), {"export", "CALORIE"}).out,
            crlf({"WEIGHT,SPEED", "0.00,0", "0.50,3", "150.50,12"}));
}

// A header without rows is a valid import of nothing, so unlike a refused import it ends with 0
// and leaves a data file behind.
TEST(DataImport, AHeaderOnlyFileAddsNothingAndMakesTheFile) {
  TempDir dir;
  write_file(dir.file("in.csv"), "WEIGHT,SPEED\r\n");
  const Ran r = cadenzo(dir.path(), {"import", "CALORIE", dir.file("in.csv")});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "cadenzo import: 0 weights added to CALORIE.DAT\n");
  EXPECT_TRUE(fs::exists(dir.file("CALORIE.DAT")));
}

// Every bad value of every bad row is reported with the line its record
// starts on (a field holding a line break makes the next start later), and
// nothing is written: not the good rows, not even the missing data file.
TEST(DataImport, EveryBadRowIsReportedAndNothingIsWritten) {
  const std::string header = "PREVMILE,DATE,MILE,HOUR,MIN,SEC,TTEMP,BIKE,C1,C2,C3,C4";
  const std::string bad = crlf({
      header,
      "0.00,2024-01-01,1.00,0,0,0,0.00,good,,,,",
      "0.00,2024-02-30,1.005,1.5,x,,0,b,\"a\r\nb\",,,",
      "0.00,1700-01-01,10000000.00,1000,0,0,0,\u20acuro,,,,",
      "0.00,2024-1-1,-1,0,0,0,0,abcdefghijklmnopqrstuvwxyz,,,,",
      "0.00,#x,1,0,0,0,0,\xC3,,,,",
      "0.00,#99999999999,1,0,0,0,0,b,,,",
      "0.00,2024-01-02,2.00,0,0,0,0.00,good too,,,,",
  });
  const std::string expected_err =
      "in.csv:3: field DATE: is not a real date\n"
      "in.csv:3: field MILE: has more than 2 decimals\n"
      "in.csv:3: field HOUR: has decimals, and the field holds whole numbers\n"
      "in.csv:3: field MIN: is not a number\n"
      "in.csv:3: field C1: holds U+000D, a character code page 437 lacks\n"
      "in.csv:5: field DATE: lies before 1801-01-01, the first date there is\n"
      "in.csv:5: field MILE: has more than 7 digits before the point\n"
      "in.csv:5: field HOUR: has more than 3 digits before the point\n"
      "in.csv:5: field BIKE: holds \u20ac (U+20AC), a character code page 437 lacks\n"
      "in.csv:6: field DATE: is not a date (YYYY-MM-DD)\n"
      "in.csv:6: field MILE: is negative, and the field holds no negative numbers\n"
      "in.csv:6: field BIKE: is longer than 25 characters (it has 26)\n"
      "in.csv:7: field DATE: is not a day number ('#' and digits)\n"
      "in.csv:7: field BIKE: is not valid UTF-8\n"
      "in.csv:8: has 11 fields where the header has 12\n"
      "cadenzo import: nothing imported: 5 bad rows in in.csv\n";
  TempDir dir;
  write_file(dir.file("in.csv"), bad);
  testkit::ScopedCwd here(dir.path());
  // The data directory is a subdirectory of its own, so that in.csv does not count when it is
  // tested for being empty. Running from its parent lets the messages name the input as plain
  // in.csv.
  fs::create_directory("empty");
  Ran r = cadenzo("empty", {"import", "LOG", "in.csv"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, expected_err);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(fs::is_empty("empty")) << "a data file was left behind";

  // Into a file that holds rides already: they stay as they were.
  ASSERT_EQ(cadenzo(".", {"import", "LOG", fixture("LOG.csv")}).code, 0);
  r = cadenzo(".", {"import", "LOG", "in.csv"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, expected_err);
  // The rows have to be judged before the old records are cleared. If --replace emptied LOG.DAT
  // first, the export below would no longer give the five rides of the fixture.
  r = cadenzo(".", {"import", "LOG", "--replace", "in.csv"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(cadenzo(".", {"export", "LOG"}).out, file_bytes(fixture("LOG.csv")));
  // The exit code is of no use here, because check also reports the four data files this directory
  // lacks. Only a line that names LOG would mean that the refused imports harmed it.
  EXPECT_EQ(cadenzo(".", {"check"}).err.find("LOG"), std::string::npos);
}

TEST(DataImport, AFileThatIsNoCsvStopsAtTheLineThatShowsIt) {
  TempDir dir;
  const std::string kTooLong = "in.csv:";
  const struct {
    const char* what;
    std::string bytes;
    std::string err;
  } kCases[] = {
      {"a quote inside a field", "WEIGHT,SPEED\r\n1,2\r\n3,4\"5\r\n",
       "in.csv:3: not valid CSV: a quote inside a field that does not begin with one, or after the "
       "quote that ends one\ncadenzo import: nothing imported\n"},
      {"a quote never closed", "WEIGHT,SPEED\r\n1,2\r\n\"3,4\r\n5,6\r\n",
       "in.csv:3: not valid CSV: a quoted field is not closed\ncadenzo import: nothing imported\n"},
      {"no header", "",
       "in.csv: no header row: its first line must name the fields\n"
       "cadenzo import: nothing imported\n"},
      // Longer than any record of a data file can be (twice BIKE's longest).
      {"a line that never ends", "WEIGHT,SPEED\r\n1,2\r\n" + std::string(200000, '7'),
       kTooLong + "3: a record longer than 4020 bytes\ncadenzo import: nothing imported\n"},
      {"a quoted field that never ends",
       "WEIGHT,SPEED\r\n1,2\r\n3,4\r\n\"" + std::string(100000, '\n'),
       kTooLong + "4: a record longer than 4020 bytes\ncadenzo import: nothing imported\n"},
      {"many short fields", "WEIGHT,SPEED\r\n" + std::string(100000, ','),
       kTooLong + "2: a record longer than 4020 bytes\ncadenzo import: nothing imported\n"},
  };
  // All cases share one directory, and each overwrites in.csv. That works because no case may
  // leave a CALORIE.DAT for the next to find.
  for (const auto& c : kCases) {
    write_file(dir.file("in.csv"), c.bytes);
    testkit::ScopedCwd here(dir.path());
    const Ran r = cadenzo(".", {"import", "CALORIE", "in.csv"});
    EXPECT_EQ(r.code, 1) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_FALSE(fs::exists(dir.file("CALORIE.DAT"))) << c.what;
  }
}

// Names are compared without regard to case, so weight repeats WEIGHT, but the message shows the
// column as it was typed. Both faults of the header are reported in one run, and the rows under it
// are not judged.
TEST(DataImport, EachColumnOfTheHeaderMustNameAFieldOnce) {
  TempDir dir;
  write_file(dir.file("in.csv"), "WEIGHT,SPEEDS,weight\r\n1,2,3\r\n");
  testkit::ScopedCwd here(dir.path());
  const Ran r = cadenzo(".", {"import", "CALORIE", "in.csv"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "in.csv:1: column SPEEDS is no field of CALORIE.DAT\n"
            "in.csv:1: column weight appears twice\n"
            "cadenzo import: nothing imported\n");
  EXPECT_FALSE(fs::exists("CALORIE.DAT"));
}

TEST(DataImport, ReplaceStartsThePositionsAgainAt1) {
  TempDir dir;
  ASSERT_EQ(cadenzo(dir.path(), {"import", "LOG", fixture("LOG.csv")}).code, 0);
  // The later date stands first, so that the order of the rows differs from the order by date and
  // the positions below can tell which of them was followed.
  write_file(dir.file("two.csv"), crlf({"DATE,MILE,HOUR,MIN,SEC,TTEMP,BIKE,C1,C2,C3,C4,PREVMILE",
                                        "2001-01-02,2.00,0,0,0,0.00,b,,,,,0.00",
                                        "2001-01-01,1.00,0,0,0,0.00,a,,,,,0.00"}));
  const Ran r = cadenzo(dir.path(), {"import", "LOG", dir.file("two.csv"), "--replace"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "cadenzo import: LOG.DAT now holds the 2 rides of " + dir.file("two.csv") + "\n");
  // Positions follow the rows of the CSV: b, the later ride, gets 1. Had the positions gone on
  // from the five rides replaced, they would be 6 and 7.
  EXPECT_EQ(query_rows(dir.file("LOG.DAT"), "SELECT POS, BIKE FROM RECORD ORDER BY POS"),
            (std::vector<std::string>{"1|b", "2|a"}));
  // Five rides went and two came, yet FREE holds no row: none of the old positions is carried over
  // into the replaced file.
  EXPECT_EQ(query_rows(dir.file("LOG.DAT"), "SELECT count(*) FROM FREE"),
            std::vector<std::string>{"0"});
}

// --replace under a power loss at each step (tests/testkit/files/power_loss.h):
// the rides are the old ones or the new ones, never a part of either, and
// once the command has returned, the new ones.
TEST(DataImport, ReplaceUnderAPowerLossLeavesTheOldRidesOrTheNew) {
  // The new CSV is kept outside the data directory, so the command's input is not among the files
  // it replaces.
  TempDir dir, csv;
  ASSERT_EQ(cadenzo(dir.path(), {"import", "LOG", fixture("LOG.csv")}).code, 0);
  const std::string old_rides = file_bytes(fixture("LOG.csv"));
  // These rides are written just as export gives them, in order of date and with the average
  // filled in (1 mile in 3 minutes is 20.00), so the same text serves as input and as expected
  // output. Three rides against the old five make a mixture of the two differ from both.
  const std::string new_rides =
      crlf({"PREVMILE,DATE,MILE,HOUR,MIN,SEC,TTEMP,BIKE,C1,C2,C3,C4",
            "0.00,2001-01-01,1.00,0,3,0,20.00,a,,,,", "0.00,2001-01-02,2.00,0,6,0,20.00,b,,,,",
            "0.00,2001-01-03,3.00,0,9,0,20.00,c,,,,"});
  write_file(csv.file("new.csv"), new_rides);
  // absent_or_complete below is given bare file names, which are looked up in the current
  // directory.
  testkit::ScopedCwd in_data(dir.path());
  const int runs = lose_power_at_every_step(
      [&] {
        return run_companion(
                   {"--data", dir.path(), "import", "--replace", "LOG", csv.file("new.csv")}) == 0;
      },
      [&](const PowerLoss& p) {
        // Each file as the next open finds it, a crash's journal rolled back
        // (which the read-only export leaves to a command that writes).
        for (const char* f : {"LOG.DAT", "LOG.K01"})
          EXPECT_EQ(absent_or_complete(f), "") << "power lost at step " << p.step;
        // A journal still lying beside LOG.DAT would make this export fail with WRITE NOT
        // FINISHED, so the loop above has to come first.
        const Ran r = cadenzo(dir.path(), {"export", "LOG"});
        ASSERT_EQ(r.code, 0) << "power lost at step " << p.step << ": " << r.err;
        // A command that has reported success has promised the new rides, so the old ones no
        // longer pass. Before that the loss may fall on either side of the commit, and either set
        // is right.
        if (p.finished) {
          EXPECT_EQ(r.out, new_rides) << "power lost after the command returned";
        } else {
          EXPECT_TRUE(r.out == old_rides || r.out == new_rides)
              << "power lost at step " << p.step << ":\n"
              << r.out;
        }
      });
  // The number of runs is put in the test's report for information only; no expectation depends on
  // it.
  RecordProperty("runs", runs);
}

// Both the input and the --out file are given as bare names, and the two directories are kept
// apart so that a path taken from the data directory would fail: w.csv would not be found there,
// and out.csv would turn up in it.
TEST(DataImport, RelativePathsAreTakenFromWhereCadenzoStarted) {
  TempDir start, data;
  write_file(start.file("w.csv"), crlf({"WEIGHT,SPEED", "1.00,2"}));
  testkit::ScopedCwd here(start.path());
  ASSERT_EQ(cadenzo(data.path(), {"import", "calorie", "w.csv"}).code, 0);
  ASSERT_EQ(cadenzo(data.path(), {"export", "calorie", "--out", "out.csv"}).code, 0);
  EXPECT_EQ(file_bytes(start.file("out.csv")), crlf({"WEIGHT,SPEED", "1.00,2"}));
  EXPECT_FALSE(fs::exists(data.file("out.csv")));
}

// The views, read by another SQLite program, show the values the CSV holds.
TEST(DataViews, ShowTheRecordsAsTheCsvDoes) {
  TempDir dir;
  fill(dir.path());
  // query_rows joins the columns with bars and writes NULL as a word, which tells a missing date
  // from an empty text, shown as nothing between two bars. The ride without a date gives NULL,
  // while a day number that is no date stays readable as #-5. Numbers keep the decimals of their
  // field, so 20 miles reads 20.00.
  EXPECT_EQ(query_rows(dir.file("LOG.DAT"), "SELECT * FROM rides ORDER BY rowid"),
            (std::vector<std::string>{
                "0.00|#-5|1.00|0|10|0|6.00|Raleigh|a day that is no date|||",
                "0.00|NULL|0.00|0|0|0|0.00||no date at all|||",
                "12.50|1992-05-01|20.00|1|0|0|20.00|Colnago|windy, cold|he said \"hills\"||",
                "0.00|1992-05-01|12.34|0|45|30|16.30|Peugeot|  leading blanks kept|||",
                "-3.25|2024-02-29|9999999.99|999|59|59|999.99|Gitane \u2554\u2550\u2557|"
                "Cr\u00e8me br\u00fbl\u00e9e stop|\u00bd way: 25\u00b0|\u2400\u263a|\"x\"",
            }));
  // The riders include both ends of the dates, 1801-01-01 and 9999-12-31, and one with no birth
  // date, which must be NULL and not the first date there is.
  EXPECT_EQ(
      query_rows(dir.file("PERSON.DAT"),
                 "SELECT NAME, BDATE, PREVMILE, AGE, UPPER, LOWER FROM riders ORDER BY rowid"),
      (std::vector<std::string>{"  Zo\u00eb Leading|1970-05-01|1234567.89|54|0.85|0.65",
                                "anna|NULL|0.00|0|0.00|0.00", "Bert|1801-01-01|0.01|999|9.99|0.01",
                                "\u00dcnal|9999-12-31|0.00|0|0.00|0.00"}));
  EXPECT_EQ(query_rows(dir.file("BIKE.DAT"), "SELECT NAME, COLOR, PREVMILE, OTHER FROM bikes"),
            (std::vector<std::string>{"Colnago|red, white|15000.50|the \"reserved\" field",
                                      "Peugeot PX-10||0.00|"}));
  EXPECT_EQ(query_rows(dir.file("GEAR.DAT"), "SELECT NAME, CH1, FW10, TEMP, WHEEL FROM gears"),
            (std::vector<std::string>{"compact|50|28|-5|26.50", "Road|52|0|0|27.00"}));
  EXPECT_EQ(query_rows(dir.file("CALORIE.DAT"), "SELECT * FROM weights"),
            (std::vector<std::string>{"0.00|0", "0.01|0", "150.00|12", "999.99|-999"}));
}

}  // namespace
}  // namespace cz::testkit
