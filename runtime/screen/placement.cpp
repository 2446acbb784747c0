#include "runtime/screen/placement.h"

#include <algorithm>

#include "runtime/display.h"

namespace cz {

Placement place_window(int h, int w, int stated_row, int stated_col, Area last) {
  if (h <= 0) return {1, 1, kRows, kCols};
  w = std::clamp(w, 1, kCols);
  h = std::min(h, kRows);
  int r, c, a;
  if (stated_row > 0) {
    r = stated_row - 1;
    c = stated_col;
    a = 0;
  } else {
    r = last.row;
    c = last.col;
    a = last.width;
  }
  int top;
  if (kRows - r >= h) {
    top = r + 1;
  } else if (r - 1 < h) {
    top = (kRows - h) / 2 + 1;
  } else {
    top = r - h;
  }
  c = std::clamp(c, 1, kCols);
  int left;
  if (kCols + 1 - c - a < w) {
    left = c < w ? (kCols - w) / 2 + 1 : c - w + 1;
  } else {
    left = c + a;
  }
  // A reference row outside the screen (a stated row 0 or beyond 25) still
  // gives a window on the screen.
  top = std::clamp(top, 1, kRows - h + 1);
  left = std::clamp(left, 1, kCols - w + 1);
  return {top, left, h, w};
}

}  // namespace cz
