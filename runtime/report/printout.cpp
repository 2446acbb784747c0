// The two printout patterns: a file listed in key order, and a fixed form.
#include <algorithm>
#include <vector>

#include "runtime/keys/keys.h"
#include "runtime/report/printer.h"
#include "runtime/report/report.h"
#include "runtime/screen/screen.h"

namespace cz {
namespace {

// A listing reads its file in key order, which visits the data file's pages
// in no order of their own: without a page cache that holds much of the data
// file, every record would read its page from the system again (a million
// rides, a million reads). The cache is returned when the listing is done.
constexpr double kReadBufferShare = 0.25;  // of the free memory

// A printout is one job of the printer: its last bytes go out (and a
// command runs) at finish(). Left without finish() (the program is ending),
// nothing more is sent and every report is closed.
class Job {
 public:
  Job() { report_detail::printer().begin_job(); }
  ~Job() {
    if (!finished_) reset_report_state();
  }
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;
  void finish() {
    report_detail::printer().end_job();
    finished_ = true;
  }

 private:
  bool finished_ = false;
};

// Reads every key that is waiting; true on Ctrl-Esc, which leaves the rest
// waiting.
bool stop_requested() {
  for (int k = poll_key(); k != 0; k = poll_key())
    if (k == key::CtrlEsc) return true;
  return false;
}

// Adds to `fields` the fields of `record` (of `size` bytes) that the
// structure prints, each once.
void add_printed_fields(const Structure* s, const unsigned char* record, std::size_t size,
                        std::vector<const void*>* fields) {
  if (!s) return;
  for (const ReportField& f : s->fields) {
    const auto* at = static_cast<const unsigned char*>(f.source.ptr);
    if (f.kind == FieldKind::kLiteral || !f.source.bound() || at < record || at >= record + size)
      continue;
    if (std::find(fields->begin(), fields->end(), at) == fields->end()) fields->push_back(at);
  }
}

// The fields of the listed file's record that the listing prints: the only
// ones it reads of each record.
std::vector<const void*> listed_fields(const Printout& p) {
  const File& file = p.key.file;
  const unsigned char* record = file.record();
  const std::size_t size = file.decl().record_size;
  const Report& listing = *p.detail.report;
  std::vector<const void*> fields;
  for (const Structure* s : {&p.detail, &p.closing, listing.header, listing.footer})
    add_printed_fields(s, record, size, &fields);
  return fields;
}

void print_title(const Structure& title) {
  print(title);
  close(*title.report);
}

}  // namespace

void run_printout(const Printout& p) {
  Job job;
  File& file = p.key.file;
  const std::int32_t remembered = pointer(file);
  clear(file, kLowest);
  print_title(p.title);
  buffer(file, kReadBufferShare);
  const Report& listing = *p.detail.report;
  bool stopped = false;
  const std::int32_t last = scan_in_key_order(p.key, listed_fields(p), [&] {
    if (p.after_read) p.after_read();
    print(p.detail);  // opens the listing with the first record in the buffer
    stopped = stop_requested();
    return !stopped;
  });
  open(listing);
  if (!stopped) {
    print(p.closing);
    stop_requested();  // a stop here ends the printout just as its end does
  }
  close(listing);
  flush(file);
  // The remembered record again, or the whole of the last one printed, as
  // reading every record with next() would have left it.
  if (remembered > 0)
    get(file, remembered);
  else if (last > 0)
    get(file, last);
  job.finish();
}

void run_blank_form(const BlankForm& f) {
  Job job;
  print_title(f.title);
  open(*f.form.report);
  print(f.form);
  print(f.closing);
  close(*f.form.report);
  job.finish();
}

}  // namespace cz
