#include "runtime/terminal/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstring>

#include "runtime/owned.h"
#include "runtime/terminal/terminal.h"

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
// Of those, the ones an instruction raises: they end the process at once.
constexpr int kTrapping[] = {SIGSYS, SIGTRAP};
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
std::atomic<int> g_ending{0};  // the signal of an orderly end under way
static_assert(std::atomic<int>::is_always_lock_free);
int g_in_fd = -1;
int g_out_fd = -1;
termios g_saved{};
char g_restore[TerminalSignals::kMaxRestoreBytes];
std::size_t g_restore_len = 0;

struct sigaction g_previous[NSIG];
bool g_installed[NSIG];
UniqueFd g_resize_read, g_resize_write;  // the pipe that wakes the reader
// What a byte in that pipe says.
constexpr char kWakeResize = 'W';
constexpr char kWakeEnding = 'E';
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

template <std::size_t N>
bool is_one_of(int sig, const int (&signals)[N]) {
  return std::find(std::begin(signals), std::end(signals), sig) != std::end(signals);
}

// Whether `sig` may end the program in order: sent to end it, not raised by
// what the program did.
bool ends_in_order(int sig) {
  return !is_one_of(sig, kCrashing) && !is_one_of(sig, kTrapping);
}

// The first signal sent to end the program: recorded for the orderly end,
// the reader woken, and an alarm set in case the program does not come
// round to it.
void begin_orderly_end(int sig) {
  g_ending = sig;
  const char wake = kWakeEnding;
  [[maybe_unused]] ssize_t ignored = write(g_resize_write.get(), &wake, 1);
  alarm(TerminalSignals::kOrderlyEndSeconds);
}

void on_deadly_signal(int sig, siginfo_t* info, void*) {
  const int saved_errno = errno;
  if (g_armed && g_ending == 0 && ends_in_order(sig)) {
    begin_orderly_end(sig);
    errno = saved_errno;
    return;
  }
  if (g_armed.exchange(false)) {
    write_all(g_out_fd, g_restore, g_restore_len);
    tcsetattr(g_in_fd, TCSANOW, &g_saved);
  }
  // An orderly end that has not come about ends as its own signal would.
  const int ending = g_ending;
  const int dies_of = ending != 0 && !is_one_of(sig, kCrashing) ? ending : sig;
  sigaction(dies_of, &g_previous[dies_of], nullptr);
  // A fault the kernel raised (si_code > 0) happens again when this returns,
  // now reaching the previous handler with its real address. Anything else,
  // sent or raised by the kernel (a SIGHUP at hang-up, a SIGXCPU at the CPU
  // limit), would not come back: it is raised again, and delivered as soon
  // as this handler returns (every deadly signal is held while it runs).
  if (!is_one_of(dies_of, kFaults) || info == nullptr || info->si_code <= 0) raise(dies_of);
  errno = saved_errno;
}

void on_refused_write(int) {}

void on_resize(int) {
  const int saved_errno = errno;
  const char c = kWakeResize;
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
  // SA_RESTART: the handler of an orderly end returns, and the program's
  // reads and writes go on where it cut in (poll() still ends early, woken).
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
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
  g_ending = 0;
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
  if (g_ending != 0) alarm(0);  // the orderly end has come about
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
  bool resized = false;
  char buf[64];
  for (ssize_t n; g_resize_read && (n = read(g_resize_read.get(), buf, sizeof buf)) > 0;)
    resized = resized || std::find(buf, buf + n, kWakeResize) != buf + n;
  return resized;
}

int ending_signal() {
  return g_ending;
}

void die_of_signal(int sig) {
  signal(sig, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
  _exit(128 + sig);  // a default that does not end the process: not a deadly signal
}

DeadlySignalsHeld::DeadlySignalsHeld() {
  const sigset_t set = deadly_set();
  sigprocmask(SIG_BLOCK, &set, &previous_);
}

DeadlySignalsHeld::~DeadlySignalsHeld() {
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace cz
