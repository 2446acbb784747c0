// The FIT decoder's second half: what the messages of an activity said,
// gathered as they come, and the sessions made of it at the end (the rules
// are in companion/rides/fit.h). For the decoder alone.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "companion/rides/fit.h"

namespace cz::companion {

// FIT times count from 1989-12-31 00:00 UTC, this many seconds after 1970.
inline constexpr std::int64_t kFitEpochSeconds = 631065600;
// Below this a date_time counts seconds from the device's power-up.
inline constexpr std::uint32_t kFitFirstDate = 0x10000000;
// A position's 2^31 semicircles are 180 degrees.
inline constexpr double kDegreesPerSemicircle = 180.0 / 2147483648.0;

// A FIT date_time as milliseconds since 1970; nothing when it is no date.
inline std::optional<std::int64_t> fit_time_ms(std::uint32_t fit_seconds) {
  if (fit_seconds < kFitFirstDate) return std::nullopt;
  return (kFitEpochSeconds + fit_seconds) * 1000;
}

// What a session or lap message says, each value missing when the message
// does not hold it.
struct FitSpan {
  std::optional<std::int64_t> start_ms, end_ms;
  std::optional<int> sport, sub_sport;
  std::optional<double> elapsed_seconds, timer_seconds, meters;
};

class FitMessages {
 public:
  // A session (or lap) message; a span without a sport takes that of the
  // last sport message.
  void add_span(bool session, FitSpan span);
  void set_sport(int sport, int sub_sport);
  void add_point(FitPoint point);
  // The timer stopped: the next point comes after a pause.
  void timer_stopped() { paused_ = true; }
  void set_activity_timer(double seconds) { activity_timer_ = seconds; }
  void set_utc_offset(std::int64_t seconds) { utc_offset_ = seconds; }

  // The sessions, each with its points; or what is wrong: no session, lap
  // or timed record at all, a session without a start time.
  FitReading sessions();

 private:
  bool sessions_of_spans(const std::vector<FitSpan>& spans, FitSource source, FitReading* out);
  void sessions_of_laps(FitReading* out);
  void give_points(FitReading* out);

  std::vector<FitSpan> sessions_, laps_;
  std::vector<FitPoint> points_;
  // Where each session made by sessions_of_spans() ends, when it is known.
  std::vector<std::optional<std::int64_t>> ends_;
  int sport_ = kFitSportGeneric, sub_sport_ = 0;
  bool paused_ = false;
  std::optional<double> activity_timer_;
  std::optional<std::int64_t> utc_offset_;
};

}  // namespace cz::companion
