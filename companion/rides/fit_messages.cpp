/*
 * Turns decoded FIT messages into sessions with their points. slot_of() says which fields are kept
 * and where; use() then takes the messages in file order and gathers spans, points and running
 * state (current sport, pending pause, file type). Once the last message is in, sessions() builds
 * the result from session messages, failing those from laps, failing those from the bare records.
 * In the first two cases give_points() then shares the points out by time, matching `ends_` to the
 * sessions by index.
 */
#include "companion/rides/fit_messages.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace cz::companion::fit {
namespace {

// ---- the messages and fields read ---------------------------------------------------

enum Global : std::uint16_t {
  // Unscoped, so that the plain std::uint16_t given to slot_of() and use() compares with these
  // without a cast.
  kFileId = 0,
  kSport = 12,
  kSession = 18,
  kLap = 19,
  kRecord = 20,
  kEvent = 21,
  kActivity = 34,
};
constexpr std::uint8_t kTimestampField = 253;

// One kept field. Messages that number the same figure differently share a slot: the sport is
// field 5 of a session and 25 of a lap, yet both land in kSportNumber, which lets use() read the
// two with the same code.
struct FieldUse {
  Global global;
  std::uint8_t field;
  Slot slot;
};
// clang-format off
constexpr FieldUse kFieldUses[] = {
    {kFileId, 0, kType},
    {kSport, 0, kSportNumber}, {kSport, 1, kSubSport},
    {kSession, 2, kStartTime}, {kSession, 5, kSportNumber}, {kSession, 6, kSubSport},
    {kSession, 7, kElapsed}, {kSession, 8, kTimer}, {kSession, 9, kDistance},
    {kLap, 2, kStartTime}, {kLap, 25, kSportNumber}, {kLap, 39, kSubSport},
    {kLap, 7, kElapsed}, {kLap, 8, kTimer}, {kLap, 9, kDistance},
    {kRecord, 0, kLat}, {kRecord, 1, kLon}, {kRecord, 5, kDistance},
    {kRecord, 6, kSpeed}, {kRecord, 73, kEnhancedSpeed},
    {kEvent, 0, kEventNumber}, {kEvent, 1, kEventType},
    {kActivity, 0, kTimer}, {kActivity, 5, kLocalTimestamp},
};
// clang-format on

constexpr std::uint32_t kFileTypeActivity = 4;
constexpr std::uint32_t kEventTimer = 0;
constexpr double kMillimetres = 1000, kCentimetres = 100, kMilliseconds = 1000;

bool timer_stops(std::uint32_t event_type) {
  return event_type == 1 || event_type == 4 || event_type == 8 || event_type == 9;
}

std::string file_type_name(std::uint32_t type) {
  switch (type) {
    case 1:
      return "the device's description (FIT file type 1)";
    case 2:
      return "settings (FIT file type 2)";
    case 5:
      return "a workout (FIT file type 5)";
    case 6:
      return "a course (FIT file type 6)";
    case 15:
    case 32:
      return "the device's daily monitoring (FIT file type " + std::to_string(type) + ")";
  }
  return "FIT file type " + std::to_string(type);
}

// A missing value stays missing instead of becoming 0; a distance of 123456 cm gives 1234.56 m.
std::optional<double> scaled(const Values& v, Slot s, double scale) {
  return v.has(s) ? std::optional<double>(v[s] / scale) : std::nullopt;
}
// Missing both when the slot is empty and when time_ms() finds no date in the value.
std::optional<std::int64_t> time_of(const Values& v, Slot s) {
  return v.has(s) ? time_ms(static_cast<std::uint32_t>(v[s])) : std::nullopt;
}

// ---- sessions -----------------------------------------------------------------------

std::int64_t ms_of(double seconds) {
  // Rounded, not cut off: 90.061 s times 1000 may fall just under 90061 in floating point, and
  // truncation would then lose a millisecond.
  return std::llround(seconds * 1000);
}

// The sum of a figure over spans; missing when one of them lacks it, as a
// part of the laps is not the whole.
std::optional<double> sum(const std::vector<Span>& spans, std::size_t from, std::size_t to,
                          std::optional<double> Span::*figure) {
  double total = 0;
  for (std::size_t i = from; i < to; ++i) {
    if (!(spans[i].*figure)) return std::nullopt;
    total += *(spans[i].*figure);
  }
  return total;
}

}  // namespace

// Nothing means that the field is not used. The timestamp is answered before the table is
// searched, as it has the same number in every message.
std::optional<Slot> slot_of(std::uint16_t global, std::uint8_t field) {
  if (field == kTimestampField) return kTimestamp;
  for (const FieldUse& use : kFieldUses) {
    if (use.global == global && use.field == field) return use.slot;
  }
  return std::nullopt;
}

void Messages::use(std::uint16_t global, const Values& v) {
  if (global == kFileId) {
    // A file_id without a type counts as an activity. The answer holds until the next file_id, so
    // in a chained file each part is taken or passed over on its own.
    activity_file_ = !v.has(kType) || v[kType] == kFileTypeActivity;
    if (activity_file_) {
      any_activity_ = true;
    } else {
      other_type_ = static_cast<std::uint32_t>(v[kType]);
    }
    return;
  }
  if (!activity_file_) return;
  any_activity_ = true;
  switch (global) {
    case kSession:
    case kLap: {
      Span span;
      span.start_ms = time_of(v, kStartTime);
      span.end_ms = time_of(v, kTimestamp);
      if (v.has(kSportNumber)) span.sport = static_cast<int>(v[kSportNumber]);
      if (v.has(kSubSport)) span.sub_sport = static_cast<int>(v[kSubSport]);
      span.elapsed_seconds = scaled(v, kElapsed, kMilliseconds);
      span.timer_seconds = scaled(v, kTimer, kMilliseconds);
      span.meters = scaled(v, kDistance, kCentimetres);
      add_span(global == kSession, std::move(span));
      break;
    }
    case kSport:
      // A sport message replaces both numbers: one that lacks a value sets it back to generic, so
      // nothing lingers from the sport before.
      sport_ = v.has(kSportNumber) ? static_cast<int>(v[kSportNumber]) : kFitSportGeneric;
      sub_sport_ = v.has(kSubSport) ? static_cast<int>(v[kSubSport]) : 0;
      break;
    case kRecord:
      add_point(v);
      break;
    case kEvent:
      if (v.has(kEventNumber) && v[kEventNumber] == kEventTimer && v.has(kEventType) &&
          timer_stops(static_cast<std::uint32_t>(v[kEventType]))) {
        // Stays set until the next record with a time takes it; a start event does not clear it,
        // so that first point after the stop still carries the mark.
        paused_ = true;
      }
      break;
    case kActivity:
      if (v.has(kTimer)) activity_timer_ = v[kTimer] / kMilliseconds;
      if (v.has(kLocalTimestamp) && v.has(kTimestamp)) {
        // Both count seconds from the same epoch, so it cancels out: a local time 7200 above the
        // timestamp means UTC+2, and west of Greenwich the result is negative.
        utc_offset_ = static_cast<std::int64_t>(v[kLocalTimestamp]) -
                      static_cast<std::int64_t>(v[kTimestamp]);
      }
      break;
  }
}

void Messages::add_span(bool session, Span span) {
  // The running sub-sport is borrowed only along with the running sport. A span that names its own
  // sport but no sub-sport keeps it unset, as the running one may belong to another sport.
  if (!span.sport) {
    span.sport = sport_;
    if (!span.sub_sport) span.sub_sport = sub_sport_;
  }
  (session ? sessions_ : laps_).push_back(std::move(span));
}

// A record without a time is in no session: it is not kept.
void Messages::add_point(const Values& v) {
  const std::optional<std::int64_t> ms = time_of(v, kTimestamp);
  // Returns before the pause flag is touched, so a stop is still marked on the next record that
  // has a time.
  if (!ms) return;
  FitPoint& point = points_.emplace_back();
  point.ms = *ms;
  if (v.has(kLat) && v.has(kLon)) {
    point.lat = v[kLat] * kDegreesPerSemicircle;
    point.lon = v[kLon] * kDegreesPerSemicircle;
  }
  point.meters = scaled(v, kDistance, kCentimetres);
  point.speed = v.has(kEnhancedSpeed) ? scaled(v, kEnhancedSpeed, kMillimetres)
                                      : scaled(v, kSpeed, kMillimetres);
  point.after_pause = paused_;
  paused_ = false;
}

// To be called once, after the last message: the points are moved out into the result. Another
// file type is an error only when no activity was met at all, so a chain of settings and a ride
// still gives the ride.
FitReading Messages::sessions() {
  FitReading out;
  if (!any_activity_ && other_type_) {
    out.status = Status::failure("not an activity: " + file_type_name(*other_type_));
    out.other_type = true;
    return out;
  }
  out.utc_offset_seconds = utc_offset_;
  if (!sessions_.empty()) {
    if (!sessions_of_spans(sessions_, FitSource::kSession, &out)) return out;
  } else if (!laps_.empty()) {
    sessions_of_laps(&out);
    if (!out.status.ok()) return out;
  } else if (!points_.empty()) {
    FitSession s;
    s.source = FitSource::kRecords;
    s.sport = sport_;
    s.sub_sport = sub_sport_;
    // The earliest and latest times are searched for, as nothing here guarantees that records come
    // in time order.
    const auto [first, last] =
        std::minmax_element(points_.begin(), points_.end(),
                            [](const FitPoint& a, const FitPoint& b) { return a.ms < b.ms; });
    s.start_ms = first->ms;
    s.elapsed_seconds = (last->ms - first->ms) / 1000.0;
    s.timer_seconds = activity_timer_;
    s.points = std::move(points_);
    out.sessions.push_back(std::move(s));
    // Every point is already in the one session, and `ends_` was never filled, so give_points()
    // must not run.
    return out;
  } else {
    out.status = Status::failure("holds no activity: no session, lap or timed record");
    return out;
  }
  give_points(&out);
  return out;
}

bool Messages::sessions_of_spans(const std::vector<Span>& spans, FitSource source,
                                 FitReading* out) {
  for (const Span& span : spans) {
    FitSession s;
    s.source = source;
    s.sport = span.sport.value_or(kFitSportGeneric);
    s.sub_sport = span.sub_sport.value_or(0);
    if (span.start_ms) {
      s.start_ms = *span.start_ms;
    } else if (span.end_ms && span.elapsed_seconds) {
      // Counted back from the end: an end at 3,600,000 ms and 600 s elapsed give a start at
      // 3,000,000 ms.
      s.start_ms = *span.end_ms - ms_of(*span.elapsed_seconds);
    } else {
      // Drops the sessions already built, since a failed reading must hold none.
      out->sessions.clear();
      out->status = Status::failure(source == FitSource::kSession ? "a session without a start time"
                                                                  : "a lap without a start time");
      return false;
    }
    s.meters = span.meters;
    s.timer_seconds = span.timer_seconds;
    s.elapsed_seconds = span.elapsed_seconds;
    out->sessions.push_back(std::move(s));
  }
  // The ends go where give_points() finds them: the spans, in the order of
  // the sessions made of them.
  ends_.clear();
  for (const Span& span : spans) {
    std::optional<std::int64_t> end = span.end_ms;
    // A span without a start has an end, or the loop above would have failed. An end still missing
    // here leaves the session open until the next one starts.
    if (!end && span.start_ms && span.elapsed_seconds)
      end = *span.start_ms + ms_of(*span.elapsed_seconds);
    ends_.push_back(end);
  }
  return true;
}

void Messages::sessions_of_laps(FitReading* out) {
  std::vector<Span> merged;
  std::size_t from = 0;
  // Runs one past the last lap so that the final run is closed too: bike, bike, run closes laps
  // 0-1 at i = 2 and lap 2 at i = 3.
  for (std::size_t i = 1; i <= laps_.size(); ++i) {
    if (i < laps_.size() && laps_[i].sport == laps_[from].sport &&
        laps_[i].sub_sport == laps_[from].sub_sport) {
      continue;
    }
    Span s = laps_[from];
    s.end_ms = laps_[i - 1].end_ms;
    // Uses the first lap's own end and time, before the sums replace them. With laps ending at 600
    // s and 1500 s that took 600 s and 300 s, this gives 0; the last end less the summed 900 s
    // would give 600, wrong by the gap between the laps.
    if (!s.start_ms && laps_[from].end_ms && laps_[from].elapsed_seconds)
      s.start_ms = *laps_[from].end_ms - ms_of(*laps_[from].elapsed_seconds);
    s.meters = sum(laps_, from, i, &Span::meters);
    s.timer_seconds = sum(laps_, from, i, &Span::timer_seconds);
    s.elapsed_seconds = sum(laps_, from, i, &Span::elapsed_seconds);
    merged.push_back(std::move(s));
    from = i;
  }
  // A failure is left in `out->status`, which sessions() checks before it gives out points.
  sessions_of_spans(merged, FitSource::kLaps, out);
}

void Messages::give_points(FitReading* out) {
  std::vector<FitSession>& sessions = out->sessions;
  std::vector<std::size_t> order(sessions.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Indices are sorted, not the sessions, because `ends_` has to be reordered in step with them.
  // Equal starts keep their file order.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return sessions[a].start_ms < sessions[b].start_ms;
  });
  std::vector<FitSession> sorted;
  std::vector<std::optional<std::int64_t>> ends;
  std::vector<std::int64_t> starts;
  for (std::size_t i : order) {
    starts.push_back(sessions[i].start_ms);
    ends.push_back(ends_[i]);
    sorted.push_back(std::move(sessions[i]));
  }
  // Each point's session first, so that each session's points are put in
  // place once; the whole when one session takes every point, as in most
  // files.
  constexpr std::size_t kNone = ~std::size_t{0};
  std::vector<std::size_t> owner(points_.size(), kNone);
  std::vector<std::size_t> counts(sorted.size(), 0);
  for (std::size_t p = 0; p < points_.size(); ++p) {
    const std::int64_t ms = points_[p].ms;
    // Finds the last session starting at or before the point: with starts 0 and 1000, a point at
    // 1000 goes to the second and one at 999 to the first. A point before every start has no
    // owner.
    const auto after = std::upper_bound(starts.begin(), starts.end(), ms);
    if (after == starts.begin()) continue;
    const std::size_t i = static_cast<std::size_t>(after - starts.begin()) - 1;
    // The end itself still belongs to the session.
    if (ends[i] && ms > *ends[i]) continue;
    owner[p] = i;
    ++counts[i];
  }
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (counts[i] == points_.size()) {
      // Leaves `points_` empty, so the loop below that deals points out one by one has nothing to
      // do.
      sorted[i].points = std::move(points_);
      break;
    }
    sorted[i].points.reserve(counts[i]);
  }
  for (std::size_t p = 0; p < points_.size(); ++p) {
    if (owner[p] != kNone) sorted[owner[p]].points.push_back(std::move(points_[p]));
  }
  points_.clear();
  sessions = std::move(sorted);
}

}  // namespace cz::companion::fit
