// The distance and riding time of a path of points, where a file does not
// give its own: the way between consecutive points of each segment, and the
// intervals between timestamps in which the rider moved faster than
// kMovingSpeed.
//
// The jump between two segments (GPX <trkseg>, TCX <Track>, a FIT file's
// points before and after a pause) is neither distance nor time: a device
// starts a new one after it lost its position or was paused. A timestamp
// that is not later than the one before it in its segment counts as none;
// the point still counts for the distance, and a point without a time adds
// its way to the interval it falls in.
#pragma once

#include <cstdint>
#include <optional>

namespace cz::companion {

// Slower than this between two points is standing still (a stop at a light,
// a device left on at a café): 0.5 m/s, 1.8 km/h, about 1.1 mph, well below
// walking a bicycle.
inline constexpr double kMovingSpeed = 0.5;  // metres per second

// The mean radius of the Earth (IUGG), for the great-circle distances.
inline constexpr double kEarthRadius = 6371008.8;  // metres

// The great-circle distance in metres between two points given in degrees
// (haversine on kEarthRadius).
double great_circle_meters(double lat1, double lon1, double lat2, double lon2);

class PathMeter {
 public:
  // What follows is a new segment.
  void new_segment();
  // A point at a position in degrees, with its time when it has one.
  void add(double lat, double lon, std::optional<std::int64_t> time_ms) {
    const double step = have_point_ ? great_circle_meters(lat_, lon_, lat, lon) : 0;
    lat_ = lat;
    lon_ = lon;
    add_step(step, time_ms);
  }
  // A point `step` metres along the way from the point before it (a
  // device's own distance); the step to a segment's first point is none.
  void add_step(double step, std::optional<std::int64_t> time_ms);

  double meters() const { return meters_; }
  double moving_seconds() const { return static_cast<double>(moving_ms_) / 1000.0; }

 private:
  double meters_ = 0;
  std::int64_t moving_ms_ = 0;
  bool have_point_ = false;
  double lat_ = 0, lon_ = 0;  // of the last point added with a position
  bool have_time_ = false;
  std::int64_t time_ms_ = 0;
  double meters_since_time_ = 0;  // along the path since the last timestamp
};

}  // namespace cz::companion
