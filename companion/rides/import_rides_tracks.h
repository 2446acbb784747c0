// What the files of bike computers and training apps say about the rides they
// recorded: GPX (1.0 and 1.1) and TCX read with expat as the bytes come, so a
// file of any length costs the memory of one point, never of the track.
//
//   format  an activity per              sport            distance              moving time
//   GPX     <trk>                        <trk><type>      measured over the     measured over the
//                                                         points of each        timestamped points
//                                                         <trkseg>              (path_meter.h)
//   TCX     <Activities><Activity>, and  Sport="Biking"   the laps'             the laps'
//           those of a                   ("Running",      <DistanceMeters>      <TotalTimeSeconds>
//           <MultiSportSession>          "Other")
//
// A lap without its own figure is measured from its points as a GPX track is.
// Each activity is a ride or has its flaw (companion/rides/activity.h): a
// track without points, an activity without laps (empty); a track or
// activity without timestamps (a route); a time, position or lap figure
// that cannot be read, the line it is on kept (unreadable). A flaw is the
// activity's alone: the others are read on. Elements of other namespaces
// than the root's (extensions) are passed over with everything inside them,
// as are the transitions of a multisport session.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "companion/rides/activity.h"
#include "companion/rides/path_meter.h"

namespace cz::companion {

// Reads one GPX or TCX document fed to it in pieces of any size. Not
// copyable: it owns expat's parser.
class TrackReader {
 public:
  TrackReader();
  ~TrackReader();

  // The next bytes of the document. False once the document was found wrong:
  // what follows is not looked at, and finish() says what is wrong.
  bool feed(std::string_view bytes);
  // After the last bytes: every activity, or what is wrong with the
  // document: it is empty, not well-formed XML (cut short among them),
  // neither GPX nor TCX, or holds no track or activity at all.
  // REQUIRES: called once.
  ActivityReading finish();

 private:
  bool parse(std::string_view piece, bool last);

  struct State;
  std::unique_ptr<State> state_;
};

// An XML Schema dateTime ("2024-05-03T07:15:30Z", "2024-05-03T09:15:30.250+02:00")
// as milliseconds since 1970-01-01 00:00 UTC; a time without a zone is UTC,
// as GPX and TCX write it. Nothing when the text is no such time.
std::optional<std::int64_t> parse_xml_time(std::string_view text);

}  // namespace cz::companion
