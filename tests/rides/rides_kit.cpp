#include "tests/rides/rides_kit.h"

#include <numeric>

namespace cz::testkit {

LogRecord ride_on(std::int32_t date, double mile, int hour, int min, int sec) {
  LogRecord r;
  r.DATE = date;
  r.MILE = mile;
  r.HOUR = hour;
  r.MIN = min;
  r.SEC = sec;
  return r;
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

}  // namespace cz::testkit
