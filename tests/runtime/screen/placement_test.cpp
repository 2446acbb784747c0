#include "runtime/screen/placement.h"

#include <gtest/gtest.h>

namespace cz {
namespace {

struct Case {
  const char* what;
  int h, w, stated_row, stated_col;
  Area last;
  int top, left;
};

TEST(Placement, WindowsGoBelowAboveOrCentred) {
  const Case cases[] = {
      // The help window (22 x 49, no position) from the fields that call it up.
      {"help from the rider list, bar on row 11", 22, 49, 0, 0, {11, 28, 27}, 2, 16},
      {"help from the rider list, bar on row 20", 22, 49, 0, 0, {20, 28, 27}, 2, 16},
      {"help from a rider entry on row 9", 22, 49, 0, 0, {9, 34, 25}, 2, 16},
      {"help from the rider entry on row 23", 22, 49, 0, 0, {23, 34, 25}, 1, 16},
      {"help from the 9-wide mileage entry on row 23", 22, 49, 0, 0, {23, 34, 9}, 1, 16},
      {"help from a left bicycle entry", 22, 49, 0, 0, {7, 14, 25}, 2, 16},
      {"help from the 9-wide bicycle mileage entry", 22, 49, 0, 0, {8, 14, 9}, 2, 23},
      {"help from a right bicycle entry", 22, 49, 0, 0, {7, 54, 25}, 2, 6},
      {"a small window below its field", 3, 10, 0, 0, {5, 10, 5}, 6, 15},
      {"a small window above a field near the bottom", 5, 10, 0, 0, {22, 10, 5}, 17, 15},
      {"a window that exactly fits below its field", 5, 10, 0, 0, {20, 10, 5}, 21, 15},
      // Stated positions.
      {"rider list stated at 3, 21", 21, 40, 3, 21, {}, 3, 21},
      {"menu stated at 1, 11", 25, 61, 1, 11, {}, 1, 11},
      {"stated too far right: ends at the stated column", 5, 30, 10, 70, {}, 10, 41},
      {"stated too far right and too wide to end there: centred", 5, 60, 10, 50, {}, 10, 11},
      {"stated too low: ends above the stated row", 10, 20, 20, 5, {}, 9, 5},
      {"stated too low and too tall to end above: centred", 15, 20, 12, 5, {}, 6, 5},
      {"column beyond the screen is limited to 80", 5, 10, 1, 95, {}, 1, 71},
  };
  for (const auto& c : cases) {
    Placement p = place_window(c.h, c.w, c.stated_row, c.stated_col, c.last);
    EXPECT_EQ(p.top, c.top) << c.what;
    EXPECT_EQ(p.left, c.left) << c.what;
    EXPECT_EQ(p.height, c.h) << c.what;
    EXPECT_EQ(p.width, c.w) << c.what;
  }
}

TEST(Placement, HeightZeroIsTheWholeScreen) {
  EXPECT_EQ(place_window(0, 0, 5, 5, {}), (Placement{1, 1, 25, 80}));
}

}  // namespace
}  // namespace cz
