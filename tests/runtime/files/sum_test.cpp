// The total over a whole file: the same double, bit for bit, as adding the
// field after each next() in physical order, without touching the buffer,
// the current record or the sequence.
#include <gtest/gtest.h>

#include <string>

#include "runtime/errors.h"
#include "runtime/files/files.h"
#include "runtime/program.h"
#include "tests/runtime/files/test_file.h"

namespace cz::testkit {
namespace {

double summed_by_reading() {
  double total = 0;
  set(SAMPLE);
  for (next(SAMPLE); errorcode() == 0; next(SAMPLE)) total += SAM.MILES;
  return total;
}

std::int32_t add_miles(const std::string& name, double miles) {
  SAM.MILES = miles;  // add_sample clears the buffer: set the miles through a put
  std::int32_t pos = add_sample(name);
  get(SAMPLE, pos);
  SAM.MILES = miles;
  put(SAMPLE);
  EXPECT_EQ(errorcode(), 0);
  return pos;
}

// Doubles added in another order round otherwise: 0.1 + 9,999,999.99 loses
// what 0.1 + 0.2 keeps. A position freed and used again puts the last record
// added first in physical order.
TEST(SumInPhysicalOrder, IsTheTotalOfReadingEveryRecordInPhysicalOrder) {
  DataDir dir;
  const std::int32_t first = add_miles("a", 0.01);
  add_miles("b", 9999999.99);
  add_miles("c", 0.1);
  add_miles("d", -9999999.99);
  add_miles("e", 0.2);
  get(SAMPLE, first);
  del(SAMPLE);
  add_miles("f", 0.07);  // at position 1 again
  const double want = summed_by_reading();
  EXPECT_EQ(sum_in_physical_order(SAMPLE, &SAM.MILES), want);
  EXPECT_EQ(errorcode(), 0);
  EXPECT_EQ(sum_in_physical_order(SAMPLE, &SAM.DATE), 0.0);
}

TEST(SumInPhysicalOrder, LeavesTheBufferTheCurrentRecordAndTheSequence) {
  DataDir dir;
  add_miles("b", 2.5);
  add_miles("a", 1.25);
  add_miles("c", 4);
  set(SAMPLE_BYNAME);
  next(SAMPLE);  // "a"
  const std::int32_t current = pointer(SAMPLE);
  SAM.CODE = "xyz";
  EXPECT_EQ(sum_in_physical_order(SAMPLE, &SAM.MILES), 7.75);
  EXPECT_TRUE(SAM.CODE == "xyz");
  EXPECT_EQ(pointer(SAMPLE), current);
  next(SAMPLE);
  EXPECT_TRUE(SAM.NAME == "b");
}

// The total of `field` asked from `depth` calls further down the stack.
double sum_from_deeper(int depth, const void* field) {
  volatile char frame[512] = {};  // each call's frame stands elsewhere
  if (depth > 0) return sum_from_deeper(depth - 1, field) + frame[depth % 512];
  return sum_in_physical_order(SAMPLE, field);
}

// The ride list asks for its total while its browse is part way through the
// file: the totals of other fields asked from other places are each right.
TEST(SumInPhysicalOrder, TotalsAskedWhileASequenceIsPartWayThrough) {
  DataDir dir;
  add_miles("b", 2.5);
  add_miles("a", 1.25);
  add_miles("c", 4);
  set(SAMPLE_BYNAME);
  next(SAMPLE);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sum_from_deeper(8 * i, &SAM.MILES), 7.75) << i;
    EXPECT_EQ(sum_from_deeper(8 * i + 3, &SAM.WEIGHT), 0.0) << i;
  }
  next(SAMPLE);
  EXPECT_TRUE(SAM.NAME == "b");
}

TEST(SumInPhysicalOrder, OpensAClosedFileAndAnEmptyOneSumsToZero) {
  DataDir dir;  // SAMPLE made and closed
  EXPECT_EQ(sum_in_physical_order(SAMPLE, &SAM.MILES), 0.0);
  EXPECT_EQ(errorcode(), 0);
}

TEST(SumInPhysicalOrder, ADamagedValueEndsTheProgramAsReadingItWould) {
  DataDir dir;
  add_miles("a", 1);
  close(SAMPLE);
  sql("SAMPLE.DAT", "PRAGMA ignore_check_constraints = 1; UPDATE RECORD SET MILES = 1000000000000");
  open(SAMPLE);
  if (errorcode() != 0) build(SAMPLE);  // the key files follow the changed records
  ASSERT_EQ(errorcode(), 0);
  EXPECT_EQ(report_of([] { sum_in_physical_order(SAMPLE, &SAM.MILES); }),
            "cadenzo: SUM SAMPLE.DAT: error 36 INVALID DATA FILE");
}

}  // namespace
}  // namespace cz::testkit
