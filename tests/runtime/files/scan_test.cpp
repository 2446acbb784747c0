// Reading a few fields of every record in physical order or in a key's
// order: the values next() would deliver, checked as next() checks them, the
// rest of the buffer, the current record and the sequence left alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/errors.h"
#include "runtime/files/files.h"
#include "runtime/program.h"
#include "tests/runtime/files/test_file.h"

namespace cz::testkit {
namespace {

struct Seen {
  std::string name;
  std::int32_t date;
  double miles;
  std::string code;  // not scanned: what the buffer held before
  friend bool operator==(const Seen&, const Seen&) = default;
};

std::int32_t add_full(const std::string& name, std::int32_t date, double miles,
                      const std::string& code) {
  clear(SAMPLE);
  SAM.NAME = name;
  SAM.DATE = date;
  SAM.MILES = miles;
  SAM.CODE = code;
  add(SAMPLE);
  EXPECT_EQ(errorcode(), 0) << error();
  return pointer(SAMPLE);
}

std::vector<Seen> scanned() {
  std::vector<Seen> out;
  scan_in_physical_order(SAMPLE, {&SAM.MILES, &SAM.NAME, &SAM.DATE}, [&] {
    out.push_back({std::string(SAM.NAME.trimmed()), SAM.DATE, SAM.MILES, SAM.CODE.str()});
  });
  return out;
}

// A position freed and used again puts the last record added first in
// physical order; a name outside ASCII goes through code page 437.
TEST(ScanInPhysicalOrder, DeliversTheNamedFieldsOfEveryRecordAsNextDoes) {
  DataDir dir;
  const std::int32_t first = add_full("a", 10, 1.25, "one");
  add_full("b", 20, 9999999.99, "two");
  add_full("c", -7, -0.01, "thr");
  get(SAMPLE, first);
  del(SAMPLE);
  add_full("\x84t\x82", 0, 0, "fou");  // "äté"

  std::vector<Seen> want;
  set(SAMPLE);
  for (next(SAMPLE); errorcode() == 0; next(SAMPLE))
    want.push_back({std::string(SAM.NAME.trimmed()), SAM.DATE, SAM.MILES, "xyz"});
  ASSERT_EQ(want.size(), 3u);
  EXPECT_EQ(want[0].name, "\x84t\x82");

  SAM.CODE = "xyz";
  EXPECT_EQ(scanned(), want);
  EXPECT_EQ(errorcode(), 0);
}

TEST(ScanInPhysicalOrder, LeavesTheBufferTheCurrentRecordAndTheSequence) {
  DataDir dir;
  add_full("b", 2, 2.5, "");
  add_full("a", 1, 1.25, "");
  add_full("c", 3, 4, "");
  set(SAMPLE_BYNAME);
  next(SAMPLE);  // "a"
  const std::int32_t current = pointer(SAMPLE);
  SAM.NAME = "mine";
  SAM.MILES = 7;
  EXPECT_EQ(scanned().size(), 3u);
  EXPECT_TRUE(SAM.NAME == "mine");
  EXPECT_EQ(SAM.MILES, 7);
  EXPECT_EQ(pointer(SAMPLE), current);
  next(SAMPLE);
  EXPECT_TRUE(SAM.NAME == "b");
}

TEST(ScanInPhysicalOrder, OpensAClosedFileAndAnEmptyOneCallsNothing) {
  DataDir dir;  // SAMPLE made and closed
  int calls = 0;
  scan_in_physical_order(SAMPLE, {&SAM.DATE}, [&] { ++calls; });
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(errorcode(), 0);
  populate(5);
  scan_in_physical_order(SAMPLE, {}, [&] { ++calls; });
  EXPECT_EQ(calls, 5);
}

// What another tool may store past the CHECK constraints (the table's
// STRICT types it cannot get past): each is refused by the scan exactly as
// next() refuses it, and the buffer is given back.
TEST(ScanInPhysicalOrder, AValueItsFieldCannotHoldEndsTheProgramAsNextDoes) {
  const Tampering kCases[] = {
      {"a decimal too wide", "MILES = 1000000000000"},
      {"a date beyond 32 bits", "DATE = 4294967296"},
      {"a text too long", "CODE = 'four'"},
      {"a character code page 437 lacks", "CODE = '\u20ac'"},
  };
  for (const auto& c : kCases) {
    DataDir dir;
    add_full("a", 1, 1, "");
    close(SAMPLE);
    sql("SAMPLE.DAT",
        std::string("PRAGMA ignore_check_constraints = 1; UPDATE RECORD SET ") + c.sql);
    open(SAMPLE);
    if (errorcode() != 0) build(SAMPLE);  // the key files follow the changed records
    ASSERT_EQ(errorcode(), 0) << c.what;
    SAM.NAME = "kept";
    EXPECT_EQ(report_of([] {
                scan_in_physical_order(SAMPLE, {&SAM.DATE, &SAM.MILES, &SAM.CODE}, [] {});
              }),
              "cadenzo: SCAN SAMPLE.DAT: error 36 INVALID DATA FILE")
        << c.what;
    EXPECT_TRUE(SAM.NAME == "kept") << c.what;
    EXPECT_EQ(report_of([] {
                set(SAMPLE);
                next(SAMPLE);
              }),
              "cadenzo: NEXT SAMPLE.DAT: error 36 INVALID DATA FILE")
        << c.what;
  }
}

// What a key-order scan of NAME and MILES delivers, with the unscanned CODE
// as the buffer holds it, until `stop_after` records (0: all of them).
struct KeyScan {
  std::vector<Seen> seen;
  std::int32_t last = 0;
};
KeyScan scanned_by_name(std::size_t stop_after = 0) {
  KeyScan out;
  const void* fields[] = {&SAM.MILES, &SAM.NAME};
  out.last = scan_in_key_order(SAMPLE_BYNAME, fields, [&] {
    out.seen.push_back({std::string(SAM.NAME.trimmed()), 0, SAM.MILES, SAM.CODE.str()});
    return out.seen.size() != stop_after;
  });
  return out;
}

// Equal names come in the order of their positions; the key orders letters
// without regard to case, and a name outside ASCII goes through code page
// 437.
TEST(ScanInKeyOrder, DeliversTheNamedFieldsInTheKeysOrderAsNextDoes) {
  DataDir dir;
  add_full("bert", 1, 1.25, "one");
  add_full("Anna", 2, 9999999.99, "two");
  const std::int32_t other_bert = add_full("bert", 3, -0.01, "thr");
  add_full("\x84t\x82", 4, 0, "fou");  // "äté"
  add_full("carl", 5, 7, "fiv");

  std::vector<Seen> want;
  std::int32_t last = 0;
  set(SAMPLE_BYNAME);
  for (next(SAMPLE); errorcode() == 0; next(SAMPLE)) {
    want.push_back({std::string(SAM.NAME.trimmed()), 0, SAM.MILES, "xyz"});
    last = pointer(SAMPLE);
  }
  ASSERT_EQ(want.size(), 5u);

  get(SAMPLE, other_bert);
  set(SAMPLE_BYWEIGHT);
  SAM.CODE = "xyz";
  const KeyScan scan = scanned_by_name();
  EXPECT_EQ(scan.seen, want);
  EXPECT_EQ(scan.last, last);
  EXPECT_EQ(errorcode(), 0);
  // The buffer keeps the last record's named fields; the current record and
  // the sequence are the scan's caller's.
  EXPECT_TRUE(SAM.NAME == want.back().name);
  EXPECT_TRUE(SAM.CODE == "xyz");
  EXPECT_EQ(pointer(SAMPLE), other_bert);
  next(SAMPLE);
  EXPECT_EQ(positions(SAMPLE_BYWEIGHT).size(), 5u);
}

TEST(ScanInKeyOrder, StopsWhereItsCallerSaysAndAnEmptyFileCallsNothing) {
  DataDir dir;  // SAMPLE made and closed: the scan opens it
  EXPECT_EQ(scanned_by_name().last, 0);
  EXPECT_TRUE(scanned_by_name().seen.empty());
  add_full("b", 1, 2, "");
  const std::int32_t a = add_full("a", 2, 1, "");
  add_full("c", 3, 3, "");
  const KeyScan scan = scanned_by_name(1);
  ASSERT_EQ(scan.seen.size(), 1u);
  EXPECT_EQ(scan.seen[0].name, "a");
  EXPECT_EQ(scan.last, a);
}

// A listing of a file another program changed behind the key files' back, or
// stored a value in that its field cannot hold, ends as next() ends it.
TEST(ScanInKeyOrder, DamageEndsTheProgramAsNextDoes) {
  const Tampering kCases[] = {
      {"a record deleted behind the key files' back",
       "PRAGMA recursive_triggers = 0; DELETE FROM RECORD WHERE NAME = 'b'"},
      {"a decimal too wide",
       "PRAGMA ignore_check_constraints = 1; UPDATE RECORD SET MILES = 1000000000000"},
      {"a character code page 437 lacks",
       "PRAGMA ignore_check_constraints = 1; UPDATE RECORD SET NAME = '\u20ac'"},
  };
  for (const auto& c : kCases) {
    DataDir dir;
    add_full("a", 1, 1, "");
    add_full("b", 2, 2, "");
    sql("SAMPLE.DAT", c.sql);  // while the file is open, as another program would
    const std::string by_next = report_of([] {
      set(SAMPLE_BYNAME);
      for (next(SAMPLE); errorcode() == 0; next(SAMPLE)) {
      }
    });
    EXPECT_TRUE(by_next.starts_with("cadenzo: NEXT SAMPLE.DAT: error ")) << c.what << by_next;
    EXPECT_EQ(report_of([] { scanned_by_name(); }), by_next) << c.what;
  }
}

}  // namespace
}  // namespace cz::testkit
