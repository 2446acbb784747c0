#include "companion/rides/fit_rides.h"

#include <cstddef>
#include <iterator>

#include "companion/rides/path_meter.h"

namespace cz::companion {
namespace {

// FIT's sport numbers 0 to 21, by name.
constexpr const char* kSportNames[] = {
    "generic",
    "running",
    "cycling",
    "transition",
    "fitness equipment",
    "swimming",
    "basketball",
    "soccer",
    "tennis",
    "american football",
    "training",
    "walking",
    "cross-country skiing",
    "alpine skiing",
    "snowboarding",
    "rowing",
    "mountaineering",
    "hiking",
    "multisport",
    "paddling",
    "flying",
    "e-biking",
};

Sport sport_of(const FitSession& s) {
  if (s.sport == kFitSportGeneric) return Sport::kUnknown;
  return s.cycling() ? Sport::kCycling : Sport::kOther;
}

// The way from `a` to `b`, when the points say it.
std::optional<double> step(const FitPoint& a, const FitPoint& b) {
  if (a.meters && b.meters) return *b.meters >= *a.meters ? *b.meters - *a.meters : 0;
  if (a.lat && b.lat) return great_circle_meters(*a.lat, *a.lon, *b.lat, *b.lon);
  return std::nullopt;
}

struct Measured {
  double meters = 0, moving_seconds = 0;
  bool any_way = false;  // a step of the way was known
};

Measured measure(const std::vector<FitPoint>& points) {
  PathMeter meter;
  Measured m;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const FitPoint& p = points[i];
    if (p.after_pause) meter.new_segment();
    std::optional<double> way;
    if (i > 0 && !p.after_pause) way = step(points[i - 1], p);
    m.any_way = m.any_way || way.has_value();
    meter.add_step(way.value_or(0), p.ms);
  }
  m.meters = meter.meters();
  m.moving_seconds = meter.moving_seconds();
  return m;
}

Activity activity_of(const FitSession& s, int position) {
  Activity a;
  a.kind = ActivityKind::kSession;
  a.position = position;
  a.sport = sport_of(s);
  a.sport_name = fit_sport_name(s.sport);
  a.start_ms = s.start_ms;
  if (s.meters && s.timer_seconds) {
    a.meters = *s.meters;
    a.moving_seconds = *s.timer_seconds;
    return a;
  }
  const Measured m = measure(s.points);
  a.meters = s.meters.value_or(m.meters);
  if (s.timer_seconds) {
    a.moving_seconds = *s.timer_seconds;
  } else if (m.any_way) {
    a.moving_seconds = m.moving_seconds;
  } else {
    a.moving_seconds = s.elapsed_seconds.value_or(0);
  }
  return a;
}

}  // namespace

std::string fit_sport_name(int sport) {
  if (sport >= 0 && sport < static_cast<int>(std::size(kSportNames))) return kSportNames[sport];
  return "FIT sport " + std::to_string(sport);
}

ActivityReading fit_activities(const FitReading& reading) {
  ActivityReading out;
  out.status = reading.status;
  out.other_kind = reading.other_type;
  for (std::size_t i = 0; i < reading.sessions.size(); ++i) {
    out.activities.push_back(activity_of(reading.sessions[i], static_cast<int>(i) + 1));
  }
  return out;
}

}  // namespace cz::companion
