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
#include <cstring>

#include "runtime/errors.h"
#include "runtime/program.h"
#include "runtime/report/prompt.h"
#include "runtime/report/report.h"
#include "runtime/settings.h"

extern char** environ;

namespace cz::report_detail {
namespace {

// The failure of a call that set `err` (0: of no call), with its reason.
Failure failure_of(int err, std::string reason) {
  Failure f;
  switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      f.code = kDiskFull;
      f.out_of_paper = true;
      break;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      f.code = kAccessDenied;
      break;
    case ENOENT:
    case ENOTDIR:
      f.code = kFileNotFound;
      break;
    default:
      f.code = kFileSystemError;
  }
  f.reason = std::move(reason);
  return f;
}

Failure from_errno(int err, const std::string& what) {
  return failure_of(err, what + ": " + std::strerror(err));
}

off_t size_of(int fd) {
  struct stat st {};
  return fd >= 0 && fstat(fd, &st) == 0 ? st.st_size : 0;
}

Failure command_failure(std::string reason) {
  return {kFileSystemError, false, std::move(reason)};
}

// True, with the failure, when the command did not exit with status 0.
bool exited_badly(int status, Failure* failure) {
  if (WIFEXITED(status)) {
    const int code = WEXITSTATUS(status);
    if (code == 0) return false;
    // The shell's own codes for a command it could not find or run.
    if (code == 127)
      *failure = command_failure("the command was not found");
    else if (code == 126)
      *failure = command_failure("the command cannot be run");
    else
      *failure = command_failure("the command exited with status " + std::to_string(code));
    return true;
  }
  *failure = command_failure("the command was killed by signal " +
                             std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0));
  return true;
}

// A temporary file that has no name: it goes with its descriptor, however
// the program ends.
int unnamed_temporary_file() {
  const char* dir = std::getenv("TMPDIR");
  std::string where = dir && *dir ? dir : "/tmp";
  int fd = ::open(where.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string name = where + "/cadenzo-print-XXXXXX";
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) unlink(name.c_str());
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
bool spawn_shell(const std::string& command, int input, pid_t* pid, int* err) {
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
  *err = posix_spawn(pid, "/bin/sh", &actions, &attr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return *err == 0;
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

// One run of the command over the bytes of `input`; false with the failure.
bool pipe_to_command(const std::string& command, int input, Failure* failure) {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) {
    *failure = from_errno(errno, "pipe");
    return false;
  }
  pid_t pid = 0;
  int err = 0;
  if (!spawn_shell(command, p[0], &pid, &err)) {
    ::close(p[0]);
    ::close(p[1]);
    *failure = from_errno(err, "start /bin/sh");
    return false;
  }
  ::close(p[0]);
  bool copied = false;
  int copy_err = 0;
  {
    HoldSigpipe hold;
    copied = copy_all(input, p[1]);
    if (!copied) copy_err = errno;
    ::close(p[1]);
  }
  if (exited_badly(wait_for(pid), failure)) return false;
  if (!copied) {
    *failure = copy_err == EPIPE ? command_failure("the command stopped reading the printout")
                                 : from_errno(copy_err, "write to the command");
    return false;
  }
  return true;
}

}  // namespace

Printer& printer() {
  static Printer p;
  return p;
}

Printer::~Printer() {
  close_sink();
  drop_history();
}

void Printer::begin_job() {
  if (depth_++ > 0) return;
  destination_ = printer_destination();
  kind_ = destination_.kind;
  if (kind_ == Kind::kPdf && history_for_ != destination_.target) {
    drop_history();  // a PDF of its own: its first printout of the run
    history_for_ = destination_.target;
  }
  job_start_ = size_of(history_);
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

Printer::Answer Printer::on_failure(const Failure& failure) {
  switch (critical_error_prompt(failure.out_of_paper)) {
    case Choice::kRetry:
      return Answer::kRetry;
    case Choice::kAbort:
      fatal_error("PRINT " + destination_.named + " (" + failure.reason + ")", failure.code,
                  "CRITICAL ERROR ABORT");
    case Choice::kFail:
      failed_code_ = failure.code;
      return Answer::kDrop;
    case Choice::kIgnore:
      break;
  }
  return Answer::kDrop;
}

bool Printer::open_sink(Failure* failure) {
  if (fd_ >= 0) return true;
  if (kind_ == Kind::kCommand) {
    fd_ = unnamed_temporary_file();
    if (fd_ < 0) *failure = from_errno(errno, "a temporary file for the command");
  } else if (kind_ == Kind::kPdf) {
    if (history_ < 0) history_ = unnamed_temporary_file();
    fd_ = history_;
    if (fd_ < 0) *failure = from_errno(errno, "a temporary file for the PDF");
  } else {
    fd_ = ::open(destination_.target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd_ < 0) *failure = from_errno(errno, "open");
  }
  return fd_ >= 0;
}

// Writes the buffer; a failure is the failure of the write it fell in, and
// the writes after it are tried in turn.
void Printer::flush() {
  std::size_t at = 0, write = 0;  // the next byte, the write it belongs to
  while (at < buffer_.size()) {
    Failure failure;
    if (open_sink(&failure)) {
      const ssize_t n = ::write(fd_, buffer_.data() + at, buffer_.size() - at);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        at += static_cast<std::size_t>(n);
        while (write < ends_.size() && ends_[write] <= at) ++write;
        continue;
      }
      failure = from_errno(n == 0 ? EIO : errno, "write");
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
  if (fd_ < 0) return;
  struct stat st {};
  if (fstat(fd_, &st) == 0 && st.st_size == 0) return;  // every write was dropped
  Failure failure;
  while (!pipe_to_command(destination_.target, fd_, &failure) &&
         on_failure(failure) == Answer::kRetry) {
  }
}

// Lays the run's printouts out as the PDF again, this one now among them.
// The PDF counts as one write: Retry writes it again; Ignore and Fail leave
// the file as it was and drop this printout from the run's.
void Printer::write_pages() {
  if (size_of(history_) <= job_start_) return;  // every write was dropped
  for (;;) {
    const std::optional<PdfFailure> failed = write_pdf(history_, destination_.target);
    if (!failed) return;
    if (on_failure(failure_of(failed->err, failed->reason)) == Answer::kDrop) break;
  }
  if (ftruncate(history_, job_start_) != 0 || lseek(history_, job_start_, SEEK_SET) < 0) {
    drop_history();  // the run's printouts can no longer be told apart
  }
}

void Printer::close_sink() {
  if (fd_ >= 0 && fd_ != history_) ::close(fd_);
  fd_ = -1;
}

void Printer::drop_history() {
  if (history_ >= 0) ::close(history_);
  history_ = -1;
  history_for_.clear();
  job_start_ = 0;
}

}  // namespace cz::report_detail
