// One activity file read as its bytes come (companion/rides/sources.h hands
// them out, unpacked): its format told by its first bytes, not its name. A
// FIT file begins with a header of 12 or 14 bytes whose bytes 8 to 11 are
// ".FIT" (companion/rides/fit.h, its sessions made activities by
// fit_rides.h); anything else is read as XML, whose root element says GPX
// or TCX (import_rides_tracks.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "companion/rides/activity.h"
#include "companion/rides/fit.h"
#include "companion/rides/import_rides_tracks.h"

namespace cz::companion {

class ActivityReader {
 public:
  ActivityReader();
  ~ActivityReader();
  ActivityReader(const ActivityReader&) = delete;
  ActivityReader& operator=(const ActivityReader&) = delete;

  // The next bytes. False once the file was found wrong: what follows need
  // not be fed.
  bool feed(std::string_view bytes);
  // After the last bytes: the file's activities, or what is wrong with it.
  // Lines are given for GPX and TCX only.
  // REQUIRES: called once.
  ActivityReading finish();

 private:
  bool start();

  std::string head_;  // the first bytes, until there are enough to tell the format
  std::unique_ptr<FitReader> fit_;
  std::unique_ptr<TrackReader> xml_;
};

}  // namespace cz::companion
