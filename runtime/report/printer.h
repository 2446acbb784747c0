// The standard printer: where the report service's bytes go, and what happens
// when they cannot get there.
//
// The destination (runtime/settings.h) is read when a printout begins:
//
//   destination   a printout's bytes
//   FILE          appended to the file, which is opened (created when missing)
//                 when the first bytes go out and closed when the printout
//                 ends; opened without blocking, so a FIFO without a reader
//                 is waited for rather than hanging the program
//   |COMMAND      collected in an unnamed temporary file, then piped to
//                 /bin/sh -c COMMAND when the printout ends; the command's
//                 output and errors are dropped, and it runs without the
//                 terminal (a session of its own; runtime/report/command.h)
//   pdf:FILE      kept, with every earlier printout of the run to FILE, in
//                 an unnamed temporary file; when the printout ends, all of
//                 them are laid out as pages, each printout from a page of
//                 its own, on the paper of paper_size(), and FILE is written
//                 anew (write_pdf() in runtime/report/report.h). What FILE
//                 held before the run's first printout is replaced
//
// A printout is a job: begin_job() .. end_job() nest, and the outermost pair
// is the printout. Each send() is one write; writes are gathered in a buffer
// of kFlushBytes and written together, and a write that fails raises the
// critical-error box (runtime/report/prompt.h) for that write alone: Retry
// writes it again (opening the file again, or running the whole printout
// through the command again), Ignore and Fail drop what is left of it, Fail
// records the error, Abort ends the program. A write that has to wait for
// the destination (a FIFO nobody reads yet, a pipe or device that takes no
// more, the command not yet done) waits with the keyboard live
// (runtime/report/wait.h); once the user gives up, with Ctrl-Esc, the write
// has failed, and unless Retry writes it again, Ignore and Fail drop the
// rest of the printout along with it. The command's run counts as one
// write: it fails when the command cannot start, stops reading its input
// (EPIPE), exits with a status other than 0, or is given up. So does writing the PDF:
// Retry writes it again, Ignore and Fail leave FILE as it was and drop the
// printout from the run's, so the next PDF does not bring it back.
//
// A write fails with a Status (runtime/status.h): the reason, which the
// Abort report names, and the errno of the call that failed, from which the
// error code follows (print_error(), the Abort report) and what the box
// says:
//
//   errno                      code                  the box says
//   ENOSPC, EDQUOT, EFBIG      39 DISK IS FULL       Printer out of paper
//   EACCES, EPERM, EROFS,      5 ACCESS DENIED       Printer off-line
//   EISDIR
//   ENOENT, ENOTDIR            2 FILE NOT FOUND      Printer off-line
//   any other, and none (a     90 FILE SYSTEM ERROR  Printer off-line
//   command that failed, a
//   wait given up)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/owned.h"
#include "runtime/report/wait.h"
#include "runtime/settings.h"
#include "runtime/status.h"

namespace cz::report_detail {

class Printer {
 public:
  static constexpr std::size_t kFlushBytes = 64 * 1024;

  Printer() = default;
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  void begin_job();
  // One write: the bytes go out with the buffer, at the latest when the job ends.
  void send(std::string_view bytes);
  void end_job();
  // Drops the job without writing anything more (the program is ending),
  // and the printouts kept for a PDF.
  void abandon_job();

  int failed_code() const { return failed_code_; }

 private:
  enum class Answer { kRetry, kDrop };
  Answer on_failure(const Status& failure);
  void flush();
  Status open_sink(PrinterWait& wait);
  // Where the writes go: file_, or history_ for a PDF; -1 before open_sink().
  int sink() const { return kind_ == Kind::kPdf ? history_.get() : file_.get(); }
  void run_command();
  void write_pages();
  void close_sink();
  void drop_history();

  using Kind = PrinterDestination::Kind;
  int depth_ = 0;
  PrinterDestination destination_;  // as it was when the printout began
  Kind kind_ = Kind::kFile;
  UniqueFd file_;                        // the file, or the command's temporary file
  UniqueFd history_;                     // the run's printouts for the PDF history_for_
  std::string history_for_;              // the pdf: destination they were printed to
  std::int64_t job_start_ = 0;           // where this printout begins in history_
  std::vector<std::int64_t> printouts_;  // where each begins whose pages were written
  std::string buffer_;
  std::vector<std::size_t> ends_;  // where each write in the buffer ends
  int failed_code_ = 0;
  bool given_up_ = false;  // the user gave up waiting: the printout's later writes are dropped
};

// The one printer of the program.
Printer& printer();

}  // namespace cz::report_detail
