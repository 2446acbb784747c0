// Rides from devices: cadenzo import-rides FILE... [--bike NAME], the rides
// that bike computers and training apps recorded (GPX, TCX, FIT) added to
// the ride log (docs/rides-import.md).
//
// Inside the folder: import_rides.cpp (the command: a ride's record, the
// rides already in the log), import_rides_read.h (a file told by its first
// bytes and read, FIT through gpsbabel), import_rides_tracks.h (the GPX and
// TCX reader).
#pragma once

#include <functional>

namespace CLI {
class App;
}

namespace cz::companion {

// Declares the command's options and arguments on `sub` and returns what
// runs it once they are parsed: true when every file was read and every
// ride added or already in the log, false after saying what was not.
std::function<bool()> define_import_rides(CLI::App& sub);

}  // namespace cz::companion
