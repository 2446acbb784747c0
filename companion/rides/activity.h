// One activity of a file as import-rides takes it, whatever the file's
// format: a ride with its figures, or why it cannot be one; and what reading
// a file gives.
//
// A file's activities are its GPX tracks, TCX activities (those of a
// multisport session too) or FIT sessions, each named in messages by its
// position among them and its name: `track 2 "With Times"`, `session 3`.
// One that cannot be a ride has a flaw; the others of the file still are
// rides.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/status.h"

namespace cz::companion {

enum class ActivityKind : std::uint8_t { kTrack, kActivity, kSession };

// "track", "activity", "session".
const char* activity_word(ActivityKind kind);

// What a file says of an activity's sport.
enum class Sport : std::uint8_t {
  kUnknown,  // nothing (a GPX track without <type>, a FIT session of the generic sport)
  kCycling,
  kOther,
};

// The sport a file's or an export index's word names, in any letter case:
// cycling when it speaks of bikes, cycling or rides ("Biking", "road_biking",
// "Virtual Ride", "E-Bike Ride", "cycling", "Handcycle", "Velomobile"), but
// not of motor cycles; unknown for an empty word or a number (some apps
// write their own sport codes into GPX, which mean nothing elsewhere);
// another sport for any other word ("Running", "Other", "hiking").
Sport sport_of_word(std::string_view word);

// Why an activity cannot be a ride.
enum class Flaw : std::uint8_t {
  kNone,
  kEmpty,       // no points, or no laps: nothing was recorded (Garmin's empty "ACTIVE LOG")
  kUntimed,     // points without timestamps: a route drawn on a map, never ridden
  kUnreadable,  // a value that cannot be read: the file does not give the ride
};

struct Activity {
  ActivityKind kind = ActivityKind::kTrack;
  int position = 0;  // 1 for the file's first
  std::string name;  // UTF-8 as the file has it (GPX <name>, TCX <Notes>); may be empty
  Sport sport = Sport::kUnknown;
  std::string sport_name;     // the file's word for it ("Running", "swimming"); empty for none
  std::int64_t start_ms = 0;  // its start, milliseconds since 1970-01-01 00:00 UTC
  double meters = 0;          // distance ridden
  double moving_seconds = 0;  // riding time
  long line = 0;              // the line it begins on; 0 where lines mean nothing (FIT)
  Flaw flaw = Flaw::kNone;
  Status problem;         // why it cannot be a ride; ok when it is one
  long problem_line = 0;  // the line the problem is on; 0 when no line applies
};

struct ActivityReading {
  std::vector<Activity> activities;  // in the order of the file; empty when status is not ok
  Status status;                     // what is wrong with the file as a whole; ok when read
  long error_line = 0;               // the line it is wrong on; 0 when no line applies
  // The file is sound and of its format, but of a kind that records no
  // activity (a FIT course, workout or settings file), which `status` names.
  bool other_kind = false;
};

// `s` without the blanks and line breaks around it.
std::string_view trim_blanks(std::string_view s);

// A text of a file as a message quotes it: blanks around it left out, at
// most 40 bytes (cut where a character begins, "..." after), control
// characters as blanks, between double quotes.
std::string quoted(std::string_view text);

// An activity as messages name it: `track 2 "With Times"`, `session 3`.
std::string activity_label(const Activity& activity);

}  // namespace cz::companion
