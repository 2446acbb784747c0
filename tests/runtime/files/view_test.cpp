// The view beside the records: what another SQLite tool reads there, that it
// cannot write through it, and what becomes of a data file made before it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/dates.h"
#include "runtime/errors.h"
#include "runtime/files/files.h"
#include "runtime/files/testing.h"
#include "tests/runtime/files/test_file.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {
namespace {

void add_record(const std::string& name, std::int64_t weight_scaled, std::int32_t date,
                std::int64_t miles_scaled, const std::string& code) {
  clear(SAMPLE);
  SAM.NAME = name;
  SAM.WEIGHT.set_scaled(weight_scaled);
  SAM.DATE = date;
  SAM.AGE = 42;
  SAM.MILES.set_scaled(miles_scaled);
  SAM.CODE = code;
  add(SAMPLE);
  ASSERT_EQ(errorcode(), 0) << error();
}

TEST(View, ShowsEachValueAsAPersonReadsIt) {
  DataDir dir;
  add_record("  lead", 1250, 4, 0, "\x82");     // leading blanks kept; é
  add_record("neg", -325, 0, -5, "\xC4\xB3");   // no date; box drawing
  add_record("ends", 99999, kLastDay, 99, "");  // the last day
  add_record("lo", -99999, 3, 999999999, "x");  // no date: before the first day
  add_record("hi", 5, kLastDay + 1, -100, "");  // no date: after the last day
  add_record("minus", 0, -7, 100000, "");
  close(SAMPLE);
  EXPECT_EQ(query_rows("SAMPLE.DAT", "SELECT * FROM samples ORDER BY NAME"),
            (std::vector<std::string>{
                "  lead|12.50|1801-01-01|42|0.00|\u00e9",
                "ends|999.99|9999-12-31|42|0.99|",
                "hi|0.05|#2994627|42|-1.00|",
                "lo|-999.99|#3|42|9999999.99|x",
                "minus|0.00|#-7|42|1000.00|",
                "neg|-3.25|NULL|42|-0.05|\u2500\u2502",
            }));
  EXPECT_EQ(query_rows("SAMPLE.DAT", "SELECT typeof(AGE), typeof(WEIGHT) FROM samples LIMIT 1"),
            std::vector<std::string>{"integer|text"});
}

// The view's dates are the program's dates, checked over the whole range.
TEST(View, DatesAreTheDayNumbersDates) {
  DataDir dir;
  std::vector<std::int32_t> days = {kFirstDay, kLastDay};
  for (std::int32_t d = kFirstDay; d < kLastDay; d += 9973) days.push_back(d);
  std::vector<std::string> expected;
  add_all(SAMPLE, [&, i = std::size_t{0}]() mutable {
    if (i == days.size()) return false;
    clear(SAMPLE);
    SAM.DATE = days[i++];
    return true;
  });
  ASSERT_EQ(errorcode(), 0);
  for (std::int32_t d : days) {
    const CivilDate c = civil_from_day_number(d);
    char iso[16];
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02d", c.year, c.month, c.day);
    expected.push_back(std::string(iso));
  }
  close(SAMPLE);
  EXPECT_EQ(query_rows("SAMPLE.DAT", "SELECT DATE FROM samples"), expected);
}

TEST(View, CannotBeWrittenThrough) {
  DataDir dir;
  add_sample("anna");
  close(SAMPLE);
  EXPECT_NE(sql_rc("SAMPLE.DAT", "INSERT INTO samples(NAME) VALUES ('x')"), 0);
  EXPECT_NE(sql_rc("SAMPLE.DAT", "UPDATE samples SET NAME = 'x'"), 0);
  EXPECT_NE(sql_rc("SAMPLE.DAT", "DELETE FROM samples"), 0);
  open(SAMPLE);
  EXPECT_EQ(errorcode(), 0) << files_testing::error_detail();
  EXPECT_EQ(names_in_key_order(), "anna ");
}

// A data file of the current format made before the view was part of it:
// open asks for the rebuild start-up makes, and build copies the file with
// its view, every record, position and free position kept.
TEST(View, ADataFileWithoutItIsGivenItByBuild) {
  DataDir dir;
  add_sample("anna", 1.5, 100);
  const std::int32_t gone = add_sample("gone");
  add_sample("carl");
  get(SAMPLE, gone);
  del(SAMPLE);
  close(SAMPLE);
  sql("SAMPLE.DAT", "DROP VIEW samples");
  const std::vector<std::string> file_id = query_rows("SAMPLE.DAT", "SELECT FILE_ID FROM META");

  open(SAMPLE);
  EXPECT_EQ(errorcode(), kKeyFileMustBeRebuilt);
  build(SAMPLE);
  ASSERT_EQ(errorcode(), 0) << files_testing::error_detail();
  EXPECT_EQ(physical_positions(SAMPLE), (std::vector<std::int32_t>{1, 3}));
  EXPECT_EQ(names_in_key_order(), "anna carl ");
  EXPECT_EQ(add_sample("dan"), 2);  // the free position is still free
  close(SAMPLE);
  open(SAMPLE);
  EXPECT_EQ(errorcode(), 0) << files_testing::error_detail();
  close(SAMPLE);
  EXPECT_EQ(query_rows("SAMPLE.DAT", "SELECT NAME, WEIGHT, DATE FROM samples ORDER BY NAME"),
            (std::vector<std::string>{"anna|1.50|1801-04-07", "carl|0.00|NULL", "dan|0.00|NULL"}));
  EXPECT_EQ(query_rows("SAMPLE.DAT", "SELECT FILE_ID FROM META"), file_id);
}

TEST(View, AnotherViewInItsPlaceIsAnotherLayout) {
  DataDir dir;
  close(SAMPLE);
  sql("SAMPLE.DAT", "DROP VIEW samples; CREATE VIEW samples AS SELECT NAME FROM RECORD");
  open(SAMPLE);
  EXPECT_EQ(errorcode(), kInvalidRecordLayout);
  build(SAMPLE);
  EXPECT_EQ(errorcode(), kInvalidRecordLayout);
}

}  // namespace
}  // namespace cz::testkit
