// The summary's picture: a bar chart of the distance per period, in the
// request's unit, drawn with cairo and written as SVG or PNG.
//
//   +--------------------------------------------------------------+
//   |            Miles per month, 2026-01-01 to 2026-06-30         |  title
//   |  M  150 +-------------------------------------------------   |  round ticks,
//   |  i      |        ##                                          |  light grid lines
//   |  l  100 +--------##------------------##-------------------   |
//   |  e      |   ##   ##          ##      ##                      |
//   |  s   50 +---##---##----------##------##-------------------   |
//   |         |   ##   ##          ##      ##                      |
//   |       0 +------------------------------------------------    |
//   |          2026-01  2026-02  2026-03  2026-04  2026-05  ...    |  period labels,
//   |                           Month                              |  thinned to fit
//   +--------------------------------------------------------------+
//
// Every period from the first to the last (or of the --from/--to range) has
// its place on the axis, an empty one too, so the axis is a time axis; the
// labels keep to the calendar (every 3, 6 or 12 months, 2, 5 or 10 years, 4,
// 13 or 52 weeks ...) as often as they fit. Each
// bar is a whole number of pixels wide and high, in kBarColour. In SVG the
// texts are SVG text elements, which a viewer can search and copy; in PNG
// cairo draws them in DejaVu Sans.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "companion/summary/summary_totals.h"
#include "runtime/output.h"
#include "runtime/status.h"

namespace cz::companion {

inline constexpr int kChartWidth = 800;  // pixels (PNG) or SVG user units
inline constexpr int kChartHeight = 450;
struct Rgb {
  unsigned char r, g, b;
};
inline constexpr Rgb kBarColour{0x2c, 0x6f, 0xb7};

struct ChartBar {
  std::string label;  // UTF-8
  double distance;    // in the chart's unit
  // The period's place in a count of periods that runs on from year to year
  // (months since year 0 for a month): labels go on those that a step of
  // label_steps divides, so that they keep to the calendar.
  std::int64_t number;
};

struct Chart {
  std::string title;    // UTF-8
  std::string x_title;  // "Month"
  std::string y_title;  // "Miles", "Kilometres"
  std::vector<ChartBar> bars;
  // Every how many periods a label may go, smallest first: the first that
  // keeps the labels apart is taken (multiples of the last beyond them).
  std::vector<int> label_steps = {1};
};

enum class ChartFormat { kSvg, kPng };
// By the file name's extension, .svg or .png in any case; nothing for others.
std::optional<ChartFormat> chart_format(std::string_view path);

// The chart of a summary: a bar per period of its range, the title naming
// the selection.
Chart summary_chart(const Summary& summary);

// Writes the chart in `format` to `out` and completes it (runtime/output.h:
// a file is replaced whole, or left as it was when the write fails). Ok when
// done, else why not, as the output says it ("write P: No space left on
// device").
Status write_chart(const Chart& chart, ChartFormat format, OutputFile& out);

}  // namespace cz::companion
