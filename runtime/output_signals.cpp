#include "runtime/output_signals.h"

#include <signal.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>

namespace cz::output_detail {
namespace {

// Signals whose default does not end the process, and those no handler
// can catch.
constexpr int kNotEnding[] = {SIGKILL,  SIGSTOP, SIGCHLD, SIGCONT, SIGURG,
                              SIGWINCH, SIGTSTP, SIGTTIN, SIGTTOU};
// Raised by the kernel at a faulting instruction, they recur when the
// handler returns.
constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

// What the handler touches, written before it is installed.
char g_path[PATH_MAX + 16];  // the file to remove; empty when none
struct sigaction g_previous[NSIG];
bool g_installed[NSIG];

bool listed(int sig, const int* first, const int* last) {
  for (; first != last; ++first)
    if (*first == sig) return true;
  return false;
}

bool ends_the_process(int sig) {
  return !listed(sig, std::begin(kNotEnding), std::end(kNotEnding));
}

void remove_kept_file() {
  if (g_path[0] != '\0') unlink(g_path);
  g_path[0] = '\0';
}

void on_ending_signal(int sig, siginfo_t* info, void* context);

bool ours(int sig) {
  struct sigaction now {};
  return sigaction(sig, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) != 0 &&
         now.sa_sigaction == on_ending_signal;
}

// Whether the process is going once `sig`'s handler returns: the handler
// before ours put the default back, or raised `sig` again, or raised another
// signal it left at its default (the terminal's deadline ends the program
// with the hang-up it was ending for).
bool ending_after(int sig) {
  if (!ours(sig)) return true;
  sigset_t set;
  sigemptyset(&set);
  if (sigpending(&set) != 0) return false;
  for (int s = 1; s < NSIG; ++s) {
    if (sigismember(&set, s) != 1 || !ends_the_process(s)) continue;
    struct sigaction now {};
    if (s == sig || (sigaction(s, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) == 0 &&
                     now.sa_handler == SIG_DFL))
      return true;
  }
  return false;
}

// The handler found before ours, run as the kernel would have run it.
void run_previous(int sig, siginfo_t* info, void* context) {
  const struct sigaction& p = g_previous[sig];
  if ((p.sa_flags & SA_SIGINFO) != 0) {
    p.sa_sigaction(sig, info, context);
  } else {
    p.sa_handler(sig);
  }
}

void on_ending_signal(int sig, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  const struct sigaction& previous = g_previous[sig];
  if (previous.sa_handler == SIG_DFL) {
    remove_kept_file();
    sigaction(sig, &previous, nullptr);
    g_installed[sig] = false;
    // A fault recurs when this returns; anything else is raised again and
    // delivered, to end the process, as soon as it does.
    if (!listed(sig, std::begin(kFaults), std::end(kFaults)) || info->si_code <= 0) raise(sig);
  } else {
    run_previous(sig, info, context);
    if (ending_after(sig)) remove_kept_file();
  }
  errno = saved_errno;
}

void install(int sig) {
  struct sigaction found {};
  if (!ends_the_process(sig) || sigaction(sig, nullptr, &found) != 0) return;
  if (found.sa_handler == SIG_IGN) return;
  struct sigaction sa {};
  sa.sa_sigaction = on_ending_signal;
  sa.sa_flags = SA_SIGINFO | SA_RESTART;
  sigfillset(&sa.sa_mask);
  g_previous[sig] = found;
  g_installed[sig] = sigaction(sig, &sa, nullptr) == 0;
}

}  // namespace

void with_all_signals_held(const std::function<void()>& step) {
  sigset_t all, previous;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous);
  step();
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void remove_on_ending_signal(const std::string& path) {
  assert(g_path[0] == '\0');
  if (path.size() >= sizeof g_path) return;  // no name that long can be made
  with_all_signals_held([&] {
    std::memcpy(g_path, path.c_str(), path.size() + 1);
    for (int sig = 1; sig < NSIG; ++sig) install(sig);
  });
}

void keep_nothing_on_ending_signal() {
  with_all_signals_held([] {
    g_path[0] = '\0';
    for (int sig = 1; sig < NSIG; ++sig) {
      // A disposition someone set since is theirs to keep.
      if (g_installed[sig] && ours(sig)) sigaction(sig, &g_previous[sig], nullptr);
      g_installed[sig] = false;
    }
  });
}

}  // namespace cz::output_detail
