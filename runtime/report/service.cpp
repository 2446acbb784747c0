// open, print and close: page overflow, the page header and footer sequences
// and the counters, over the printer of runtime/report/printer.h.
#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/report/layout.h"
#include "runtime/report/printer.h"
#include "runtime/report/report.h"

namespace cz {
namespace report_detail {
namespace {

struct ReportState {
  const Report* report;
  bool open = false;
  int used = 0;  // detail lines on the current page
};

struct Service {
  std::vector<ReportState> reports;
  std::vector<std::pair<const Structure*, Layout>> layouts;
  std::string scratch;  // the structure being filled
};

Service& service() {
  static Service s;
  return s;
}

ReportState& state_of(const Report& r) {
  auto& all = service().reports;
  for (ReportState& s : all)
    if (s.report == &r) return s;
  return all.emplace_back(ReportState{&r});
}

const Layout& layout_of(const Structure& s) {
  auto& all = service().layouts;
  for (const auto& [structure, layout] : all)
    if (structure == &s) return layout;
  std::vector<std::string> problems;
  Layout layout = resolve(s, &problems);
  assert(problems.empty() && "a report table does not match its template");
  return all.emplace_back(&s, std::move(layout)).second;
}

void add(const VarRef& v, double n) {
  if (v.bound()) v.ops->set(v.ptr, v.ops->get(v.ptr) + n);
}
void assign(const VarRef& v, double n) {
  if (v.bound()) v.ops->set(v.ptr, n);
}

// Writes `text` over a slot of `width` characters at `at`, cut or padded
// with blanks. A word at a time on purpose: for a length it knows only to be
// below 256, the compiler writes memcpy and memset as rep movs and rep stos,
// whose start costs more than copying a 25-character comment (a tenth of the
// log book's time went there).
void put_text(std::string_view text, std::size_t width, char* at) {
  constexpr std::size_t kWord = 8;
  const std::size_t n = std::min(text.size(), width);
  std::size_t i = 0;
  for (; i + kWord <= n; i += kWord) std::memcpy(at + i, text.data() + i, kWord);
  for (; i < n; ++i) at[i] = text[i];
  for (; i < width; ++i) at[i] = ' ';
}

// Writes a field's characters over its slot of `width` characters at `at`.
void write_field(const ReportField& f, char* at) {
  const VarRef& v = f.source;
  if (!v.bound()) return;
  if (f.kind == FieldKind::kString || !v.ops->numeric) {
    put_text(v.ops->numeric ? std::string_view{} : v.ops->text(v.ptr), f.width, at);
    return;
  }
  if (f.picture.kind == Picture::kNumber && v.ops->scaled &&
      v.ops->holds.decimals == f.picture.decimals)
    return write_scaled(v.ops->scaled(v.ptr), f.picture, at);
  const double value = v.ops->get(v.ptr);
  if (f.picture.kind != Picture::kDate) return write_number(value, f.picture, at);
  assert(f.width == kDateWidth);  // formatted() gives a field its picture's width
  write_date(static_cast<std::int32_t>(value), at);
}

// Fills the structure's fields into a copy of its template and sends it.
void send_structure(const Structure& s) {
  const Layout& layout = layout_of(s);
  std::string& out = service().scratch;
  out.assign(s.text);
  for (std::size_t i = 0; i < s.fields.size(); ++i) {
    const ReportField& f = s.fields[i];
    const std::size_t at = layout.offsets[i];
    if (f.kind != FieldKind::kLiteral && at < out.size()) write_field(f, out.data() + at);
  }
  printer().send(out);
}

int lines_of(const Structure& s) {
  return layout_of(s).lines;
}

void header_sequence(const Report& r, ReportState& st) {
  add(r.page_number, 1);
  assign(r.line_number, 1);
  if (r.header) {
    send_structure(*r.header);
    assign(r.line_number, lines_of(*r.header) + 1);
  }
  st.used = 0;
}

void footer_sequence(const Report& r, ReportState& st) {
  if (!r.footer) return;
  const int n = r.page_length == 0 || st.used > r.page_length ? 0 : r.page_length - st.used;
  add(r.line_number, n);
  std::string padding(static_cast<std::size_t>(n) + 1, kLF);
  padding[0] = kCR;
  printer().send(padding);
  send_structure(*r.footer);
  add(r.line_number, lines_of(*r.footer));
}

}  // namespace
}  // namespace report_detail

using namespace report_detail;

void open(const Report& report) {
  ReportState& st = state_of(report);
  if (st.open) return;
  printer().begin_job();
  st.open = true;
  st.used = 0;
  header_sequence(report, st);
}

void print(const Structure& detail) {
  const Report& r = *detail.report;
  ReportState& st = state_of(r);
  if (!st.open) open(r);
  const int lines = lines_of(detail);
  if (r.page_length != 0 && st.used + lines > r.page_length) {
    if (st.used <= r.page_length) footer_sequence(r, st);
    header_sequence(r, st);
  }
  send_structure(detail);
  add(r.line_number, lines);
  st.used += lines;
}

void close(const Report& report) {
  ReportState& st = state_of(report);
  if (!st.open) return;
  footer_sequence(report, st);
  st.open = false;
  printer().end_job();
}

int print_error() {
  return printer().failed_code();
}

void reset_report_state() {
  for (ReportState& st : service().reports) st.open = false;
  printer().abandon_job();
}

}  // namespace cz
