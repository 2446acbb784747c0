// The directory cadenzo was started in, and the one rule for a path the user
// typed: a relative one is taken from there, as the user meant it, not from
// the data directory the program has entered by the time it uses the path.
// The printer file, the files a companion command reads and writes, all
// follow it.
#pragma once

#include <string>

#include "runtime/status.h"

namespace cz {

// Takes the current directory as the one cadenzo was started in. Called as
// a run begins (the program's, a companion command's), before the data
// directory is entered.
void note_start_directory();
// Its full path; empty when it had been removed before the run began, or
// before note_start_directory() was called.
const std::string& start_directory();

// A typed path placed: the path to use, or why there is none.
struct PlacedPath {
  std::string path;
  Status status;
};

// The path `typed` means when cadenzo was started in `start_dir`: a relative
// one is taken from `start_dir`, and either is made lexically normal
// ("out/../p.txt" is "p.txt"); an empty one stays empty. A relative path
// while `start_dir` is empty (removed) fails: "the directory cadenzo was
// started in no longer exists".
// REQUIRES: start_dir is absolute or empty.
PlacedPath place_typed_path(const std::string& typed, const std::string& start_dir);
// The same from start_directory().
PlacedPath from_start_directory(const std::string& typed);

}  // namespace cz
