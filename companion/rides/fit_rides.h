// The activities of a FIT file (companion/rides/fit.h): one per session,
// with the device's own totals, which are what it showed the rider.
//
//   activity figure   from the session's              where that is missing
//   start             start_time                      (the decoder finds one, or fails)
//   distance          total_distance                  measured over its points (below); else 0
//   riding time       total_timer_time, the pauses    measured over its points; else the
//                     left out                        elapsed time; else 0
//   sport             sport and sub_sport             cycling (fit_is_cycling), unknown for the
//                                                     generic sport, another sport else
//
// Measured over the points as a GPX track is (path_meter.h): each step is
// the device's own distance between two points where both have it, else
// the great circle between their positions; a point after a pause begins a
// new segment, as a GPX device begins a new <trkseg>.
#pragma once

#include <string>

#include "companion/rides/activity.h"
#include "companion/rides/fit.h"

namespace cz::companion {

ActivityReading fit_activities(const FitReading& reading);

// A FIT sport's name for messages: "cycling", "swimming", "FIT sport 53".
std::string fit_sport_name(int sport);

}  // namespace cz::companion
