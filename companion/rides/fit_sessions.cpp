#include "companion/rides/fit_sessions.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace cz::companion {
namespace {

std::int64_t ms_of(double seconds) {
  return std::llround(seconds * 1000);
}

// The sum of a figure over spans; missing when one of them lacks it, as a
// part of the laps is not the whole.
std::optional<double> sum(const std::vector<FitSpan>& spans, std::size_t from, std::size_t to,
                          std::optional<double> FitSpan::*figure) {
  double total = 0;
  for (std::size_t i = from; i < to; ++i) {
    if (!(spans[i].*figure)) return std::nullopt;
    total += *(spans[i].*figure);
  }
  return total;
}

}  // namespace

void FitMessages::add_span(bool session, FitSpan span) {
  if (!span.sport) {
    span.sport = sport_;
    if (!span.sub_sport) span.sub_sport = sub_sport_;
  }
  (session ? sessions_ : laps_).push_back(std::move(span));
}

void FitMessages::set_sport(int sport, int sub_sport) {
  sport_ = sport;
  sub_sport_ = sub_sport;
}

void FitMessages::add_point(FitPoint point) {
  point.after_pause = paused_;
  paused_ = false;
  points_.push_back(std::move(point));
}

FitReading FitMessages::sessions() {
  FitReading out;
  out.utc_offset_seconds = utc_offset_;
  if (!sessions_.empty()) {
    if (!sessions_of_spans(sessions_, FitSource::kSession, &out)) return out;
  } else if (!laps_.empty()) {
    sessions_of_laps(&out);
    if (!out.error.empty()) return out;
  } else if (!points_.empty()) {
    FitSession s;
    s.source = FitSource::kRecords;
    s.sport = sport_;
    s.sub_sport = sub_sport_;
    const auto [first, last] =
        std::minmax_element(points_.begin(), points_.end(),
                            [](const FitPoint& a, const FitPoint& b) { return a.ms < b.ms; });
    s.start_ms = first->ms;
    s.elapsed_seconds = (last->ms - first->ms) / 1000.0;
    s.timer_seconds = activity_timer_;
    s.points = std::move(points_);
    out.sessions.push_back(std::move(s));
    return out;
  } else {
    out.error = "holds no activity: no session, lap or timed record";
    return out;
  }
  give_points(&out);
  return out;
}

bool FitMessages::sessions_of_spans(const std::vector<FitSpan>& spans, FitSource source,
                                    FitReading* out) {
  for (const FitSpan& span : spans) {
    FitSession s;
    s.source = source;
    s.sport = span.sport.value_or(kFitSportGeneric);
    s.sub_sport = span.sub_sport.value_or(0);
    if (span.start_ms) {
      s.start_ms = *span.start_ms;
    } else if (span.end_ms && span.elapsed_seconds) {
      s.start_ms = *span.end_ms - ms_of(*span.elapsed_seconds);
    } else {
      out->sessions.clear();
      out->error = source == FitSource::kSession ? "a session without a start time"
                                                 : "a lap without a start time";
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
  for (const FitSpan& span : spans) {
    std::optional<std::int64_t> end = span.end_ms;
    if (!end && span.start_ms && span.elapsed_seconds)
      end = *span.start_ms + ms_of(*span.elapsed_seconds);
    ends_.push_back(end);
  }
  return true;
}

void FitMessages::sessions_of_laps(FitReading* out) {
  std::vector<FitSpan> merged;
  std::size_t from = 0;
  for (std::size_t i = 1; i <= laps_.size(); ++i) {
    if (i < laps_.size() && laps_[i].sport == laps_[from].sport &&
        laps_[i].sub_sport == laps_[from].sub_sport) {
      continue;
    }
    FitSpan s = laps_[from];
    s.end_ms = laps_[i - 1].end_ms;
    if (!s.start_ms && laps_[from].end_ms && laps_[from].elapsed_seconds)
      s.start_ms = *laps_[from].end_ms - ms_of(*laps_[from].elapsed_seconds);
    s.meters = sum(laps_, from, i, &FitSpan::meters);
    s.timer_seconds = sum(laps_, from, i, &FitSpan::timer_seconds);
    s.elapsed_seconds = sum(laps_, from, i, &FitSpan::elapsed_seconds);
    merged.push_back(std::move(s));
    from = i;
  }
  sessions_of_spans(merged, FitSource::kLaps, out);
}

void FitMessages::give_points(FitReading* out) {
  std::vector<FitSession>& sessions = out->sessions;
  std::vector<std::size_t> order(sessions.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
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
    const auto after = std::upper_bound(starts.begin(), starts.end(), ms);
    if (after == starts.begin()) continue;
    const std::size_t i = static_cast<std::size_t>(after - starts.begin()) - 1;
    if (ends[i] && ms > *ends[i]) continue;
    owner[p] = i;
    ++counts[i];
  }
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (counts[i] == points_.size()) {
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

}  // namespace cz::companion
