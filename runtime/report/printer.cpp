#include "runtime/report/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "runtime/errors.h"
#include "runtime/program.h"
#include "runtime/report/prompt.h"
#include "runtime/report/report.h"
#include "runtime/settings.h"

extern char** environ;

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

// Ok when the command exited with status 0; its failure otherwise.
Status exit_status(int status) {
  if (WIFEXITED(status)) {
    const int code = WEXITSTATUS(status);
    if (code == 0) return {};
    // The shell's own codes for a command it could not find or run.
    if (code == 127) return Status::failure("the command was not found");
    if (code == 126) return Status::failure("the command cannot be run");
    return Status::failure("the command exited with status " + std::to_string(code));
  }
  return Status::failure("the command was killed by signal " +
                         std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0));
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

// SIGPIPE held back while writing into the command's pipe, so that a
// command that stops reading gives EPIPE here instead of ending the program.
class HoldSigpipe {
 public:
  HoldSigpipe() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &saved_);
  }
  ~HoldSigpipe() {
    if (!was_pending_) {
      const timespec now{0, 0};
      while (sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }
  HoldSigpipe(const HoldSigpipe&) = delete;
  HoldSigpipe& operator=(const HoldSigpipe&) = delete;

 private:
  sigset_t pipe_{}, saved_{};
  bool was_pending_ = false;
};

// Writes all of `bytes`; false with errno set when the descriptor refused.
bool write_all(int fd, const char* bytes, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, bytes, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = EIO;
      return false;
    }
    bytes += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Starts /bin/sh -c command with its input from `input`; its output and
// errors go to /dev/null, it leads a session of its own (so it cannot reach
// the terminal) and gets the signal dispositions and mask of a fresh program.
// 0, or the error that kept it from starting.
int spawn_shell(const std::string& command, int input, pid_t* pid) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU})
    sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  const int err = posix_spawn(pid, "/bin/sh", &actions, &attr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return err;
}

// Copies the whole of `from` (from its start) into `to`; false with errno set.
bool copy_all(int from, int to) {
  static char chunk[64 * 1024];
  off_t at = 0;
  for (;;) {
    const ssize_t n = pread(from, chunk, sizeof chunk, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (!write_all(to, chunk, static_cast<std::size_t>(n))) return false;
    at += n;
  }
}

int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// One run of the command over the bytes of `input`.
Status pipe_to_command(const std::string& command, int input) {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return Status::from_errno(errno, "pipe");
  UniqueFd from_pipe(p[0]), into_pipe(p[1]);
  pid_t pid = 0;
  if (const int err = spawn_shell(command, from_pipe.get(), &pid); err != 0)
    return Status::from_errno(err, "start /bin/sh");
  from_pipe.reset();
  bool copied = false;
  int copy_err = 0;
  {
    HoldSigpipe hold;
    copied = copy_all(input, into_pipe.get());
    if (!copied) copy_err = errno;
    into_pipe.reset();
  }
  if (Status exited = exit_status(wait_for(pid)); !exited.ok()) return exited;
  if (!copied) {
    return copy_err == EPIPE ? Status::failure("the command stopped reading the printout")
                             : Status::from_errno(copy_err, "write to the command");
  }
  return {};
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
}

void Printer::send(std::string_view bytes) {
  if (bytes.empty()) return;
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

Status Printer::open_sink() {
  if (sink() >= 0) return {};
  if (kind_ == Kind::kCommand) {
    file_ = unnamed_temporary_file();
    if (!file_) return Status::from_errno(errno, "a temporary file for the command");
  } else if (kind_ == Kind::kPdf) {
    history_ = unnamed_temporary_file();
    if (!history_) return Status::from_errno(errno, "a temporary file for the PDF");
  } else {
    file_ = UniqueFd(
        ::open(destination_.target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
    if (!file_) return Status::from_errno(errno, "open");
  }
  return {};
}

// Writes the buffer; a failure is the failure of the write it fell in, and
// the writes after it are tried in turn.
void Printer::flush() {
  std::size_t at = 0, write = 0;  // the next byte, the write it belongs to
  while (at < buffer_.size()) {
    Status failure = open_sink();
    if (failure.ok()) {
      const ssize_t n = ::write(sink(), buffer_.data() + at, buffer_.size() - at);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        at += static_cast<std::size_t>(n);
        while (write < ends_.size() && ends_[write] <= at) ++write;
        continue;
      }
      failure = Status::from_errno(n == 0 ? EIO : errno, "write");
    }
    if (on_failure(failure) == Answer::kRetry) continue;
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
  for (;;) {
    const Status run = pipe_to_command(destination_.target, file_.get());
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
