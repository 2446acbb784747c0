// One file of rides as the user names it: its format told by its first
// bytes, not its name (a FIT file's ".FIT" signature; anything else is read
// as XML, whose root element says GPX or TCX), then read.
//
// FIT is read through gpsbabel (Debian package gpsbabel), which turns it
// into GPX on a pipe; the GPX rules then apply. gpsbabel is found on PATH and
// run with an argument vector, never through a shell, so no file name can
// change what runs.
#pragma once

#include <string>

#include "companion/rides/import_rides_tracks.h"

namespace cz::companion {

// Every ride of the file at `path`, or what is wrong with it (it cannot be
// opened or read, it is empty, compressed, damaged, of another format, or a
// FIT file without gpsbabel to read it). Lines are given for GPX and TCX
// only: those of a FIT file's conversion would mean nothing to the user.
TrackReading read_ride_file(const std::string& path);

// What is wrong with a FIT file when gpsbabel is not on PATH.
inline constexpr const char* kNeedsGpsbabel =
    "reading FIT files needs gpsbabel (Debian package gpsbabel)";

}  // namespace cz::companion
