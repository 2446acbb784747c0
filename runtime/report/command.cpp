#include "runtime/report/command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "runtime/owned.h"

extern char** environ;

namespace cz::report_detail {
namespace {

using Clock = std::chrono::steady_clock;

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

// Starts /bin/sh -c command with its input from `input` (printer.h's
// terms). 0, or the error that kept it from starting.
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

// The shell of one run, from its start until it is reaped; ended (command.h)
// when it goes unreaped.
class RunningCommand {
 public:
  RunningCommand() = default;
  RunningCommand(const RunningCommand&) = delete;
  RunningCommand& operator=(const RunningCommand&) = delete;
  ~RunningCommand() { end(); }

  Status start(const std::string& command);
  // The pipe into the command, which never blocks a write.
  int input() const { return input_.get(); }
  void close_input() { input_.reset(); }
  // The shell's exit status once it has exited; nothing when the user gave up.
  std::optional<int> wait_for_exit(PrinterWait& wait);

 private:
  // Whether the shell has exited within `limit`; it stays unreaped, so that
  // its process group keeps its number.
  bool exits_within(std::chrono::milliseconds limit) const;
  void end();

  pid_t pid_ = 0;
  UniqueFd pidfd_;  // readable once the shell has exited; -1 where there is none
  UniqueFd input_;
  bool reaped_ = false;
};

Status RunningCommand::start(const std::string& command) {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return Status::from_errno(errno, "pipe");
  UniqueFd from_pipe(p[0]);
  input_ = UniqueFd(p[1]);
  if (fcntl(input_.get(), F_SETFL, O_NONBLOCK) != 0) return Status::from_errno(errno, "pipe");
  if (const int err = spawn_shell(command, from_pipe.get(), &pid_); err != 0) {
    pid_ = 0;
    return Status::from_errno(err, "start /bin/sh");
  }
  // Through syscall(): glibc 2.36's <sys/pidfd.h> declares pidfd_open
  // without C linkage. A kernel without it (before 5.3) gives -1, and the
  // exit is looked for once a step.
  pidfd_ = UniqueFd(static_cast<int>(syscall(SYS_pidfd_open, pid_, 0)));
  return {};
}

std::optional<int> RunningCommand::wait_for_exit(PrinterWait& wait) {
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_ || (done < 0 && errno != EINTR)) {
      reaped_ = true;
      return status;
    }
    if (!wait.wait(pidfd_.get(), POLLIN)) return std::nullopt;
  }
}

bool RunningCommand::exits_within(std::chrono::milliseconds limit) const {
  const Clock::time_point until = Clock::now() + limit;
  for (;;) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      if (errno == EINTR) continue;
      return true;  // no such child: nothing left to wait for
    }
    if (info.si_pid == pid_) return true;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return false;
    pollfd exited{pidfd_.get(), POLLIN, 0};
    poll(&exited, 1, static_cast<int>(std::min(left, PrinterWait::kStep).count()));
  }
}

void RunningCommand::end() {
  if (pid_ == 0 || reaped_) return;
  input_.reset();
  // The group's number is the shell's pid, which the unreaped shell keeps
  // from being given to anyone else.
  const bool exited = exits_within(kFinishGrace);
  kill(-pid_, SIGTERM);  // the shell, if it is still there, and all it started
  if (!exited && !exits_within(kFinishGrace)) kill(-pid_, SIGKILL);
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// Copies the whole of `from` (from its start) into the command's pipe: ok,
// or the failure of the write; nothing when the user gave up.
std::optional<Status> copy_into(int from, int to, PrinterWait& wait) {
  static char chunk[64 * 1024];
  for (off_t at = 0;;) {
    const ssize_t n = pread(from, chunk, sizeof chunk, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Status::from_errno(errno, "read the printout");
    if (n == 0) return Status{};
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(to, chunk + done, static_cast<std::size_t>(n - done));
      if (w > 0) {
        done += w;
      } else if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (!wait.wait(to, POLLOUT)) return std::nullopt;
      } else if (w == 0 || errno != EINTR) {
        return Status::from_errno(w == 0 ? EIO : errno, "write to the command");
      }
    }
    at += n;
  }
}

}  // namespace

Status gave_up_waiting_for(const std::string& what) {
  return Status::failure("gave up waiting for " + what);
}

Status pipe_to_command(const std::string& command, int input, PrinterWait& wait) {
  RunningCommand run;
  if (Status started = run.start(command); !started.ok()) return started;
  std::optional<Status> copied;
  {
    HoldSigpipe hold;
    copied = copy_into(input, run.input(), wait);
  }
  if (!copied) return gave_up_waiting_for("the command to read the printout");
  run.close_input();
  const std::optional<int> status = run.wait_for_exit(wait);
  if (!status) return gave_up_waiting_for("the command to finish");
  if (Status exited = exit_status(*status); !exited.ok()) return exited;
  if (copied->err() == EPIPE) return Status::failure("the command stopped reading the printout");
  return *copied;
}

}  // namespace cz::report_detail
