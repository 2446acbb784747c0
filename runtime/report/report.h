// The report service: every printed page of the program goes through it.
//
// A procedure describes its output as static tables. A Report is a page
// layout (page length, page and line counters, optional page header and
// footer); a Structure is one fixed text template of that report with the
// fields that are written into it just before it is sent. A template holds
// the printed characters and the control bytes CR (0x0D), LF (0x0A) and FF
// (0x0C) exactly as the printer gets them; the places where fields go hold
// blanks. Its line count is the number of LFs it holds.
//
// A field is placed by line and column inside its structure: line 1 + the LFs
// before it, column 1 + the printable characters since the last CR (or the
// template's start). Four kinds:
//
//   kind       builder                          written as
//   literal    literal(l, c, "TEXT")            nothing: the text is in the template
//   string     field(l, c, width, var(X))       X's characters, left-aligned, cut or
//                                               blank-padded to width
//   formatted  formatted(l, c, picture, var(X)) X through the picture (D1, N w, N w.d)
//   computed   computed(l, c, picture, var(V))  like formatted; V is no record field
//                                               but a value the printout's hook
//                                               computes after each read
//
// Pictures are the screens' own (runtime/picture.h): a number or date prints
// exactly as a field would show it.
//
// The service (open, print, close) sends the bytes to the standard printer
// (runtime/settings.h: a file the bytes are appended to, "|COMMAND" that
// gets each printout's bytes on its standard input, or "pdf:FILE", a PDF of
// the run's printouts laid out as pages). It adds no byte of its
// own but the page footer's padding: one CR and as many LFs as the page has
// detail lines left.
//
//   page header sequence   page number + 1; line number = 1; the header sent,
//                          line number = header lines + 1; lines used = 0
//   page footer sequence   (reports with a footer only) n = page length - lines
//                          used (0 when the page length is 0 or the lines used
//                          exceed it); line number + n; CR and n LFs sent; the
//                          footer sent; line number + footer lines
//
// A write to the printer that fails (the file cannot be opened or written,
// the disk is full, the command cannot start, breaks off or exits with an
// error) shows the critical-error box over the screen and waits for R, A, F
// or I: Retry writes again, Abort ends the program (exit 255, "CRITICAL ERROR
// ABORT"), Fail drops the rest of that write and records the error
// (print_error()), Ignore drops it as if it had been written. The box goes
// and the screen under it comes back before anything else happens. Writes are
// buffered, so the box may come up a little after the print that failed; what
// is lost on Fail or Ignore is never more than the rest of that one print.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runtime/files/files.h"
#include "runtime/output.h"
#include "runtime/picture.h"
#include "runtime/settings.h"
#include "runtime/status.h"
#include "runtime/variables.h"

namespace cz {

// ---- descriptions -------------------------------------------------------------

enum class FieldKind : std::uint8_t { kLiteral, kString, kFormatted, kComputed };

struct ReportField {
  FieldKind kind{};
  std::uint8_t line = 1, col = 1;  // 1-based, inside the structure
  std::uint8_t width = 0;          // string: the slot; otherwise the picture's or text's width
  std::string_view text{};         // literal
  VarRef source{};                 // string, formatted, computed
  Picture picture{};               // formatted, computed
};

constexpr ReportField literal(int line, int col, std::string_view text) {
  return {FieldKind::kLiteral,
          static_cast<std::uint8_t>(line),
          static_cast<std::uint8_t>(col),
          static_cast<std::uint8_t>(text.size()),
          text,
          {},
          {}};
}
constexpr ReportField field(int line, int col, int width, VarRef source) {
  return {FieldKind::kString,
          static_cast<std::uint8_t>(line),
          static_cast<std::uint8_t>(col),
          static_cast<std::uint8_t>(width),
          {},
          source,
          {}};
}
constexpr ReportField formatted(int line, int col, Picture picture, VarRef source) {
  return {FieldKind::kFormatted,
          static_cast<std::uint8_t>(line),
          static_cast<std::uint8_t>(col),
          picture.width,
          {},
          source,
          picture};
}
constexpr ReportField computed(int line, int col, Picture picture, VarRef slot) {
  ReportField f = formatted(line, col, picture, slot);
  f.kind = FieldKind::kComputed;
  return f;
}

struct Report;

struct Structure {
  const Report* report;   // the report it belongs to
  std::string_view text;  // the template, control bytes included
  std::span<const ReportField> fields{};
};

struct Report {
  int page_length;                    // detail lines a page holds; 0: no paging
  VarRef page_number{};               // grows by 1 at every page header; unbound: none
  VarRef line_number{};               // the line of the page about to be printed; unbound: none
  const Structure* header = nullptr;  // printed at the top of every page
  const Structure* footer = nullptr;  // printed at the bottom of every page
};

// ---- the service --------------------------------------------------------------

// Opens the report: lines used 0 and the page header sequence. An open report
// stays as it is.
void open(const Report& report);
// Prints a detail: opens its report first when it is closed; when the detail
// does not fit on the page (page length not 0 and lines used + its lines >
// page length), the page footer sequence (unless the lines used already
// exceed the page length) and the page header sequence run first. Then its
// fields are filled and it is sent; the line number and the lines used grow
// by its lines.
void print(const Structure& detail);
// Closes the report: the page footer sequence, then the report is closed. A
// closed report stays as it is.
void close(const Report& report);

// The error code (runtime/errors.h) of the last write the user answered
// Fail in the critical-error box since the current printout began; 0 when
// there was none.
int print_error();

// ---- the printout patterns ------------------------------------------------------

// A printout that lists a file in key order: a title report whose single
// detail is printed and closed first, then the listing report, one detail per
// record, a closing detail.
struct Printout {
  const Key& key;            // the file and the order it is listed in
  const Structure& title;    // the title report's only detail
  const Structure& detail;   // one per record, of the listing report
  const Structure& closing;  // after the last record, of the listing report
  // Computes the detail's computed slots from the record's printed fields,
  // the only ones a listing reads (the others hold lowest values meanwhile).
  void (*after_read)() = nullptr;
};

// Runs the printout:
//  1. remembers the file's current record (the last one read from it, whether
//     or not the buffer still holds it) and clears the buffer to lowest values;
//  2. prints the title detail and closes the title report;
//  3. reads the records in key order, through a read buffer (buffer() of
//     runtime/files/files.h), of each only the fields the listing report's
//     structures print (scan_in_key_order()), and opens the listing report
//     once the first is read;
//  4. for each record: prints the detail, polls the keyboard, reads the next;
//  5. prints the closing detail, polls the keyboard, closes the listing report,
//     gives the read buffer back (flush()) and reads the remembered record
//     again by its position (when there was none, the buffer keeps the last
//     record printed, or the lowest values).
// The keyboard poll reads every key that is waiting: Ctrl-Esc (and its second
// binding, Ctrl-C) closes the listing report at once, so the page gets its
// footer, reads the remembered record again and returns; every other key,
// plain Esc included, is read and dropped.
void run_printout(const Printout& printout);

// A fixed form: a title report's single detail, then the listing report with
// the form detail and a closing detail. Reads no file and polls no key.
struct BlankForm {
  const Structure& title;
  const Structure& form;
  const Structure& closing;
};
void run_blank_form(const BlankForm& form);

// Closes every report without sending anything and drops what the printer
// had not written yet: the state of a program that has just started. Tests
// use it between cases.
void reset_report_state();

// ---- printer bytes as PDF pages -------------------------------------------------

// The most of a printer stream laid out as a PDF: a run's printouts are a
// few megabytes, and a stream that does not end (/dev/zero) must.
inline constexpr std::int64_t kPrinterStreamLimit = std::int64_t{1} << 30;  // 1 GiB

// Lays the printer bytes of the open file `from` (read from its start,
// whatever its offset, or as they come where it has no positions: a pipe)
// out as line-printer pages on paper of `size`, each printout whose offset
// in `from` is in `printouts` (in increasing order; the bytes alone cannot
// say where one begins) from a page of its own, and writes them as a PDF to
// `out` (runtime/report/pdf.h has the page, runtime/report/paper.h the
// layout, runtime/output.h what becomes of the output's path: a file is
// replaced whole, so it always holds a whole PDF, the old or the new). Ok
// when the output is complete; otherwise the failure, with the output left
// as OutputFile leaves one it does not commit: the errno of the call that
// failed (0 when no system call did, as for a missing font or a stream
// longer than `limit`, which is refused) and the reason in words, which
// names the file.
Status write_pdf(int from, OutputFile& out, PaperSize size = PaperSize::kLetter,
                 std::span<const std::int64_t> printouts = {},
                 std::int64_t limit = kPrinterStreamLimit);
// The same into the output at `path`, with nothing forbidden and a FIFO
// that has no reader failing at once: the pdf: printer destination.
Status write_pdf(int from, const std::string& path, PaperSize size = PaperSize::kLetter,
                 std::span<const std::int64_t> printouts = {});

}  // namespace cz
