// The summary's bar chart, read back: a PNG through cairo (its size, and
// bars of the bar colour where the periods are, as high as their miles
// say), an SVG through expat (well-formed, its labels held as text).
#include "companion/summary/summary_plot.h"

#include <cairo.h>
#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/companion/summary/summary_kit.h"

// Under LeakSanitizer: fontconfig, which cairo asks for the labels' font,
// keeps allocations of its own that nothing frees before the process ends.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace cz::testkit {
namespace {

using companion::kBarColour;

// A run of neighbouring columns holding pixels of the bar colour.
struct BarSeen {
  int left, right;  // columns, inclusive
  int top, bottom;  // rows of the bar colour in its middle column, inclusive
  double middle() const { return (left + right) / 2.0; }
  int height() const { return bottom - top + 1; }
};

struct Png {
  int width = 0, height = 0;
  std::vector<BarSeen> bars;
};

Png read_png(const std::string& path) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  Png png;
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    ADD_FAILURE() << path << ": " << cairo_status_to_string(cairo_surface_status(s));
    cairo_surface_destroy(s);
    return png;
  }
  png.width = cairo_image_surface_get_width(s);
  png.height = cairo_image_surface_get_height(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  const std::uint32_t bar = 0xFF000000u | std::uint32_t(kBarColour.r) << 16 |
                            std::uint32_t(kBarColour.g) << 8 | kBarColour.b;
  auto is_bar = [&](int x, int y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    return (row[x] | 0xFF000000u) == bar;
  };
  auto column_has_bar = [&](int x) {
    for (int y = 0; y < png.height; ++y)
      if (is_bar(x, y)) return true;
    return false;
  };
  for (int x = 0; x < png.width; ++x) {
    if (!column_has_bar(x)) continue;
    BarSeen b{x, x, 0, 0};
    while (b.right + 1 < png.width && column_has_bar(b.right + 1)) ++b.right;
    const int mid = (b.left + b.right) / 2;
    b.top = 0;
    while (!is_bar(mid, b.top)) ++b.top;
    b.bottom = b.top;
    while (b.bottom + 1 < png.height && is_bar(mid, b.bottom + 1)) ++b.bottom;
    png.bars.push_back(b);
    x = b.right;
  }
  cairo_surface_destroy(s);
  return png;
}

// The contents of every <text> element of an SVG, in document order; the
// test fails when it is not well-formed XML with an <svg> root.
std::vector<std::string> svg_texts(const std::string& path) {
  const std::string xml = testkit::file_bytes(path);
  struct State {
    std::vector<std::string> texts;
    std::string root;
    int in_text = 0;
  } state;
  XML_Parser p = XML_ParserCreate("UTF-8");
  XML_SetUserData(p, &state);
  XML_SetElementHandler(
      p,
      [](void* u, const XML_Char* name, const XML_Char**) {
        auto* st = static_cast<State*>(u);
        if (st->root.empty()) st->root = name;
        if (std::string(name) == "text") {
          ++st->in_text;
          st->texts.emplace_back();
        }
      },
      [](void* u, const XML_Char* name) {
        if (std::string(name) == "text") --static_cast<State*>(u)->in_text;
      });
  XML_SetCharacterDataHandler(p, [](void* u, const XML_Char* s, int len) {
    auto* st = static_cast<State*>(u);
    if (st->in_text > 0) st->texts.back().append(s, static_cast<std::size_t>(len));
  });
  const bool parsed = XML_Parse(p, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
  EXPECT_TRUE(parsed) << path << ": " << XML_ErrorString(XML_GetErrorCode(p)) << " at line "
                      << XML_GetCurrentLineNumber(p);
  XML_ParserFree(p);
  EXPECT_EQ(state.root, "svg");
  return state.texts;
}

bool has(const std::vector<std::string>& texts, const std::string& t) {
  return std::find(texts.begin(), texts.end(), t) != texts.end();
}

// January, March and April ridden, February not: its place stays empty.
void add_three_months() {
  add_rides({
      "2026-01-10|10|0:40:00|Colnago",
      "2026-03-05|15|1:00:00|Colnago",
      "2026-03-25|5|0:20:00|Trek",
      "2026-04-30|40|2:00:00|Colnago",
  });
}

TEST(SummaryPlot, APngHasABarPerPeriodAsHighAsItsMiles) {
  SummaryDir dir;
  add_three_months();
  const std::string file = dir.path("miles.png");
  const Ran r = run_summary({"--plot", file});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("2026-04"), std::string::npos);  // the table as well

  const Png png = read_png(file);
  EXPECT_EQ(png.width, companion::kChartWidth);
  EXPECT_EQ(png.height, companion::kChartHeight);
  ASSERT_EQ(png.bars.size(), 3u);
  const BarSeen &jan = png.bars[0], &mar = png.bars[1], &apr = png.bars[2];
  // Evenly spaced places, February's empty.
  EXPECT_NEAR(mar.middle() - jan.middle(), 2 * (apr.middle() - mar.middle()), 1.0);
  EXPECT_EQ(jan.right - jan.left, apr.right - apr.left);
  // One baseline, heights in proportion to 10, 20 and 40 miles, each
  // rounded to whole pixels.
  EXPECT_EQ(jan.bottom, mar.bottom);
  EXPECT_EQ(mar.bottom, apr.bottom);
  EXPECT_NEAR(mar.height(), 2.0 * jan.height(), 1.5);
  EXPECT_NEAR(apr.height(), 4.0 * jan.height(), 2.5);
  EXPECT_GT(apr.height(), png.height / 2);  // the axis fits the highest bar
  EXPECT_LT(apr.top, png.height / 4);
  EXPECT_GT(jan.left, 40);  // right of the miles axis and its labels
}

TEST(SummaryPlot, AnSvgHoldsItsTitleAxesAndLabelsAsText) {
  SummaryDir dir;
  add_three_months();
  const std::string file = dir.path("miles.SVG");
  ASSERT_EQ(run_summary({"--plot", file, "--csv"}).code, 0);
  const std::vector<std::string> texts = svg_texts(file);
  for (const char* t : {"Miles per month, all dates", "Miles", "Month", "2026-01", "2026-02",
                        "2026-03", "2026-04", "0", "10", "20", "30", "40"})
    EXPECT_TRUE(has(texts, t)) << t;
}

// The range asked for is the axis, from its first period to its last, and
// the title names it and the bicycle.
TEST(SummaryPlot, TheTitleNamesTheRangeAndTheBicycle) {
  SummaryDir dir;
  add_three_months();
  const std::string file = dir.path("colnago.svg");
  ASSERT_EQ(run_summary(
                {"--plot", file, "--from", "2025-12-15", "--to", "2026-06-30", "--bike", "colnago"})
                .code,
            0);
  const std::vector<std::string> texts = svg_texts(file);
  EXPECT_TRUE(has(texts, "Miles per month, 2025-12-15 to 2026-06-30, bike colnago"));
  for (const char* t : {"2025-12", "2026-01", "2026-05", "2026-06"})
    EXPECT_TRUE(has(texts, t)) << t;
  EXPECT_FALSE(has(texts, "2025-11"));
  EXPECT_FALSE(has(texts, "2026-07"));
}

// Labels of ten years of months would overlap: they go on every k-th month
// of the calendar, k one of the chart's steps; the miles axis keeps to
// round steps.
TEST(SummaryPlot, ManyPeriodsAreLabelledEveryFewAndTheAxisInRoundSteps) {
  testkit::TempDir dir;
  companion::Chart chart{"Miles per month, all dates", "Month", "Miles", {}, {1, 2, 3, 6, 12}};
  for (int i = 0; i < 120; ++i) {
    char label[16];
    std::snprintf(label, sizeof label, "%04d-%02d", 2016 + (i + 4) / 12, (i + 4) % 12 + 1);
    chart.bars.push_back({label, 1234.5 * (i % 7) / 6, 2016 * 12 + i + 4});  // from 2016-05
  }
  const std::string file = dir.file("many.svg");
  OutputFile out(file, {});
  ASSERT_EQ(companion::write_chart(chart, companion::ChartFormat::kSvg, out).reason(), "");
  const std::vector<std::string> texts = svg_texts(file);
  std::vector<std::string> labelled;
  for (const companion::ChartBar& b : chart.bars)
    if (has(texts, b.label)) labelled.push_back(b.label);
  EXPECT_EQ(labelled,
            (std::vector<std::string>{"2017-01", "2018-01", "2019-01", "2020-01", "2021-01",
                                      "2022-01", "2023-01", "2024-01", "2025-01", "2026-01"}));
  for (const char* tick : {"0", "500", "1,000", "1,500"}) EXPECT_TRUE(has(texts, tick)) << tick;
  EXPECT_FALSE(has(texts, "2,000"));
}

TEST(SummaryPlot, AnEmptyLogDrawsItsAxesAndSaysSo) {
  SummaryDir dir;
  const std::string file = dir.path("empty.png");
  ASSERT_EQ(run_summary({"--plot", file}).code, 0);
  const Png png = read_png(file);
  EXPECT_EQ(png.width, companion::kChartWidth);
  EXPECT_TRUE(png.bars.empty());
  ASSERT_EQ(run_summary({"--plot", dir.path("empty.svg")}).code, 0);
  EXPECT_TRUE(has(svg_texts(dir.path("empty.svg")), "No rides"));
}

TEST(SummaryPlot, AFileThatCannotBeWrittenIsSaid) {
  SummaryDir dir;
  const Ran r = run_summary({"--plot", dir.path("no/such/dir/miles.png")});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "cadenzo summary: cannot write '" + dir.path("no/such/dir/miles.png") +
                       "': No such file or directory\n");
}

}  // namespace
}  // namespace cz::testkit
