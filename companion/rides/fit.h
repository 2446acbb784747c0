// FIT activity files, the binary format of Garmin, Wahoo, Hammerhead and most
// bike computers, decoded here byte by byte: what each session of the file
// says of itself (sport, start, distance, timer time) and the record points
// it holds, so that a caller can measure a missing total from the points as
// it measures a GPX track (companion/import_rides_tracks.h).
//
// A file is fed in pieces of any size; only an unfinished message waits
// between two pieces, so a file of any length costs the memory of its points
// and little else.
//
// The layout (every multi-byte number of the header and the check sum is
// little-endian; a message's are as its definition says):
//
//   file header        offset  size  meaning
//                      0       1     header size: 12, or 14 and more with a check sum
//                      1       1     protocol version
//                      2       2     profile version
//                      4       4     data size: the bytes of messages after the header
//                      8       4     ".FIT"
//                      12      2     check sum of bytes 0-11; 0 when the writer made none
//   messages           data size bytes, each a record header and its content
//   file check sum     2 bytes: CRC-16 (polynomial 0x8005 reflected, 0xA001; start 0)
//                      over the header and the messages
//
// Several files back to back (a "chained" FIT file) are read one after the
// other, each with its own definitions; zero bytes after the last are
// padding.
//
//   record header      bit 7  bits 6-5          bits 4-0
//     definition       0      1, developer      bits 3-0 local message type (0-15)
//     data             0      0, -              bits 3-0 local message type
//     compressed time  1      local type (0-3)  seconds after the last full timestamp
//
//   definition         offset  size  meaning
//                      0       1     reserved
//                      1       1     architecture: 0 little-endian, 1 big-endian
//                      2       2     global message number, in that order
//                      4       1     number of fields, n
//                      5       3n    per field: field number, size, base type
//                      (only with the developer bit)
//                      5+3n    1     number of developer fields, m
//                      6+3n    3m    per field: number, size, developer data index
//
// A data message holds its fields in the order and sizes of its
// definition, developer fields last; those are passed over by their size, as
// are fields of a base type this decoder does not know and fields whose size
// is not a whole number of their type's size. A field of an array type
// gives its first element. A value with every bit of its type's invalid
// pattern (0xFF.., 0x7F.. for the signed types, 0 for the "z" types) is
// missing.
//
// A compressed timestamp gives the 5 low bits of the time; it is later than
// or equal to the last full timestamp of any message, rolling over into the
// next 32 seconds when its bits are below that timestamp's.
//
// What is used (global message: field number, scale):
//
//   file_id   0   type 0 (4: activity; a file of another type is not read)
//   session   18  start_time 2, sport 5, sub_sport 6, total_elapsed_time 7 (ms),
//                 total_timer_time 8 (ms), total_distance 9 (cm), timestamp 253 (its end)
//   lap       19  start_time 2, total_elapsed_time 7, total_timer_time 8,
//                 total_distance 9, sport 25, sub_sport 39, timestamp 253
//   sport     12  sport 0, sub_sport 1: the sport of the laps and records that follow
//   record    20  position_lat 0 and position_long 1 (semicircles: 2^31 is 180
//                 degrees), distance 5 (cm), speed 6 (mm/s), enhanced_speed 73,
//                 timestamp 253
//   event     21  event 0 (0: the timer), event_type 1 (0 start; 1, 4, 8, 9 stop)
//   activity  34  total_timer_time 0, local_timestamp 5, timestamp 253
//
// Times count seconds since 1989-12-31 00:00 UTC; a date_time below
// 0x10000000 counts from the device's power-up instead and is no date, so
// it is taken as missing.
//
// Sessions: one per session message (a multisport file, swim, transition,
// bike, transition, run, has one each). A file without any is taken as
// devices that write no sessions mean it: its laps, consecutive laps of one
// sport forming one session; failing laps, one session of all its records.
// A record belongs to the session whose time span holds it (from its start
// to its end timestamp, or its start plus its elapsed time; a session
// without either ends where the next one starts); at a boundary shared by
// two sessions, to the later. Records in no span, and records without a
// time, belong to none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/status.h"

namespace cz::companion {

// The FIT sports that are rides: cycling (2) and e-biking (21), and on
// fitness equipment (4) the sub-sports spin (5) and indoor cycling (6), the
// trainer rides some devices file there. Indoor cycling under cycling is
// cycling already.
bool fit_is_cycling(int sport, int sub_sport);

inline constexpr int kFitSportGeneric = 0;
inline constexpr int kFitSportCycling = 2;

// One record message of a session.
struct FitPoint {
  std::int64_t ms = 0;             // milliseconds since 1970-01-01 00:00 UTC
  std::optional<double> lat, lon;  // degrees; both or neither
  std::optional<double> meters;    // the device's distance since the start
  std::optional<double> speed;     // metres per second
  bool after_pause = false;        // the first point after the timer was stopped: the
                                   // time and way from the point before it are a pause
};

// Where a session's figures come from.
enum class FitSource {
  kSession,  // a session message
  kLaps,     // laps of one sport, in a file without sessions
  kRecords,  // all the records of a file with neither sessions nor laps
};

struct FitSession {
  FitSource source = FitSource::kSession;
  int sport = kFitSportGeneric;  // FIT's sport number; generic (0) when the file says none
  int sub_sport = 0;             // FIT's sub-sport number; generic (0) when none
  std::int64_t start_ms = 0;     // milliseconds since 1970-01-01 00:00 UTC
  // The device's totals: missing when the file has none (for laps: when one
  // of the laps lacks it); a caller measures them from `points` then.
  std::optional<double> meters;           // total distance
  std::optional<double> timer_seconds;    // total timer time: riding, pauses left out
  std::optional<double> elapsed_seconds;  // start to end, pauses included
  std::vector<FitPoint> points;           // in the order of the file

  bool cycling() const { return fit_is_cycling(sport, sub_sport); }
};

struct FitReading {
  std::vector<FitSession> sessions;  // by start time; empty when `status` is not ok
  // Local time less UTC when the device recorded, from the activity
  // message's local_timestamp; missing when the file does not say.
  std::optional<std::int64_t> utc_offset_seconds;
  Status status;  // what is wrong with the file; ok when it was read well
  // The file is sound but a FIT file of another type than an activity (a
  // course, settings, the daily monitoring), which `status` names.
  bool other_type = false;
};

// Reads one FIT file (or several back to back) fed to it in pieces of any size.
class FitReader {
 public:
  FitReader();
  ~FitReader();
  FitReader(const FitReader&) = delete;
  FitReader& operator=(const FitReader&) = delete;

  // The next bytes of the file. False once the file was found wrong: what
  // follows is not looked at, and finish() says what is wrong.
  bool feed(std::string_view bytes);
  // After the last bytes: every session, or what is wrong. A file is wrong
  // when it is empty, has no FIT header, ends before its header's data size
  // does ("truncated: ..."), fails a check sum or holds a message that
  // cannot be ("damaged: ...", with the byte it is found at), is a FIT
  // file of another type than an activity (a course, a workout, the
  // device's daily monitoring), holds no session, lap or timed record, or
  // holds a session without a start time.
  // REQUIRES: called once.
  FitReading finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The whole of a FIT file at once.
FitReading read_fit_bytes(std::string_view bytes);

}  // namespace cz::companion
