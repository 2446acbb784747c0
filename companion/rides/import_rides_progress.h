// The progress line of a long run of import-rides, drawn on the terminal
// and redrawn in place:
//
//   import-rides: 312 of 1000 files, 290 rides added, 22 skipped
//
// It appears once the run has lasted kProgressAfter, so that a short run
// shows nothing but its lines, and is redrawn at most every kProgressEvery.
// Any other line is written with the progress line taken away first
// (clear()); the next update() draws it again. At the end of the run it
// stays, with the last counts, as the run's summary.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

namespace cz::companion {

using ProgressClock = std::chrono::steady_clock;

inline constexpr std::chrono::milliseconds kProgressAfter{500};
inline constexpr std::chrono::milliseconds kProgressEvery{100};

struct ProgressCounts {
  std::size_t files_done = 0, files = 0;  // activity files read, of all found so far
  std::size_t added = 0, skipped = 0;     // rides
};

// "import-rides: 312 of 1000 files, 290 rides added, 22 skipped".
std::string progress_text(const ProgressCounts& counts);

class ProgressLine {
 public:
  // Draws on `terminal`, or nowhere when it is null (the output is no
  // terminal); the run begins at `start`.
  ProgressLine(std::FILE* terminal, ProgressClock::time_point start);

  // The counts at `now`: drawn when it is time.
  void update(const ProgressCounts& counts, ProgressClock::time_point now);
  // Takes the line away, when it is shown, before another line is written.
  void clear();
  // The run's end: the line, when it was shown, drawn with the last counts
  // and ended.
  void finish(const ProgressCounts& counts);

 private:
  void draw(const ProgressCounts& counts);

  std::FILE* terminal_;
  ProgressClock::time_point start_, drawn_at_;
  bool shown_ = false;    // the line has been drawn in this run
  bool visible_ = false;  // and is on the terminal now
};

}  // namespace cz::companion
