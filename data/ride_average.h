// A ride's average speed as the ride form shows it and LOG.TTEMP keeps it:
// the one rule for every way a ride comes into the log (the form, a file from
// a bike computer).
#pragma once

#include "data/declarations.h"
#include "runtime/picture.h"

namespace cz {

// How the form shows the average: N5.1.
inline constexpr Picture kRideAveragePicture = Picture::N(5, 1);

// Miles per hour over the ride's riding time (hours, minutes, seconds), 0
// when no time was given.
double ride_average_speed(const LogRecord& ride);

// Stores in ride.TTEMP what the form shows of `average`: one decimal, or
// 999.99 (-999.99) when the picture cannot show it.
void keep_ride_average(LogRecord& ride, double average);

}  // namespace cz
