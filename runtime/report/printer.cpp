#include "runtime/report/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "runtime/errors.h"
#include "runtime/program.h"
#include "runtime/report/command.h"
#include "runtime/report/prompt.h"
#include "runtime/report/report.h"
#include "runtime/settings.h"

namespace cz::report_detail {
namespace {

// The error code of a failed write, from the errno of the call that failed
// (0: of no call); the table in printer.h.
int code_of(const Status& failure) {
  switch (failure.err()) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return kAccessDenied;
    case ENOENT:
    case ENOTDIR:
      return kFileNotFound;
    default:
      return kFileSystemError;
  }
}

off_t size_of(int fd) {
  struct stat st {};
  return fd >= 0 && fstat(fd, &st) == 0 ? st.st_size : 0;
}

// A temporary file that has no name: it goes with its descriptor, however
// the program ends. Empty, with errno set, when none can be made.
UniqueFd unnamed_temporary_file() {
  const char* dir = std::getenv("TMPDIR");
  std::string where = dir && *dir ? dir : "/tmp";
  UniqueFd fd(::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string name = where + "/cadenzo-print-XXXXXX";
  fd = UniqueFd(mkostemp(name.data(), O_CLOEXEC));
  if (fd) unlink(name.c_str());
  return fd;
}

bool is_fifo(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// The file destination, opened for appending without blocking: a FIFO that
// nobody reads yet refuses (ENXIO) instead of holding the program until a
// reader comes, and is waited for, a step at a time; a full pipe or device
// says EAGAIN to a write, which flush() waits on.
Status open_appending(const std::string& path, PrinterWait& wait, UniqueFd* file) {
  for (;;) {
    *file = UniqueFd(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0666));
    if (*file) return {};
    if (errno != ENXIO || !is_fifo(path)) return Status::from_errno(errno, "open");
    if (!wait.wait(-1, 0)) return gave_up_waiting_for("a program to read the FIFO");
  }
}

}  // namespace

Printer& printer() {
  static Printer p;
  return p;
}

void Printer::begin_job() {
  if (depth_++ > 0) return;
  destination_ = printer_destination();
  kind_ = destination_.kind;
  if (kind_ == Kind::kPdf && history_for_ != destination_.target) {
    drop_history();  // a PDF of its own: its first printout of the run
    history_for_ = destination_.target;
  }
  job_start_ = size_of(history_.get());
  buffer_.clear();
  ends_.clear();
  failed_code_ = 0;
  given_up_ = false;
}

void Printer::send(std::string_view bytes) {
  if (bytes.empty() || given_up_) return;
  buffer_.append(bytes);
  ends_.push_back(buffer_.size());
  if (buffer_.size() >= kFlushBytes) flush();
}

void Printer::end_job() {
  if (depth_ == 0 || --depth_ > 0) return;
  flush();
  if (kind_ == Kind::kCommand) run_command();
  if (kind_ == Kind::kPdf) write_pages();
  close_sink();
}

void Printer::abandon_job() {
  depth_ = 0;
  buffer_.clear();
  ends_.clear();
  close_sink();
  drop_history();
}

Printer::Answer Printer::on_failure(const Status& failure) {
  const int code = code_of(failure);
  switch (critical_error_prompt(code == kDiskFull)) {
    case Choice::kRetry:
      return Answer::kRetry;
    case Choice::kAbort:
      fatal_error("PRINT " + destination_.named + " (" + failure.reason() + ")", code,
                  "CRITICAL ERROR ABORT");
    case Choice::kFail:
      failed_code_ = code;
      return Answer::kDrop;
    case Choice::kIgnore:
      break;
  }
  return Answer::kDrop;
}

Status Printer::open_sink(PrinterWait& wait) {
  if (sink() >= 0) return {};
  if (kind_ == Kind::kCommand) {
    file_ = unnamed_temporary_file();
    if (!file_) return Status::from_errno(errno, "a temporary file for the command");
  } else if (kind_ == Kind::kPdf) {
    history_ = unnamed_temporary_file();
    if (!history_) return Status::from_errno(errno, "a temporary file for the PDF");
  } else {
    return open_appending(destination_.target, wait, &file_);
  }
  return {};
}

// Writes the buffer; a failure is the failure of the write it fell in, and
// the writes after it are tried in turn. A destination that takes nothing
// for now is waited for.
void Printer::flush() {
  PrinterWait wait;
  std::size_t at = 0, write = 0;  // the next byte, the write it belongs to
  while (at < buffer_.size()) {
    Status failure = open_sink(wait);
    if (failure.ok()) {
      const ssize_t n = ::write(sink(), buffer_.data() + at, buffer_.size() - at);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        at += static_cast<std::size_t>(n);
        while (write < ends_.size() && ends_[write] <= at) ++write;
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (wait.wait(sink(), POLLOUT)) continue;
        failure = gave_up_waiting_for("the printer to take the printout");
      } else {
        failure = Status::from_errno(n == 0 ? EIO : errno, "write");
      }
    }
    const bool given_up = wait.given_up();
    wait.restart();  // the box goes before the error box comes
    if (on_failure(failure) == Answer::kRetry) continue;
    // Given up on the printer: the rest of the printout goes with it.
    given_up_ = given_up;
    if (given_up_) break;
    at = ends_[write++];
  }
  buffer_.clear();
  ends_.clear();
}

// Pipes the printout to the command. A run that fails is one failed write:
// Retry runs the command again over the whole printout.
void Printer::run_command() {
  if (!file_) return;
  struct stat st {};
  if (fstat(file_.get(), &st) == 0 && st.st_size == 0) return;  // every write was dropped
  PrinterWait wait;
  for (;;) {
    const Status run = pipe_to_command(destination_.target, file_.get(), wait);
    wait.restart();
    if (run.ok() || on_failure(run) == Answer::kDrop) return;
  }
}

// Lays the run's printouts out as the PDF again, this one now among them.
// The PDF counts as one write: Retry writes it again; Ignore and Fail leave
// the file as it was and drop this printout from the run's.
void Printer::write_pages() {
  if (size_of(history_.get()) <= job_start_) return;  // every write was dropped
  printouts_.push_back(job_start_);
  for (;;) {
    const Status written = write_pdf(history_.get(), destination_.target, paper_size(), printouts_);
    if (written.ok()) return;
    if (on_failure(written) == Answer::kDrop) break;
  }
  printouts_.pop_back();
  if (ftruncate(history_.get(), job_start_) != 0 ||
      lseek(history_.get(), job_start_, SEEK_SET) < 0) {
    drop_history();  // the run's printouts can no longer be told apart
  }
}

void Printer::close_sink() {
  file_.reset();
}

void Printer::drop_history() {
  history_.reset();
  history_for_.clear();
  printouts_.clear();
  job_start_ = 0;
}

}  // namespace cz::report_detail
