// The FIT decoder's second half: what the data messages of an activity say
// (which messages and fields are read, into which slots), gathered as they
// come, and the sessions made of it at the end. The rules are in
// companion/rides/fit.h; the first half, the file's frame and definitions,
// is companion/rides/fit.cpp. For the decoder alone.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "companion/rides/fit.h"

namespace cz::companion::fit {

// FIT times count from 1989-12-31 00:00 UTC, this many seconds after 1970.
inline constexpr std::int64_t kEpochSeconds = 631065600;
// Below this a date_time counts seconds from the device's power-up.
inline constexpr std::uint32_t kFirstDate = 0x10000000;
// A position's 2^31 semicircles are 180 degrees.
inline constexpr double kDegreesPerSemicircle = 180.0 / 2147483648.0;

// A FIT date_time as milliseconds since 1970; nothing when it is no date.
inline std::optional<std::int64_t> time_ms(std::uint32_t fit_seconds) {
  if (fit_seconds < kFirstDate) return std::nullopt;
  return (kEpochSeconds + fit_seconds) * 1000;
}

// Where the value of a field that is read goes.
enum Slot : std::uint8_t {
  kTimestamp,  // field 253 of any message: the time the data is of
  kType,
  kStartTime,
  kSportNumber,
  kSubSport,
  kElapsed,
  kTimer,
  kDistance,
  kLat,
  kLon,
  kSpeed,
  kEnhancedSpeed,
  kEventNumber,
  kEventType,
  kLocalTimestamp,
  kSlots
};

// The slot of field `field` of global message `global`; nothing for a
// field that is not read.
std::optional<Slot> slot_of(std::uint16_t global, std::uint8_t field);

// The values of one data message, by slot.
struct Values {
  std::array<double, kSlots> value{};
  std::uint32_t present = 0;
  bool has(Slot s) const { return present >> s & 1; }
  double operator[](Slot s) const { return value[s]; }
  void set(Slot s, double v) {
    value[s] = v;
    present |= 1u << s;
  }
};

// What a session or lap message says, each value missing when the message
// does not hold it.
struct Span {
  std::optional<std::int64_t> start_ms, end_ms;
  std::optional<int> sport, sub_sport;
  std::optional<double> elapsed_seconds, timer_seconds, meters;
};

class Messages {
 public:
  // A FIT file begins (the first, or one chained after another).
  void new_file() { activity_file_ = true; }
  // A data message of `global` with the values read of it.
  void use(std::uint16_t global, const Values& v);
  // The sessions, each with its points; or what is wrong: no activity
  // (a FIT file of another type), no session, lap or timed record at all,
  // a session without a start time.
  FitReading sessions();

 private:
  void add_span(bool session, Span span);
  void add_point(const Values& v);
  bool sessions_of_spans(const std::vector<Span>& spans, FitSource source, FitReading* out);
  void sessions_of_laps(FitReading* out);
  void give_points(FitReading* out);

  bool activity_file_ = true;                // the current file's messages are used
  bool any_activity_ = false;                // a file has been an activity
  std::optional<std::uint32_t> other_type_;  // the type of a file that is no activity
  std::vector<Span> sessions_, laps_;
  std::vector<FitPoint> points_;
  int sport_ = kFitSportGeneric, sub_sport_ = 0;  // of the last sport message
  bool paused_ = false;                           // the timer stopped since the last point
  std::optional<double> activity_timer_;
  std::optional<std::int64_t> utc_offset_;
  // Where each session made by sessions_of_spans() ends, when it is known.
  std::vector<std::optional<std::int64_t>> ends_;
};

}  // namespace cz::companion::fit
