#include "data/ride_average.h"

#include <optional>

namespace cz {

// The time is summed in one fixed order, the minutes, then the hours, then
// the seconds, so that a ride's average comes out the same to the last bit
// every time.
double ride_average_speed(const LogRecord& ride) {
  double time = ride.MIN / 60.0;
  time = ride.HOUR + time;
  time = time + ride.SEC / 3600.0;
  return divide(ride.MILE, time);
}

// What the record keeps of the average: the value as the picture shows it,
// one decimal (16.272 shows 16.3 and is kept as 16.30). An average the
// picture cannot show (999.95 or more, shown as asterisks) is kept as the
// highest value LOG.TTEMP holds, 999.99 (a negative one beyond the picture as
// the lowest, -999.99): never a value the form shows, which always has a 0 in
// the second decimal, so the record tells "too fast to show" from an average.
void keep_ride_average(LogRecord& ride, double average) {
  if (std::optional<double> shown = read_number(format_number(average, kRideAveragePicture))) {
    ride.TTEMP = *shown;
  } else {
    ride.TTEMP.clear(average < 0 ? kLowest : kHighest);
  }
}

}  // namespace cz
