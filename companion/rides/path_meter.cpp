/*
 * Adds up the length of a path point by point and, for each interval between accepted timestamps,
 * decides as a whole whether it was spent moving.
 */
#include "companion/rides/path_meter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cz::companion {

double great_circle_meters(double lat1, double lon1, double lat2, double lon2) {
  constexpr double kRadians = std::numbers::pi / 180.0;
  const double dlat = (lat2 - lat1) * kRadians;
  const double dlon = (lon2 - lon1) * kRadians;
  const double a = std::sin(dlat / 2) * std::sin(dlat / 2) +
                   std::cos(lat1 * kRadians) * std::cos(lat2 * kRadians) * std::sin(dlon / 2) *
                       std::sin(dlon / 2);
  // Rounding can lift `a` just past 1 for opposite points, where asin would give NaN.
  return 2 * kEarthRadius * std::asin(std::sqrt(std::min(1.0, a)));
}

void PathMeter::new_segment() {
  have_point_ = false;
  have_time_ = false;
  meters_since_time_ = 0;
}

void PathMeter::add_step(double step, std::optional<std::int64_t> time_ms) {
  if (have_point_) {
    meters_ += step;
    meters_since_time_ += step;
  }
  have_point_ = true;
  if (!time_ms || (have_time_ && *time_ms <= time_ms_)) return;
  if (have_time_) {
    const std::int64_t dt = *time_ms - time_ms_;
    // Over 1000 ms the way must exceed 0.5 m: 0.4 m gives 400 against 500 and adds no time.
    if (meters_since_time_ * 1000.0 > kMovingSpeed * static_cast<double>(dt)) moving_ms_ += dt;
  }
  have_time_ = true;
  time_ms_ = *time_ms;
  meters_since_time_ = 0;
}

}  // namespace cz::companion
