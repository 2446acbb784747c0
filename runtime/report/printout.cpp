// The two printout patterns: a file listed in key order, and a fixed form.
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

// The next record in key order into the buffer; false at the end.
bool read_next(const Printout& p) {
  if (eof(p.key.file)) return false;
  next(p.key.file);
  if (p.after_read) p.after_read();
  return true;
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
  set(p.key);
  bool more = read_next(p);
  const Report& listing = *p.detail.report;
  open(listing);
  bool stopped = false;
  while (more && !stopped) {
    print(p.detail);
    stopped = stop_requested();
    if (!stopped) more = read_next(p);
  }
  if (!stopped) {
    print(p.closing);
    stop_requested();  // a stop here ends the printout just as its end does
  }
  close(listing);
  flush(file);
  if (remembered > 0) get(file, remembered);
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
