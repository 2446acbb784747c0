// Many records as one change: stored as add() would store each, and all or
// none of them on the disk.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "runtime/errors.h"
#include "runtime/files/files.h"
#include "runtime/files/testing.h"
#include "tests/runtime/files/test_file.h"
#include "tests/testkit/files/fault_vfs.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {
namespace {

// A fill that adds the names one by one.
std::function<bool()> names(const std::vector<std::string>& list) {
  auto next = std::make_shared<std::size_t>(0);
  return [list, next] {
    if (*next == list.size()) return false;
    clear(SAMPLE);
    SAM.NAME = list[(*next)++];
    return true;
  };
}

TEST(AddAll, StoresEachRecordWhereAddWouldWithItsKeys) {
  DataDir dir;
  add_sample("keep");
  const std::int32_t gone = add_sample("gone");
  add_sample("stay");
  get(SAMPLE, gone);
  del(SAMPLE);  // position 2 is free again
  add_all(SAMPLE, names({"Cy", "al", "Bo"}));
  ASSERT_EQ(errorcode(), 0);
  EXPECT_EQ(pointer(SAMPLE), 5);  // the last one added
  EXPECT_EQ(physical_positions(SAMPLE), (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(names_in_key_order(), "al Bo Cy keep stay ");
  get(SAMPLE, 2);
  EXPECT_TRUE(SAM.NAME == "Cy");
}

TEST(AddAll, NothingToAddChangesNothing) {
  DataDir dir;
  add_sample("one");
  add_all(SAMPLE, [] { return false; });
  EXPECT_EQ(errorcode(), 0);
  EXPECT_EQ(names_in_key_order(), "one ");
  EXPECT_EQ(pointer(SAMPLE), 1);
}

// A bulk change does what the triggers it runs without would do (free
// positions taken out of FREE, a new stamp), and the triggers are on again
// after it: a delete frees its position, another tool's change is seen.
TEST(AddAll, LeavesFreePositionsStampAndTriggersAsSingleAddsWould) {
  DataDir dir;
  for (const char* name : {"a", "b", "c", "d"}) add_sample(name);
  for (std::int32_t p : {3, 1}) {
    get(SAMPLE, p);
    del(SAMPLE);
  }
  close(SAMPLE);
  const std::vector<std::string> stamp =
      testkit::query_rows("SAMPLE.DAT", "SELECT STAMP FROM META");
  add_all(SAMPLE, names({"e", "f", "g"}));
  ASSERT_EQ(errorcode(), 0);
  EXPECT_EQ(physical_positions(SAMPLE), (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
  get(SAMPLE, 2);
  del(SAMPLE);
  EXPECT_EQ(add_sample("h"), 2);
  EXPECT_EQ(add_sample("i"), 6);
  close(SAMPLE);
  EXPECT_EQ(testkit::query_rows("SAMPLE.DAT", "SELECT count(*) FROM FREE"),
            std::vector<std::string>{"0"});
  EXPECT_NE(testkit::query_rows("SAMPLE.DAT", "SELECT STAMP FROM META"), stamp);
  EXPECT_TRUE(verify(SAMPLE).sound());
  open(SAMPLE);
  add_all(SAMPLE, names({"j"}));
  sql("SAMPLE.DAT", "DELETE FROM RECORD WHERE POS = 1");  // another tool, while it is open
  clear(SAMPLE);
  add(SAMPLE);
  EXPECT_EQ(errorcode(), kKeyFileMustBeRebuilt);
}

// The disk fills at every point of a large change in turn: each failure
// posts 39 and leaves not one of the records behind, and nothing that the
// next open would have to rebuild.
TEST(AddAll, AFullDiskAnywhereLeavesNoneOfTheRecords) {
  DataDir dir;
  populate(200);
  close(SAMPLE);
  files_testing::use_vfs(FaultVfs::kName);
  FaultVfs& vfs = FaultVfs::instance();
  std::vector<std::string> many;
  for (int i = 0; i < 400; ++i) many.push_back("new" + std::to_string(i));
  int failures = 0;
  open(SAMPLE);
  ASSERT_EQ(errorcode(), 0);
  for (std::int64_t budget = 0;; budget += 16 * 1024) {
    vfs.fail_growth_after(budget, SQLITE_FULL);
    add_all(SAMPLE, names(many));
    const int code = errorcode();
    vfs.reset();
    if (code == 0) break;
    ++failures;
    ASSERT_EQ(code, kDiskFull) << "at budget " << budget;
    ASSERT_EQ(physical_positions(SAMPLE).size(), 200u) << "at budget " << budget;
    ASSERT_EQ(positions(SAMPLE_BYWEIGHT).size(), 200u) << "at budget " << budget;
    // A key file marked for writing before the disk filled is marked closed
    // again: the next open trusts them all, with nothing to rebuild.
    close(SAMPLE);
    open(SAMPLE);
    ASSERT_EQ(errorcode(), 0) << "at budget " << budget << ": " << files_testing::error_detail();
    ASSERT_LT(budget, 8 << 20) << "the change never succeeds";
  }
  EXPECT_GE(failures, 3);
  close(SAMPLE);
  files_testing::use_vfs("");
  open(SAMPLE);
  ASSERT_EQ(errorcode(), 0);
  EXPECT_EQ(positions(SAMPLE_BYNAME).size(), 600u);
}

// How many records the bulk change below gives before its process ends.
int g_records_before_the_end = 0;

// Adds g_records_before_the_end records in one bulk change and ends the
// process in the middle of it, as a kill or a crash would.
int ends_inside_a_bulk_change() {
  open(SAMPLE);
  if (errorcode() != 0) return 2;
  int given = 0;
  add_all(SAMPLE, [&] {
    if (given == g_records_before_the_end) _exit(0);
    clear(SAMPLE);
    SAM.NAME = "cut" + std::to_string(given++ % 10);
    return true;
  });
  return 3;  // not reached
}

// A bulk change cut short leaves a journal that is seen to be the data
// file's own and rolls the change back: cut before any page of the data file
// was written (its journal holds pages, the file is untouched), and after
// the page cache ran over and pages were written into the file.
TEST(AddAll, CutShortItIsRolledBackByTheNextOpen) {
  for (const int records : {10, 60000}) {
    DataDir dir;
    populate(200);
    close(SAMPLE);
    const std::string before = file_bytes("SAMPLE.DAT");
    g_records_before_the_end = records;
    ASSERT_EQ(in_child(ends_inside_a_bulk_change), 0) << records;
    ASSERT_FALSE(file_bytes("SAMPLE.DAT-journal").empty()) << records;
    if (records > 10) {
      EXPECT_NE(file_bytes("SAMPLE.DAT"), before) << "no page was written";
    }
    open(SAMPLE);
    if (errorcode() == kKeyFileMustBeRebuilt) build(SAMPLE);
    ASSERT_EQ(errorcode(), 0) << records << ": " << files_testing::error_detail();
    EXPECT_EQ(physical_positions(SAMPLE).size(), 200u) << records;
    EXPECT_EQ(positions(SAMPLE_BYNAME).size(), 200u) << records;
    close(SAMPLE);
    EXPECT_TRUE(verify(SAMPLE).sound()) << records;
  }
}

}  // namespace
}  // namespace cz::testkit
