// verify(): every record read and checked, each key file compared with the
// records entry by entry, and nothing written; and replace_all(), every
// record replaced in one change.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/errors.h"
#include "runtime/files/files.h"
#include "runtime/files/testing.h"
#include "tests/runtime/files/test_file.h"

namespace cz::testkit {
namespace {

using Positions = std::vector<std::int32_t>;

std::string bad_values(const Verification& v) {
  std::string s;
  for (const auto& b : v.bad_values)
    s += std::to_string(b.position) + " " + b.field + " " + b.reason + "; ";
  return s;
}

TEST(Verify, ASoundFileIsSoundAndEveryKeyFileCompared) {
  DataDir dir;
  populate(300);
  const Verification v = verify(SAMPLE);
  EXPECT_TRUE(v.sound()) << bad_values(v);
  EXPECT_EQ(v.records, 300);
  ASSERT_EQ(v.keys.size(), 2u);
  for (const auto& k : v.keys) {
    EXPECT_TRUE(k.compared) << k.name;
    EXPECT_EQ(k.entries, 300) << k.name;
    EXPECT_EQ(k.distrust, "") << k.name;
  }
  EXPECT_EQ(v.keys[1].name, "SAMPLE.K02");
  EXPECT_FALSE(v.mended_by_build());
}

// Each damage, made by another SQLite tool to a file of five records, and
// what verify must find; build mends exactly the cases of key files.
TEST(Verify, FindsWhatIsWrongInPlainWords) {
  const std::string kStale = "is stamped for other records than the data file holds";
  const std::string kUnchecked = "PRAGMA ignore_check_constraints = 1; ";
  const struct {
    const char* what;
    const char* file;
    std::string sql;
    std::string bad;  // bad_values()
    std::string k01_distrust;
    Positions k01_without_entry, k01_without_record;
    bool mended_by_build;
  } kCases[] = {
      {"an entry deleted",
       "SAMPLE.K01",
       "DELETE FROM KEY WHERE POS = 2",
       "",
       kStale,
       {2},
       {},
       true},
      {"an entry added",
       "SAMPLE.K01",
       "INSERT INTO KEY VALUES (x'41', 9)",
       "",
       kStale,
       {},
       {9},
       true},
      {"an entry's value changed",
       "SAMPLE.K01",
       "UPDATE KEY SET VALUE = x'41' WHERE POS = 3",
       "",
       kStale,
       {3},
       {3},
       true},
      {"a key file not closed",
       "SAMPLE.K01",
       "UPDATE META SET CLOSED = 0",
       "",
       "was not closed by the program that last wrote it",
       {},
       {},
       true},
      {"a character code page 437 lacks",
       "SAMPLE.DAT",
       kUnchecked + "UPDATE RECORD SET CODE = '\u20ac' WHERE POS = 4",
       "4 CODE holds a character code page 437 lacks; ",
       kStale,
       {},
       {},
       false},
      {"a text too long, in the key",
       "SAMPLE.DAT",
       kUnchecked + "UPDATE RECORD SET NAME = 'ninechars' WHERE POS = 1",
       "1 NAME is longer than 8 characters; ",
       kStale,
       {1},
       {1},
       false},
      {"a number of too many digits",
       "SAMPLE.DAT",
       kUnchecked + "UPDATE RECORD SET MILES = 1000000000 WHERE POS = 5",
       "5 MILES has more than 9 digits; ",
       kStale,
       {},
       {},
       false},
  };
  for (const auto& c : kCases) {
    DataDir dir;
    for (const char* name : {"anna", "bert", "carl", "dora", "emil"}) add_sample(name);
    close(SAMPLE);
    sql(c.file, c.sql);
    const std::string before = file_bytes("SAMPLE.DAT") + file_bytes("SAMPLE.K01");
    Verification v = verify(SAMPLE);
    EXPECT_EQ(file_bytes("SAMPLE.DAT") + file_bytes("SAMPLE.K01"), before) << c.what;
    EXPECT_FALSE(v.sound()) << c.what;
    EXPECT_EQ(v.records, 5) << c.what;
    EXPECT_EQ(bad_values(v), c.bad) << c.what;
    ASSERT_EQ(v.keys.size(), 2u) << c.what;
    EXPECT_EQ(v.keys[0].distrust, c.k01_distrust) << c.what;
    EXPECT_EQ(v.keys[0].without_entry, c.k01_without_entry) << c.what;
    EXPECT_EQ(v.keys[0].without_record, c.k01_without_record) << c.what;
    EXPECT_TRUE(v.keys[0].compared) << c.what;
    EXPECT_EQ(v.mended_by_build(), !c.k01_distrust.empty()) << c.what;
    build(SAMPLE);
    v = verify(SAMPLE);
    EXPECT_EQ(v.sound(), c.mended_by_build) << c.what << ": " << files_testing::error_detail();
  }
}

TEST(Verify, MissingAndForeignFiles) {
  {
    DataDir dir;
    close(SAMPLE);
    std::remove("SAMPLE.K02");
    const Verification v = verify(SAMPLE);
    ASSERT_EQ(v.keys.size(), 2u);
    EXPECT_TRUE(v.keys[0].sound());
    EXPECT_EQ(v.keys[1].distrust, "is missing");
    EXPECT_FALSE(v.keys[1].compared);
    EXPECT_TRUE(v.mended_by_build());
  }
  {
    DataDir dir;
    close(SAMPLE);
    write_file("SAMPLE.K01", std::string(200, 'k'));
    const Verification v = verify(SAMPLE);
    EXPECT_EQ(v.keys[0].distrust, "is not an SQLite 3 database");
  }
  {
    DataDir dir;
    close(SAMPLE);
    std::remove("SAMPLE.DAT");
    const Verification v = verify(SAMPLE);
    EXPECT_EQ(v.unreadable, kFileNotFound);
    EXPECT_FALSE(v.sound());
    EXPECT_FALSE(v.mended_by_build());  // build cannot make records
  }
  {
    DataDir dir;
    close(SAMPLE);
    write_file("SAMPLE.DAT", std::string(8192, 'x'));
    const Verification v = verify(SAMPLE);
    EXPECT_EQ(v.unreadable, kInvalidDataFile);
  }
}

// A page of the records overwritten: SQLite's check of the pages finds it.
TEST(Verify, ADamagedPageIsFound) {
  DataDir dir;
  populate(3000);
  close(SAMPLE);
  std::string bytes = file_bytes("SAMPLE.DAT");
  ASSERT_GT(bytes.size(), 20u * 4096);
  for (std::size_t i = 10 * 4096 + 8; i < 11 * 4096; ++i) bytes[i] = '\x5a';
  write_file("SAMPLE.DAT", bytes);
  const Verification v = verify(SAMPLE);
  EXPECT_FALSE(v.damage.empty());
  EXPECT_FALSE(v.sound());
}

// A value damaged in the file's bytes, where SQLite sees nothing wrong (its
// record format holds any bytes as text): the reading of the records finds
// it, and the key entry its record no longer matches.
TEST(Verify, AValueDamagedBehindSQLitesBackIsFound) {
  DataDir dir;
  populate(200);
  get(SAMPLE, 120);
  SAM.NAME = "zqzqzq";
  put(SAMPLE);
  close(SAMPLE);
  std::string bytes = file_bytes("SAMPLE.DAT");
  const std::size_t at = bytes.find("zqzqzq");
  ASSERT_NE(at, std::string::npos);
  bytes[at] = '\xff';  // never a byte of UTF-8
  write_file("SAMPLE.DAT", bytes);
  const Verification v = verify(SAMPLE);
  EXPECT_TRUE(v.damage.empty());
  EXPECT_EQ(bad_values(v), "120 NAME is not valid UTF-8; ");
  ASSERT_EQ(v.keys.size(), 2u);
  EXPECT_EQ(v.keys[0].without_entry, Positions{120});
  EXPECT_EQ(v.keys[0].without_record, Positions{120});
  EXPECT_TRUE(v.keys[1].sound());
}

// A key file stays unclosed while a cadenzo writes its data file: with the
// data directory taken (the current one, by a child here) that is how it
// should be, and only without one is it a file the next start rebuilds.
TEST(Verify, AKeyFileUnclosedIsWrongOnlyWhenNoCadenzoHasTheDirectory) {
  DataDir dir;
  populate(30);
  close(SAMPLE);
  sql("SAMPLE.K01", "UPDATE META SET CLOSED = 0");
  EXPECT_EQ(verify(SAMPLE).keys[0].distrust, "was not closed by the program that last wrote it");
  HoldingChild cadenzo([] { return lock_data_directory(".").lock == DirectoryLock::kTaken; });
  ASSERT_TRUE(cadenzo.took_hold());
  const Verification v = verify(SAMPLE);
  EXPECT_TRUE(v.sound()) << v.keys[0].distrust;
  EXPECT_TRUE(v.keys[0].compared);
}

// A fill that adds the names one by one, and throws at `throw_at` if given.
std::function<bool()> names(std::vector<std::string> list, std::size_t throw_at = SIZE_MAX) {
  return [list, i = std::size_t{0}, throw_at]() mutable {
    if (i == throw_at) throw std::runtime_error("a bad row");
    if (i == list.size()) return false;
    clear(SAMPLE);
    SAM.NAME = list[i++];
    return true;
  };
}

TEST(ReplaceAll, RemovesEveryRecordAndStartsAgainAtPosition1) {
  DataDir dir;
  populate(50);
  get(SAMPLE, 7);
  del(SAMPLE);  // a free position, which goes too
  replace_all(SAMPLE, names({"zed", "amy"}));
  ASSERT_EQ(errorcode(), 0) << files_testing::error_detail();
  EXPECT_EQ(pointer(SAMPLE), 2);
  EXPECT_EQ(physical_positions(SAMPLE), (Positions{1, 2}));
  EXPECT_EQ(names_in_key_order(), "amy zed ");
  EXPECT_EQ(positions(SAMPLE_BYWEIGHT).size(), 2u);
  EXPECT_EQ(add_sample("bob"), 3);
  close(SAMPLE);
  EXPECT_TRUE(verify(SAMPLE).sound());

  replace_all(SAMPLE, names({}));
  ASSERT_EQ(errorcode(), 0);
  EXPECT_EQ(pointer(SAMPLE), 0);
  EXPECT_EQ(physical_positions(SAMPLE), Positions{});
  EXPECT_EQ(add_sample("one"), 1);
}

TEST(ReplaceAll, AFillThatThrowsLeavesEverythingAsItWas) {
  DataDir dir;
  add_sample("keep");
  add_sample("also");
  EXPECT_THROW(replace_all(SAMPLE, names({"a", "b", "c"}, 2)), std::runtime_error);
  EXPECT_THROW(add_all(SAMPLE, names({"a", "b", "c"}, 3)), std::runtime_error);
  EXPECT_EQ(names_in_key_order(), "also keep ");
  EXPECT_EQ(add_sample("next"), 3);
  close(SAMPLE);
  open(SAMPLE);
  EXPECT_EQ(errorcode(), 0) << files_testing::error_detail();
  EXPECT_EQ(names_in_key_order(), "also keep next ");
}

}  // namespace
}  // namespace cz::testkit
