#include "tests/rides/rides_kit.h"

#include <gtest/gtest.h>

#include <numeric>

#include "runtime/files/testing.h"
#include "runtime/keys/keys.h"
#include "tests/testkit/files/fault_vfs.h"

namespace cz::testkit {

RideFiles::RideFiles(bool faults) : cwd_(dir_.path()), faults_(faults) {
  if (faults_) {
    cz::testkit::FaultVfs::instance().reset();
    files_testing::use_vfs(cz::testkit::FaultVfs::kName);
  }
  create(LOG_FILE);
  clear(LOG_FILE);
  GL = GlobalVariables{};
}

RideFiles::~RideFiles() {
  close(LOG_FILE);
  if (faults_) {
    cz::testkit::FaultVfs::instance().reset();
    files_testing::use_vfs("");
  }
  GL = GlobalVariables{};
}

std::int32_t add_ride(std::int32_t date, double mile, int hour, int min, int sec) {
  clear(LOG_FILE);
  LOG.DATE = date;
  LOG.MILE = mile;
  LOG.HOUR = hour;
  LOG.MIN = min;
  LOG.SEC = sec;
  add(LOG_FILE);
  EXPECT_EQ(errorcode(), 0) << error();
  std::int32_t at = pointer(LOG_FILE);
  clear(LOG_FILE);
  return at;
}

std::vector<std::int64_t> ride_miles() {
  const LogRecord saved = LOG;
  std::vector<std::int64_t> out;
  set(LOG_BYDATE);
  for (next(LOG_FILE); errorcode() == 0; next(LOG_FILE)) out.push_back(LOG.MILE.scaled());
  LOG = saved;
  return out;
}

std::int64_t file_total() {
  const std::vector<std::int64_t> miles = ride_miles();
  return std::accumulate(miles.begin(), miles.end(), std::int64_t{0});
}

std::vector<Stroke> typed(const std::vector<const char*>& texts) {
  std::vector<Stroke> keys;
  for (const char* t : texts) keys.insert(keys.end(), {key::CtrlHome, t, key::Enter});
  return keys;
}

}  // namespace cz::testkit
