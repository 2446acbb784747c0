#include "companion/summary/summary_plot.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "companion/summary/summary_output.h"
#include "runtime/dates.h"

namespace cz::companion {
namespace {

constexpr const char* kFont = "DejaVu Sans";

// The frame of the plot area, in pixels from the top left; its left edge
// follows the widest miles label.
constexpr double kPlotTop = 48;
constexpr double kPlotBottom = kChartHeight - 56;
constexpr double kPlotRight = kChartWidth - 24;
constexpr double kTitleSize = 15, kAxisTitleSize = 12, kLabelSize = 11;
constexpr double kBarShare = 0.7;  // of a period's place on the axis
constexpr double kLabelGap = 10;   // at least between two period labels

enum class Anchor { kStart, kMiddle, kEnd };

struct Text {
  double x, y;  // the anchor point on the baseline
  std::string text;
  double size;
  bool bold = false;
  Anchor anchor = Anchor::kMiddle;
  bool vertical = false;  // turned a quarter left, reading upwards
};

struct Box {
  double x, y, w, h;
};

struct Line {
  double x0, y0, x1, y1;
  bool grid;  // light grey; else black
};

// What is drawn, in the order it is painted: grid lines, bars, then the
// axes and tick marks, then the texts.
struct Drawing {
  std::vector<Line> grid, axes;
  std::vector<Box> bars;
  std::vector<Text> texts;
};

// ---- cairo ---------------------------------------------------------------------

struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using Context = std::unique_ptr<cairo_t, ContextFree>;

void use_font(cairo_t* cr, double size, bool bold) {
  cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

// Text widths as cairo draws them.
class Measure {
 public:
  Measure()
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)),
        cr_(cairo_create(surface_.get())) {}
  double width(const std::string& text, double size, bool bold = false) {
    use_font(cr_.get(), size, bold);
    cairo_text_extents_t e;
    cairo_text_extents(cr_.get(), text.c_str(), &e);
    return e.x_advance;
  }

 private:
  Surface surface_;
  Context cr_;
};

// ---- the layout ------------------------------------------------------------------

// A distance axis from 0 in round steps (1, 2 or 5 times a power of ten), about
// five of them, up to the first step at or above the highest bar.
struct MilesAxis {
  double step, top;
  int decimals;  // that the step's labels need
};

MilesAxis miles_axis(double highest) {
  if (!(highest > 0)) highest = 1;
  const double raw = highest / 5;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  const double r = raw / power;
  const double step = (r <= 1 ? 1 : r <= 2 ? 2 : r <= 5 ? 5 : 10) * power;
  const double top = std::ceil(highest / step - 1e-9) * step;
  const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
  return {step, top, decimals};
}

// Every how many periods a label goes: the first of the chart's steps at
// which the widest label stays clear of the next. Labels of periods are
// digits and a dash or a W, which the font gives one width each: the
// longest is the widest, and a chart of many periods measures only it.
// REQUIRES: bars.
std::int64_t label_step(const Chart& chart, double slot, Measure& measure) {
  const auto longest = std::max_element(
      chart.bars.begin(), chart.bars.end(),
      [](const ChartBar& a, const ChartBar& b) { return a.label.size() < b.label.size(); });
  const double widest = measure.width(longest->label, kLabelSize);
  const double needed = std::ceil((widest + kLabelGap) / slot);
  for (int step : chart.label_steps)
    if (step >= needed) return step;
  const std::int64_t last = chart.label_steps.empty() ? 1 : chart.label_steps.back();
  return last * static_cast<std::int64_t>(std::ceil(needed / static_cast<double>(last)));
}

Drawing lay_out(const Chart& chart) {
  Measure measure;
  Drawing d;
  d.texts.push_back({kChartWidth / 2.0, 28, chart.title, kTitleSize, true});

  double highest = 0;
  for (const ChartBar& b : chart.bars) highest = std::max(highest, b.distance);
  const MilesAxis axis = miles_axis(highest);
  std::vector<std::string> ticks;
  double widest_tick = 0;
  for (int i = 0; i * axis.step <= axis.top * (1 + 1e-9); ++i) {
    ticks.push_back(number_text(i * axis.step, axis.decimals, true));
    widest_tick = std::max(widest_tick, measure.width(ticks.back(), kLabelSize));
  }
  const double left = std::round(24 + kAxisTitleSize + widest_tick + 10);
  const double height = kPlotBottom - kPlotTop;

  d.texts.push_back({22, (kPlotTop + kPlotBottom) / 2, chart.y_title, kAxisTitleSize, false,
                     Anchor::kMiddle, true});
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    const double y =
        std::round(kPlotBottom - static_cast<double>(i) * axis.step / axis.top * height);
    if (i > 0) d.grid.push_back({left, y - 0.5, kPlotRight, y - 0.5, true});
    d.axes.push_back({left - 4, y - 0.5, left, y - 0.5, false});
    d.texts.push_back({left - 7, y + 4, ticks[i], kLabelSize, false, Anchor::kEnd});
  }
  d.axes.push_back({left - 0.5, kPlotTop, left - 0.5, kPlotBottom, false});
  d.axes.push_back({left - 0.5, kPlotBottom + 0.5, kPlotRight, kPlotBottom + 0.5, false});
  d.texts.push_back({(left + kPlotRight) / 2, kChartHeight - 12, chart.x_title, kAxisTitleSize});

  if (chart.bars.empty()) {
    d.texts.push_back(
        {(left + kPlotRight) / 2, (kPlotTop + kPlotBottom) / 2, "No rides", kAxisTitleSize});
    return d;
  }
  const double slot = (kPlotRight - left) / static_cast<double>(chart.bars.size());
  const double bar_width = std::max(1.0, std::round(slot * kBarShare));
  const std::int64_t step = label_step(chart, slot, measure);
  for (std::size_t i = 0; i < chart.bars.size(); ++i) {
    const double middle = left + (static_cast<double>(i) + 0.5) * slot;
    const double distance = chart.bars[i].distance;
    if (distance > 0) {
      const double h = std::max(1.0, std::round(distance / axis.top * height));
      d.bars.push_back({std::round(middle - bar_width / 2), kPlotBottom - h, bar_width, h});
    }
    if (chart.bars[i].number % step == 0) {
      const double x = std::round(middle) + 0.5;
      d.axes.push_back({x, kPlotBottom + 1, x, kPlotBottom + 5, false});
      d.texts.push_back({middle, kPlotBottom + 19, chart.bars[i].label, kLabelSize});
    }
  }
  return d;
}

// ---- painting --------------------------------------------------------------------

double anchored_x(cairo_t* cr, const Text& t) {
  if (t.anchor == Anchor::kStart) return 0;
  cairo_text_extents_t e;
  cairo_text_extents(cr, t.text.c_str(), &e);
  return t.anchor == Anchor::kMiddle ? -e.x_advance / 2 : -e.x_advance;
}

void paint(cairo_t* cr, const Drawing& d, bool with_texts) {
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_line_width(cr, 1);
  auto stroke = [&](const std::vector<Line>& lines, double grey) {
    cairo_set_source_rgb(cr, grey, grey, grey);
    for (const Line& l : lines) {
      cairo_move_to(cr, l.x0, l.y0);
      cairo_line_to(cr, l.x1, l.y1);
    }
    cairo_stroke(cr);
  };
  stroke(d.grid, 0.85);
  cairo_set_source_rgb(cr, kBarColour.r / 255.0, kBarColour.g / 255.0, kBarColour.b / 255.0);
  for (const Box& b : d.bars) cairo_rectangle(cr, b.x, b.y, b.w, b.h);
  cairo_fill(cr);
  stroke(d.axes, 0);
  if (!with_texts) return;
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (const Text& t : d.texts) {
    use_font(cr, t.size, t.bold);
    cairo_save(cr);
    cairo_translate(cr, t.x, t.y);
    if (t.vertical) cairo_rotate(cr, -M_PI / 2);
    cairo_move_to(cr, anchored_x(cr, t), 0);
    cairo_show_text(cr, t.text.c_str());
    cairo_restore(cr);
  }
}

// ---- the files ---------------------------------------------------------------------

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

std::string xml_escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string svg_texts(const Drawing& d) {
  static const char* const kAnchor[] = {"start", "middle", "end"};
  std::string out = std::string("<g font-family=\"") + kFont + ", sans-serif\" fill=\"#000\">\n";
  char head[200];
  for (const Text& t : d.texts) {
    std::snprintf(
        head, sizeof head, "<text x=\"%.1f\" y=\"%.1f\" font-size=\"%g\" text-anchor=\"%s\"%s", t.x,
        t.y, t.size, kAnchor[static_cast<int>(t.anchor)], t.bold ? " font-weight=\"bold\"" : "");
    out += head;
    if (t.vertical) {
      std::snprintf(head, sizeof head, " transform=\"rotate(-90 %.1f %.1f)\"", t.x, t.y);
      out += head;
    }
    out += '>';
    out += xml_escaped(t.text);
    out += "</text>\n";
  }
  return out + "</g>\n";
}

// The shapes as cairo writes them, the texts as text elements of their own.
std::string svg_bytes(const Drawing& d) {
  std::string svg;
  {
    Surface surface(cairo_svg_surface_create_for_stream(append, &svg, kChartWidth, kChartHeight));
    cairo_svg_surface_set_document_unit(surface.get(), CAIRO_SVG_UNIT_PX);
    Context cr(cairo_create(surface.get()));
    paint(cr.get(), d, false);
    cr.reset();
    cairo_surface_finish(surface.get());
  }
  const std::size_t end = svg.rfind("</svg>");
  if (end != std::string::npos) svg.insert(end, svg_texts(d));
  return svg;
}

std::string png_bytes(const Drawing& d) {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kChartWidth, kChartHeight));
  {
    Context cr(cairo_create(surface.get()));
    paint(cr.get(), d, true);
  }
  std::string png;
  if (cairo_surface_write_to_png_stream(surface.get(), append, &png) != CAIRO_STATUS_SUCCESS)
    png.clear();
  return png;
}

bool ends_with_lower(std::string_view path, std::string_view ext) {
  if (path.size() < ext.size()) return false;
  for (std::size_t i = 0; i < ext.size(); ++i) {
    const char c = path[path.size() - ext.size() + i];
    if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != ext[i]) return false;
  }
  return true;
}

// Weeks are counted from day 1, the Monday of the first; months from
// January of year 0.
std::int64_t period_number(PeriodKind by, std::int32_t start) {
  if (by == PeriodKind::kWeek) return (start - 1) / 7;
  const CivilDate d = civil_from_day_number(start);
  return by == PeriodKind::kMonth ? std::int64_t{d.year} * 12 + d.month - 1 : d.year;
}

}  // namespace

std::optional<ChartFormat> chart_format(std::string_view path) {
  if (ends_with_lower(path, ".svg")) return ChartFormat::kSvg;
  if (ends_with_lower(path, ".png")) return ChartFormat::kPng;
  return std::nullopt;
}

Chart summary_chart(const Summary& s) {
  const PeriodKind by = s.request.by;
  const Unit unit = s.request.unit;
  Chart chart;
  chart.y_title = capitalized(unit_words(unit).long_name);
  chart.title = chart.y_title + " per " + period_word(by) + ", " + selection_text(s.request);
  chart.x_title = capitalized(period_word(by));
  switch (by) {
    case PeriodKind::kWeek:
      chart.label_steps = {1, 2, 4, 13, 26, 52, 104, 260, 520};
      break;
    case PeriodKind::kMonth:
      chart.label_steps = {1, 2, 3, 6, 12, 24, 60, 120, 240, 600, 1200};
      break;
    case PeriodKind::kYear:
      chart.label_steps = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
      break;
  }
  if (s.periods.empty() && !s.request.has_range()) return chart;
  // From the first period of the range, else the first with rides, to the
  // last of the range, else the last with rides.
  const SummaryRequest& r = s.request;
  const std::int32_t first = r.from != 0          ? period_start(by, r.from)
                             : !s.periods.empty() ? s.periods.front().start
                                                  : period_start(by, r.to);
  const std::int32_t last = r.to != 0            ? period_start(by, r.to)
                            : !s.periods.empty() ? s.periods.back().start
                                                 : first;
  auto p = s.periods.begin();
  for (std::int32_t start = first; start <= last; start = next_period(by, start)) {
    while (p != s.periods.end() && p->start < start) ++p;
    const bool ridden = p != s.periods.end() && p->start == start;
    chart.bars.push_back(
        {period_label(by, start),
         ridden ? static_cast<double>(in_unit(unit, p->totals.hundredths)) / 100.0 : 0.0,
         period_number(by, start)});
  }
  return chart;
}

Status write_chart(const Chart& chart, ChartFormat format, OutputFile& out) {
  const Drawing d = lay_out(chart);
  const std::string bytes = format == ChartFormat::kSvg ? svg_bytes(d) : png_bytes(d);
  if (bytes.empty()) return Status::failure("cairo failed to draw the chart");
  if (!out.write(bytes)) return out.status();
  return out.commit();
}

}  // namespace cz::companion
