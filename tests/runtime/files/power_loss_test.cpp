// Build under a power loss at each of its steps (tests/testkit/files/power_loss.h):
// the files it makes are synced before they are renamed into place and the
// directory after, so that whatever the disk kept, each file is absent or
// complete, the records are all there once the key files are made again,
// and a build that returned needs none.
#include "tests/testkit/files/power_loss.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/errors.h"
#include "runtime/files/files.h"
#include "runtime/files/testing.h"
#include "tests/runtime/files/test_file.h"

namespace cz::testkit {
namespace {

struct BuildCase {
  const char* what;
  std::function<void()> make;  // the files build finds, SAMPLE closed
  std::vector<std::int32_t> positions;
};

TEST(PowerLoss, BuildLeavesEachFileAbsentOrCompleteAndTheRecordsWhole) {
  const BuildCase cases[] = {
      {"the key files made anew",
       [] {
         add_sample("anna", 0);
         add_sample("Carl", 21);
         add_sample("bert", 31.5);
         close(SAMPLE);
       },
       {1, 2, 3}},
      {"a data file of the previous format brought up, then its key files",
       [] {
         close(SAMPLE);
         make_previous_format();
       },
       {1, 3, 4}},
  };
  for (const BuildCase& c : cases) {
    DataDir dir;
    c.make();
    const int runs = lose_power_at_every_step(
        [] {
          build(SAMPLE);
          return errorcode() == 0;
        },
        [&](const PowerLoss& p) {
          for (const char* f : {"SAMPLE.DAT", "SAMPLE.K01", "SAMPLE.K02"})
            EXPECT_EQ(absent_or_complete(f), "") << c.what << ", step " << p.step;
          open(SAMPLE);
          if (!p.finished && errorcode() == kKeyFileMustBeRebuilt) build(SAMPLE);
          ASSERT_EQ(errorcode(), 0)
              << c.what << ", step " << p.step << ": " << files_testing::error_detail();
          EXPECT_EQ(physical_positions(SAMPLE), c.positions) << c.what << ", step " << p.step;
          EXPECT_EQ(names_in_key_order(), "anna bert Carl ") << c.what << ", step " << p.step;
          EXPECT_EQ(positions(SAMPLE_BYWEIGHT), c.positions) << c.what << ", step " << p.step;
          close(SAMPLE);
        });
    RecordProperty(c.what, runs);
  }
}

}  // namespace
}  // namespace cz::testkit
