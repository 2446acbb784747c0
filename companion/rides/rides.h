// Rides from devices: cadenzo import-rides PATH... [--bike NAME]
// [--all-sports], the rides that bike computers and training apps recorded
// (GPX, TCX, FIT; plain, gzipped, in a zip export or a folder) added to the
// ride log (docs/rides-import.md).
//
// Inside the folder: import_rides.cpp (the command: each path's files, each
// file's activities), import_rides_log.h (a ride's record, the rides already
// in the log, the batches stored, BIKE.DAT's bicycles),
// import_rides_progress.h (the progress line), import_rides_read.h (a file
// told by its first bytes and read), activity.h (an activity of any format),
// import_rides_tracks.h (GPX and TCX), fit.h and fit_rides.h (FIT),
// path_meter.h (distance and riding time over points), sources.h (the
// activity files of a path: gzip, zip, folders, the export's index).
#pragma once

#include <functional>

namespace CLI {
class App;
}

namespace cz::companion {

// Declares the command's options and arguments on `sub` and returns what
// runs it once they are parsed: true when every file was read and every
// ride added, already in the log or skipped by its sport, false after
// saying what was not.
std::function<bool()> define_import_rides(CLI::App& sub);

}  // namespace cz::companion
