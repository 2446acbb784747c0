// cadenzo import of files written by hand or by other tools: the fields a
// header leaves out, a ride's average speed worked out as the ride form
// does, rows the file holds already, negative numbers only where a field
// holds them, input that never ends, and messages that show the control
// characters a file name or header holds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/companion/data/data_kit.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {
namespace {

const std::string kLogHeader = "PREVMILE,DATE,MILE,HOUR,MIN,SEC,TTEMP,BIKE,C1,C2,C3,C4";

// Each CSV into an empty directory, then the file as export writes it.
TEST(DataImportByHand, FieldsLeftOutAreBlankOrZeroAndTheAverageIsTheFormsRule) {
  const struct {
    const char* what;
    const char* name;
    std::string csv;
    std::string exported;
  } cases[] = {
      {"a ride log without TTEMP, SEC, PREVMILE or comments, in small letters", "LOG",
       "date,Mile,hour,min,bike\n2024-05-01,20,1,0,Colnago\n2024-05-02,10.5,0,30,\n",
       crlf({kLogHeader, "0.00,2024-05-01,20.00,1,0,0,20.00,Colnago,,,,",
             "0.00,2024-05-02,10.50,0,30,0,21.00,,,,,"})},
      {"an empty TTEMP is worked out, a given one kept", "LOG",
       "DATE,MILE,HOUR,MIN,SEC,TTEMP\n2024-05-01,16.27,1,0,0,\n2024-05-02,1,1,0,0,33.30\n"
       "2024-05-03,5,0,0,0, \n",
       crlf({kLogHeader, "0.00,2024-05-01,16.27,1,0,0,16.30,,,,,",
             "0.00,2024-05-02,1.00,1,0,0,33.30,,,,,", "0.00,2024-05-03,5.00,0,0,0,0.00,,,,,"})},
      {"riders named and nothing more", "PERSON", "Name\nanna\n",
       crlf({"NAME,ADDR,CITY,STATE,ZIP,BDATE,PREVMILE,PHONE,AGE,UPPER,LOWER",
             "anna,,,,,,0.00,,0,0.00,0.00"})},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_file(dir.file("in.csv"), c.csv);
    const Ran r = cadenzo(dir.path(), {"import", c.name, dir.file("in.csv")});
    ASSERT_EQ(r.code, 0) << c.what << ": " << r.err;
    EXPECT_EQ(cadenzo(dir.path(), {"export", c.name}).out, c.exported) << c.what;
  }
}

TEST(DataImportByHand, RowsTheFileHoldsAlreadyAreSkippedAndCounted) {
  TempDir dir;
  const std::string log = fixture("LOG.csv");
  const std::string exported = file_bytes(log);
  ASSERT_EQ(cadenzo(dir.path(), {"import", "LOG", log}).code, 0);
  Ran r = cadenzo(dir.path(), {"import", "LOG", log});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "cadenzo import: 0 rides added to LOG.DAT; 5 rows already in LOG.DAT, skipped\n");
  EXPECT_EQ(cadenzo(dir.path(), {"export", "LOG"}).out, exported);

  // One new ride among two the log holds; a CSV's own two equal rows are
  // two rides, since the file did not hold them.
  write_file(
      dir.file("more.csv"),
      crlf({kLogHeader, "0.00,1992-05-01,12.34,0,45,30,16.30,Peugeot,  leading blanks kept,,,",
            "0.00,2025-01-01,3.00,0,10,0,18.00,Raleigh,,,,",
            "0.00,2025-01-01,3.00,0,10,0,18.00,Raleigh,,,,",
            "0.00,#-5,1.00,0,10,0,6.00,Raleigh,a day that is no date,,,"}));
  r = cadenzo(dir.path(), {"import", "LOG", dir.file("more.csv")});
  EXPECT_EQ(r.out,
            "cadenzo import: 2 rides added to LOG.DAT; 2 rows already in LOG.DAT, skipped\n");
  r = cadenzo(dir.path(), {"import", "LOG", dir.file("more.csv")});
  EXPECT_EQ(r.out,
            "cadenzo import: 0 rides added to LOG.DAT; 4 rows already in LOG.DAT, skipped\n");
  r = cadenzo(dir.path(), {"import", "LOG", "--keep-duplicates", log});
  EXPECT_EQ(r.out, "cadenzo import: 5 rides added to LOG.DAT\n");
  EXPECT_EQ(query_rows(dir.file("LOG.DAT"), "SELECT count(*) FROM RECORD"),
            std::vector<std::string>{"12"});
}

// A value its field cannot hold is refused as the forms refuse it: beyond its
// digits, or negative where the field holds no negative number; only the
// reserved numbers, which no form edits, take one.
TEST(DataImportByHand, AValueIsTakenOnlyWhereItsFieldHoldsIt) {
  const struct {
    const char* name;
    std::string csv;
    std::string err;  // empty: taken
  } cases[] = {
      {"LOG", "DATE,MILE\n2024-05-01,-5\n",
       "in.csv:2: field MILE: is negative, and the field holds no negative numbers\n"},
      {"LOG", "DATE,HOUR\n2024-05-01,-3\n",
       "in.csv:2: field HOUR: is negative, and the field holds no negative numbers\n"},
      {"LOG", "DATE,PREVMILE\n2024-05-01,1000000000\n",
       "in.csv:2: field PREVMILE: has more than 7 digits before the point\n"},
      {"LOG", "DATE,PREVMILE\n2024-05-01,-1000000000.00\n",
       "in.csv:2: field PREVMILE: has more than 7 digits before the point\n"},
      {"LOG", "DATE,PREVMILE\n2024-05-01,1e9\n", "in.csv:2: field PREVMILE: is not a number\n"},
      {"PERSON", "NAME,PREVMILE\nanna,99999999999999999999999\n",
       "in.csv:2: field PREVMILE: has more than 7 digits before the point\n"},
      {"PERSON", "NAME,LOWER\nanna,-0.01\n",
       "in.csv:2: field LOWER: is negative, and the field holds no negative numbers\n"},
      {"GEAR", "NAME,CH1\nroad,-39\n",
       "in.csv:2: field CH1: is negative, and the field holds no negative numbers\n"},
      {"CALORIE", "WEIGHT,SPEED\n-1,0\n",
       "in.csv:2: field WEIGHT: is negative, and the field holds no negative numbers\n"},
      {"LOG", "DATE,PREVMILE,MILE\n2024-05-01,-9999999.99,9999999.99\n", ""},
      {"PERSON", "NAME,LOWER\nanna,-0.00\n", ""},
      {"GEAR", "NAME,TEMP\nroad,-99999\n", ""},
      {"CALORIE", "WEIGHT,SPEED\n150,-3\n", ""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    write_file(dir.file("in.csv"), c.csv);
    testkit::ScopedCwd here(dir.path());
    const Ran r = cadenzo(".", {"import", c.name, "in.csv"});
    if (c.err.empty()) {
      EXPECT_EQ(r.code, 0) << c.csv << r.err;
      continue;
    }
    EXPECT_EQ(r.code, 1) << c.csv;
    EXPECT_EQ(r.err, c.err + "cadenzo import: nothing imported: 1 bad row in in.csv\n") << c.csv;
  }
}

TEST(DataImportByHand, InputThatNeverEndsARecordIsRefusedAtOnce) {
  TempDir dir;
  const Ran r = cadenzo(dir.path(), {"import", "PERSON", "/dev/zero"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "/dev/zero:1: a record longer than 4020 bytes\ncadenzo import: nothing imported\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Nothing from outside reaches the terminal as a control character: each is
// shown by its number, a byte that is no UTF-8 as \xHH.
TEST(DataMessages, ControlCharactersFromOutsideAreShownByNumber) {
  TempDir dir;
  write_file(dir.file("in.csv"), "WEIGHT,\x1b]0;pwned\a\r\n");
  testkit::ScopedCwd here(dir.path());
  const struct {
    std::vector<std::string> args;
    int code;
    std::string err;
  } cases[] = {
      {{"import", "CALORIE", "in.csv"},
       1,
       "in.csv:1: column U+001B]0;pwnedU+0007 is no field of CALORIE.DAT\n"
       "cadenzo import: nothing imported\n"},
      {{"import", "CALORIE", "a\x1b[31m\x9b.csv"},
       1,
       "cadenzo import: cannot read aU+001B[31m\\x9B.csv: No such file or directory\n"},
      {{"export", "LOG", "--out", "no\x1b[2J/out.csv"},
       1,
       "cadenzo export: cannot write 'noU+001B[2J/out.csv': No such file or directory\n"},
      {{"export", "\x1b[31m\xc2\x9b"},
       2,
       "cadenzo export: NAME: no data file U+001B[31mU+009B (PERSON, BIKE, LOG, GEAR, CALORIE)\n"
       "Try 'cadenzo export --help'.\n"},
  };
  for (const auto& c : cases) {
    const Ran r = cadenzo(".", c.args);
    EXPECT_EQ(r.code, c.code) << escaped(c.args.back());
    EXPECT_EQ(r.err, c.err) << escaped(c.args.back());
  }
}

}  // namespace
}  // namespace cz::testkit
