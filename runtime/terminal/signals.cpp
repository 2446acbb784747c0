#include "runtime/terminal/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstring>

#include "runtime/owned.h"

namespace cz {
namespace {

// Signals whose default action ends the process, beside the crashes and the
// real-time signals. Each is left alone when it is ignored at start.
constexpr int kEnding[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
    SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGSYS,  SIGTRAP,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// Crashes: handled even when ignored at start, since ignoring them does not
// keep the process alive.
constexpr int kCrashing[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// Of the crashes, those the kernel raises at a faulting instruction, which
// faults again when the handler returns.
constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
// A write these interrupt fails with EPIPE or EFBIG instead.
constexpr int kRefusedWrite[] = {SIGPIPE, SIGXFSZ};

// Everything the handlers touch lives here, written before they are
// installed or armed and only read by them.
std::atomic<bool> g_armed{false};
int g_in_fd = -1;
int g_out_fd = -1;
termios g_saved{};
char g_restore[TerminalSignals::kMaxRestoreBytes];
std::size_t g_restore_len = 0;

struct sigaction g_previous[NSIG];
bool g_installed[NSIG];
UniqueFd g_resize_read, g_resize_write;  // the SIGWINCH pipe
bool g_exists = false;

// A crash from a stack overflow needs a stack of its own to run the handler.
alignas(16) char g_alt_stack[64 * 1024];
bool g_own_alt_stack = false;

void write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

bool is_fault(int sig) {
  for (int s : kFaults) {
    if (s == sig) return true;
  }
  return false;
}

void on_deadly_signal(int sig, siginfo_t* info, void*) {
  const int saved_errno = errno;
  if (g_armed.exchange(false)) {
    write_all(g_out_fd, g_restore, g_restore_len);
    tcsetattr(g_in_fd, TCSANOW, &g_saved);
  }
  sigaction(sig, &g_previous[sig], nullptr);
  // A fault the kernel raised (si_code > 0) happens again when this returns,
  // now reaching the previous handler with its real address. Anything else,
  // sent or raised by the kernel (a SIGHUP at hang-up, a SIGXCPU at the CPU
  // limit), would not come back: it is raised again, and delivered as soon
  // as this handler returns.
  if (!is_fault(sig) || info == nullptr || info->si_code <= 0) raise(sig);
  errno = saved_errno;
}

void on_refused_write(int) {}

void on_resize(int) {
  const int saved_errno = errno;
  const char c = 0;
  // A full pipe already says "resized".
  [[maybe_unused]] ssize_t ignored = write(g_resize_write.get(), &c, 1);
  errno = saved_errno;
}

// Calls `each` with every signal whose default ends the process and that may
// be ignored at start (kEnding and the real-time signals).
template <typename F>
void for_each_ending(F each) {
  for (int s : kEnding) each(s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) each(s);
}

sigset_t deadly_set() {
  sigset_t set;
  sigemptyset(&set);
  for_each_ending([&set](int s) { sigaddset(&set, s); });
  for (int s : kCrashing) sigaddset(&set, s);
  return set;
}

// Sets `sa` for `sig`, keeping the disposition it replaces for the destructor.
void install(int sig, const struct sigaction& sa) {
  if (sigaction(sig, &sa, &g_previous[sig]) == 0) g_installed[sig] = true;
}

void install_deadly(int sig) {
  struct sigaction sa {};
  sa.sa_sigaction = on_deadly_signal;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  // No second deadly signal may cut into a restore in progress.
  sa.sa_mask = deadly_set();
  install(sig, sa);
}

// A handler that ends nothing. SA_RESTART: one sent from outside must not cut
// a blocking call short.
void install_harmless(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  install(sig, sa);
}

}  // namespace

TerminalSignals::TerminalSignals() {
  assert(!g_exists);
  g_exists = true;
  std::fill(std::begin(g_installed), std::end(g_installed), false);

  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
    stack_t ours{};
    ours.ss_sp = g_alt_stack;
    ours.ss_size = sizeof g_alt_stack;
    g_own_alt_stack = sigaltstack(&ours, nullptr) == 0;
  }

  for_each_ending([](int s) {
    struct sigaction now {};
    sigaction(s, nullptr, &now);
    if (now.sa_handler != SIG_IGN) install_deadly(s);
  });
  for (int s : kCrashing) install_deadly(s);
  for (int s : kRefusedWrite) install_harmless(s, on_refused_write);
  int resize_pipe[2];
  if (pipe2(resize_pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    g_resize_read = UniqueFd(resize_pipe[0]);
    g_resize_write = UniqueFd(resize_pipe[1]);
    install_harmless(SIGWINCH, on_resize);
  }
}

TerminalSignals::~TerminalSignals() {
  disarm();
  for (int s = 1; s < NSIG; ++s) {
    if (g_installed[s]) sigaction(s, &g_previous[s], nullptr);
    g_installed[s] = false;
  }
  g_resize_read.reset();
  g_resize_write.reset();
  if (g_own_alt_stack) {
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    g_own_alt_stack = false;
  }
  g_exists = false;
}

void TerminalSignals::arm(int in_fd, int out_fd, const termios& saved, std::string_view restore) {
  g_armed = false;
  g_in_fd = in_fd;
  g_out_fd = out_fd;
  g_saved = saved;
  g_restore_len = std::min(restore.size(), kMaxRestoreBytes);
  std::memcpy(g_restore, restore.data(), g_restore_len);
  g_armed = true;
}

void TerminalSignals::disarm() {
  g_armed = false;
}

int TerminalSignals::resize_fd() const {
  return g_resize_read.get();
}

bool TerminalSignals::drain_resize() {
  bool any = false;
  char buf[64];
  while (g_resize_read && read(g_resize_read.get(), buf, sizeof buf) > 0) any = true;
  return any;
}

DeadlySignalsHeld::DeadlySignalsHeld() {
  const sigset_t set = deadly_set();
  sigprocmask(SIG_BLOCK, &set, &previous_);
}

DeadlySignalsHeld::~DeadlySignalsHeld() {
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace cz
