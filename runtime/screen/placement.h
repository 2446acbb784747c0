// Where a window goes on the 80 x 25 screen.
//
// A window of h rows and w columns is placed from a reference row R, column C
// and width a: a stated position (row Pr, column Pc) gives R = Pr - 1, C = Pc,
// a = 0; a window without one is placed from the screen area a service used
// last (the field the user was working in, for a list the bar's row), so a
// window called up from a field opens just below it, or above it, or centred.
//
//   top:  25 - R >= h  -> R + 1             (below the reference row)
//         R - 1 < h    -> (25 - h) / 2 + 1  (centred)
//         otherwise    -> R - h             (ending just above it)
//   left: C limited to 1..80;
//         81 - C - a < w -> C < w ? (80 - w) / 2 + 1 : C - w + 1
//         otherwise      -> C + a
//
// A stated position at which the window fits is therefore used unchanged; a
// whole-screen window (height 0) covers rows 1-25, columns 1-80.
#pragma once

namespace cz {

struct Area {
  int row = 1, col = 1, width = 0;
  friend bool operator==(const Area&, const Area&) = default;
};

struct Placement {
  int top, left, height, width;
  friend bool operator==(const Placement&, const Placement&) = default;
};

// `stated_row` 0 means no stated position; then `last` is the area used last.
Placement place_window(int height, int width, int stated_row, int stated_col, Area last);

}  // namespace cz
