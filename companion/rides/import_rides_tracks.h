// What the files of bike computers and training apps say about the rides they
// recorded: GPX (1.0 and 1.1) and TCX read with expat as the bytes come, so a
// file of any length costs the memory of one point, never of the track.
//
//   format  one ride per                  distance                        moving time
//   GPX     <trk>                         great-circle sum over the       the intervals between
//                                         points of each <trkseg>         timestamped points of a
//                                                                         segment faster than
//                                                                         kMovingSpeed
//   TCX     <Activities><Activity>        the laps' <DistanceMeters>      the laps'
//   <TotalTimeSeconds>
//
// A lap without its own figure is measured from its points as a GPX track is.
// The jump between two segments (GPX <trkseg>, TCX <Track>) is neither
// distance nor time: a device starts a new one after it lost its position or
// was paused. A timestamp that is not later than the one before it in its
// segment counts as none. Elements of other namespaces than the root's
// (extensions) are passed over with everything inside them.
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

// Slower than this between two points is standing still (a stop at a light,
// a device left on at a café): 0.5 m/s, 1.8 km/h, about 1.1 mph, well below
// walking a bicycle.
inline constexpr double kMovingSpeed = 0.5;  // metres per second

// The mean radius of the Earth (IUGG), for the great-circle distances.
inline constexpr double kEarthRadius = 6371008.8;  // metres

struct TrackRide {
  std::string name;           // UTF-8 as the file has it (GPX <name>, TCX <Notes>); may be empty
  double meters = 0;          // distance ridden
  double moving_seconds = 0;  // riding time
  std::int64_t start_ms = 0;  // the first timestamp, milliseconds since 1970-01-01 00:00 UTC
  long line = 0;              // the line the track or activity begins on
};

struct TrackReading {
  std::vector<TrackRide> rides;  // in the order of the file; empty when the status is not ok
  Status status;                 // what is wrong with the file; ok when it was read well
  long error_line = 0;           // the line it is wrong on; 0 when no line applies
};

// Reads one GPX or TCX document fed to it in pieces of any size. Not
// copyable: it owns expat's parser.
class TrackReader {
 public:
  TrackReader();
  ~TrackReader();

  // The next bytes of the document. False once the document was found wrong:
  // what follows is not looked at, and finish() says what is wrong.
  bool feed(std::string_view bytes);
  // After the last bytes: every ride, or what is wrong. A document is wrong
  // when it is empty, not well-formed XML, neither GPX nor TCX, holds no
  // track or activity, or holds one without points, without laps (TCX),
  // without timestamps, or with a value that cannot be read.
  // REQUIRES: called once.
  TrackReading finish();

 private:
  bool parse(std::string_view piece, bool last);

  struct State;
  std::unique_ptr<State> state_;
};

// An XML Schema dateTime ("2024-05-03T07:15:30Z", "2024-05-03T09:15:30.250+02:00")
// as milliseconds since 1970-01-01 00:00 UTC; a time without a zone is UTC,
// as GPX and TCX write it. Nothing when the text is no such time.
std::optional<std::int64_t> parse_xml_time(std::string_view text);

// The great-circle distance in metres between two points given in degrees
// (haversine on kEarthRadius).
double great_circle_meters(double lat1, double lon1, double lat2, double lon2);

}  // namespace cz::companion
