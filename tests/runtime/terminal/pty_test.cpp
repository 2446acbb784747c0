// The Terminal on a pseudo-terminal: what it writes is read back from the
// master side, keys are typed into it, and its termios is looked at directly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "runtime/keys/keys.h"
#include "runtime/owned.h"
#include "runtime/program.h"
#include "runtime/terminal/terminal.h"

// Curses keeps the block it set up for a terminal whose type turns out to be
// unknown; the program ends right there, so only the leak checker minds.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:new_prescr\n";
}

namespace cz {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 10s;  // generous: only a broken terminal takes this long

class Pty {
 public:
  explicit Pty(int rows = kRows, int cols = kCols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) ADD_FAILURE() << "openpty failed";
    master_.reset(master);
    slave_.reset(slave);
  }
  int slave() const { return slave_.get(); }
  const std::string& out() const { return out_; }

  void type(std::string_view bytes) const {
    ASSERT_EQ(write(master_.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Waits until the terminal side has read every byte typed so far.
  void wait_until_read() const {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    int waiting = 0;
    while (ioctl(slave_.get(), FIONREAD, &waiting) == 0 && waiting > 0 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(100us);
    }
  }
  void resize(int rows, int cols) const {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_.get(), TIOCSWINSZ, &ws);
  }
  void close_master() { master_.close(); }

  // Reads what the terminal wrote until nothing more comes for `quiet`.
  void pump(std::chrono::milliseconds quiet = 100ms) {
    while (read_some(static_cast<int>(quiet.count()))) {
    }
  }
  // Reads until `needle` has been written at or after `from`.
  bool wait_for(std::string_view needle, std::size_t from = 0) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (out_.find(needle, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      read_some(50);
    }
    return true;
  }

 private:
  bool read_some(int wait_ms) {
    pollfd p{master_.get(), POLLIN, 0};
    if (!master_ || poll(&p, 1, wait_ms) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(master_.get(), buf, sizeof buf);
    if (n <= 0) return false;
    out_.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  std::string out_;
  UniqueFd slave_;
  UniqueFd master_;  // the terminal's side: declared last, so closed before the slave
};

TerminalOptions on(const Pty& pty, bool handle_signals = false) {
  return {pty.slave(), pty.slave(), "xterm-256color", handle_signals};
}

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

std::string visible(const std::string& bytes) {
  std::string s;
  for (unsigned char ch : bytes) {
    if (ch == 0x1B) {
      s += "\\e";
    } else if (ch < 0x20) {
      s += '^';
      s += static_cast<char>(ch + 0x40);
    } else {
      s += static_cast<char>(ch);
    }
  }
  return s;
}

const char* kAltScreenOn = "\x1b[?1049h";
const char* kAltScreenOff = "\x1b[?1049l";

TEST(TerminalPty, TakesOverTheTerminalAndGivesItBack) {
  Pty pty;
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
  {
    Terminal terminal(on(pty));
    termios during{};
    ASSERT_EQ(tcgetattr(pty.slave(), &during), 0);
    // Ctrl-C must come in as a byte, Enter as CR and Ctrl-J as LF, unechoed.
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(during.c_iflag & (ICRNL | IXON), 0u);

    ASSERT_TRUE(pty.wait_for(kInputModesOn)) << visible(pty.out());
    // The input modes belong to the alternate screen (kitty keeps a stack per screen).
    EXPECT_LT(pty.out().find(kAltScreenOn), pty.out().find(kInputModesOn)) << visible(pty.out());

    const std::size_t mark = pty.out().size();
    terminal.restore();
    ASSERT_TRUE(pty.wait_for(kAltScreenOff, mark)) << visible(pty.out().substr(mark));
    const std::string ending = pty.out().substr(mark);
    EXPECT_LT(ending.find(kInputModesOff), ending.find(kAltScreenOff)) << visible(ending);
    EXPECT_NE(ending.find("\x1b[?25h"), std::string::npos) << visible(ending);  // cursor on

    termios after{};
    ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
    EXPECT_TRUE(same_modes(before, after));

    pty.pump();
    const std::size_t done = pty.out().size();
    terminal.restore();  // again, and the destructor: nothing more
    pty.pump();
    EXPECT_EQ(pty.out().size(), done);
  }
  pty.pump();
  termios last{};
  ASSERT_EQ(tcgetattr(pty.slave(), &last), 0);
  EXPECT_TRUE(same_modes(before, last));
}

TEST(TerminalPty, RefusesWhatItCannotDrive) {
  struct Case {
    const char* term;
    const char* message;
  };
  const Case cases[] = {
      {"no-such-terminal", "unknown terminal type 'no-such-terminal'"},
      {"dumb", "the terminal type 'dumb' cannot place the cursor"},
  };
  for (const Case& c : cases) {
    Pty pty;
    termios before{};
    ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
    try {
      Terminal terminal({pty.slave(), pty.slave(), c.term, true});
      ADD_FAILURE() << c.term << " was taken";
    } catch (const TerminalError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    termios after{};
    ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
    EXPECT_TRUE(same_modes(before, after)) << c.term;
  }

  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const UniqueFd from(pipe_fds[0]), to(pipe_fds[1]);
  EXPECT_THROW(Terminal({from.get(), to.get(), "xterm-256color", false}), TerminalError);
}

// Bytes typed once the terminal has read everything typed before them, and
// `pause` after that: a gap the reader is sure to see.
struct Chunk {
  std::string bytes;
  std::chrono::milliseconds pause{0};
};

struct KeyCase {
  const char* name;
  std::vector<Chunk> typed;
  std::vector<int> want;
  bool beeps = false;
};

TEST(TerminalPty, TypedBytesArriveAsKeys) {
  const KeyCase cases[] = {
      {"several keys in one read", {{"ab\r"}}, {'a', 'b', key::Enter}},
      {"raw control bytes", {{"\x03"}, {"\n"}}, {key::CtrlEsc, key::CtrlEnter}},
      {"a lone Esc, once the wait is over", {{"\x1b"}}, {key::Esc}},
      {"a sequence split across reads", {{"\x1b["}, {"A"}}, {key::Up}},
      {"Esc and, well after it, more bytes", {{"\x1b"}, {"[A", 150ms}}, {key::Esc, '[', 'A'}},
      // The wait runs from the ESC itself, not from when the keyboard was
      // last asked or last typed on.
      {"Esc after an idle keyboard, the rest 5 ms later",
       {{"x"}, {"\x1b", 60ms}, {"[A", 5ms}},
       {'x', key::Up}},
      {"an extended form", {{"\x1b[13;5u"}}, {key::CtrlEnter}},
      {"UTF-8 typed as code page 437", {{"é"}}, {0x82}},
      {"a character the code page lacks", {{"€a"}}, {'a'}, true},
      // In a paste every line break is Enter; typed, LF is Ctrl-Enter.
      {"a paste's lines",
       {{"\x1b[200~ab\ncd\r\nef\r\x1b[201~\n"}},
       {'a', 'b', key::Enter, 'c', 'd', key::Enter, 'e', 'f', key::Enter, key::CtrlEnter}},
      {"a paste over several reads",
       {{"\x1b[200~a\n"}, {"b\r\n", 10ms}, {"\x1b[201~", 10ms}, {"\n", 10ms}},
       {'a', key::Enter, 'b', key::Enter, key::CtrlEnter}},
  };
  for (const KeyCase& c : cases) {
    Pty pty;
    Terminal terminal(on(pty));
    ASSERT_TRUE(pty.wait_for(kInputModesOn));
    const std::size_t mark = pty.out().size();
    std::thread typist([&] {
      for (const Chunk& chunk : c.typed) {
        pty.wait_until_read();
        std::this_thread::sleep_for(chunk.pause);
        pty.type(chunk.bytes);
      }
    });
    std::vector<int> got;
    for (std::size_t i = 0; i < c.want.size(); ++i) got.push_back(terminal.read_key());
    typist.join();
    EXPECT_EQ(got, c.want) << c.name;
    EXPECT_EQ(terminal.poll_key(), std::nullopt) << c.name;
    pty.pump(50ms);
    EXPECT_EQ(pty.out().find('\a', mark) != std::string::npos, c.beeps) << c.name;
  }
}

TEST(TerminalPty, PollKeyNeverWaits) {
  Pty pty;
  Terminal terminal(on(pty));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(terminal.poll_key(), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);

  pty.type("x");
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(terminal.poll_key(), std::optional<int>('x'));

  // A lone Esc is a key only once its wait has passed; polls never wait for it.
  pty.type("\x1b");
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(terminal.poll_key(), std::optional<int>(key::Esc));
  EXPECT_EQ(terminal.poll_key(), std::nullopt);
}

TEST(TerminalPty, EndOfInputEndsTheProgram) {
  Pty pty;
  Terminal terminal(on(pty));
  pty.type("q");
  EXPECT_EQ(terminal.read_key(), 'q');
  pty.close_master();
  try {
    terminal.read_key();
    ADD_FAILURE() << "read_key returned after the terminal went away";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.code, kExitHangUp);
  }
  terminal.restore();  // on a terminal that is gone: must not hang or throw
}

CellGrid grid_with(std::string_view text, std::uint8_t attr) {
  CellGrid g;
  for (Cell& c : g.cells) c = {' ', attr};
  for (std::size_t i = 0; i < text.size(); ++i) {
    g.at(1, static_cast<int>(i) + 1).ch = static_cast<unsigned char>(text[i]);
  }
  return g;
}

TEST(TerminalPty, PresentSendsOnlyWhatChanged) {
  Pty pty;
  Terminal terminal(on(pty));
  pty.pump();
  CellGrid grid = grid_with("\xC9\xCD\xBB MENU", 0x1E);
  terminal.present(grid, Cursor{});
  pty.pump();
  const std::size_t full_start = pty.out().find(kInputModesOn);
  const std::string full = pty.out().substr(full_start);
  EXPECT_NE(full.find("\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 MENU"), std::string::npos)
      << "box corners drawn as UTF-8: " << visible(full);

  std::size_t mark = pty.out().size();
  terminal.present(grid, Cursor{});
  pty.pump();
  EXPECT_EQ(pty.out().size(), mark) << "unchanged: " << visible(pty.out().substr(mark));

  grid.at(12, 40) = {'X', 0x70};
  terminal.present(grid, Cursor{});
  pty.pump();
  const std::string one = pty.out().substr(mark);
  EXPECT_NE(one.find('X'), std::string::npos) << visible(one);
  EXPECT_LT(one.size(), 40u) << visible(one);

  mark = pty.out().size();
  terminal.present(grid, Cursor{true, 5, 10});
  pty.pump();
  const std::string cursor = pty.out().substr(mark);
  EXPECT_NE(cursor.find("\x1b[5;10H"), std::string::npos) << visible(cursor);
  EXPECT_NE(cursor.find("\x1b[?25h"), std::string::npos) << visible(cursor);
}

TEST(TerminalPty, TooSmallAsksToEnlargeAndThrowsKeysAway) {
  Pty pty(20, 70);
  Terminal terminal(on(pty, /*handle_signals=*/true));
  EXPECT_TRUE(terminal.too_small());
  ASSERT_TRUE(pty.wait_for("Please enlarge this terminal to at least 80 x 25 (now 70 x 20)"))
      << visible(pty.out());
  const std::size_t mark = pty.out().size();
  terminal.present(grid_with("HELLO", 0x07), Cursor{});
  pty.pump();
  EXPECT_EQ(pty.out().find("HELLO", mark), std::string::npos);

  std::thread user([&] {
    pty.type("a");  // typed blind: thrown away
    std::this_thread::sleep_for(200ms);
    pty.resize(kRows, kCols);
    kill(getpid(), SIGWINCH);
    std::this_thread::sleep_for(200ms);
    pty.type("b");
  });
  const int key = terminal.read_key();
  user.join();
  EXPECT_EQ(key, 'b');
  EXPECT_FALSE(terminal.too_small());
  EXPECT_TRUE(pty.wait_for("HELLO", mark)) << visible(pty.out().substr(mark));
}

TEST(TerminalPty, EscOrCtrlCLeavesTheRequestToEnlarge) {
  const struct {
    const char* name;
    const char* bytes;
  } ways_out[] = {{"Esc", "\x1b"}, {"Ctrl-C", "\x03"}, {"Ctrl-Esc", "\x1b[27;5u"}};
  for (const auto& way : ways_out) {
    Pty pty(24, 80);  // one row short: many terminals' own size
    Terminal terminal(on(pty));
    ASSERT_TRUE(pty.wait_for(kEnlargeWayOut)) << visible(pty.out());
    // None of these leaves; the way out does, as a normal end.
    pty.type(std::string("q\r\x1b[21~") + way.bytes);
    try {
      // Polled, so that a terminal that never lets go fails instead of hanging.
      const auto deadline = std::chrono::steady_clock::now() + kPatience;
      while (std::chrono::steady_clock::now() < deadline) {
        if (const std::optional<int> key = terminal.poll_key()) {
          ADD_FAILURE() << way.name << ": key " << *key << " came through";
        }
        std::this_thread::sleep_for(5ms);
      }
      ADD_FAILURE() << way.name << ": the program did not end";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.code, kExitNormal) << way.name;
      EXPECT_EQ(end.report, "") << way.name;
    }
    EXPECT_EQ(terminal.poll_key(), std::nullopt) << way.name << ": the keys before it are gone";
  }
}

// How the child meets its end once the terminal is set up.
enum class Death { kReadingKeys, kNeverReading, kFault, kAbort, kBreakpoint };

struct DeathCase {
  const char* name;
  Death death;
  int signal;       // sent, unless the child raises its own
  int second = 0;   // sent after it, when not 0
  int dies_of = 0;  // 0: `signal`
  bool in_order{};  // the restore of an orderly end, not the handler's
};

// A fresh program's dispositions: curses of the earlier tests, which ran
// without the terminal's own handlers, left handlers of its own behind.
void default_dispositions() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
  }
}

// What main() does: keys read until the ProgramEnd of the signal, the
// terminal restored, the death. Exits with 97 when the end is not the
// signal's.
[[noreturn]] void read_keys_to_the_end(Terminal& terminal) {
  int code = 0;
  try {
    for (;;) terminal.read_key();
  } catch (const ProgramEnd& end) {
    code = end.code;
  }
  terminal.restore();
  const int sig = ending_signal();
  if (sig == 0 || code != 128 + sig) _exit(97);
  die_of_signal(sig);
}

[[noreturn]] void child_terminal(const Pty& pty, Death death) {
  rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  default_dispositions();
  Terminal terminal(on(pty, /*handle_signals=*/true));
  switch (death) {
    case Death::kReadingKeys:
      read_keys_to_the_end(terminal);
    case Death::kFault: {
      // A store to a read-only page: a real fault, which no sanitizer
      // intercepts before the kernel does.
      void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      *static_cast<volatile char*>(page) = 1;
      break;
    }
    case Death::kAbort:
      std::abort();
    case Death::kBreakpoint:
      // The kernel raises SIGTRAP past the breakpoint: returning from the
      // handler would go on from there, so the signal must be raised again.
#if defined(__x86_64__) || defined(__i386__)
      asm volatile("int3");
#else
      raise(SIGTRAP);
#endif
      _exit(99);
    case Death::kNeverReading:
      break;
  }
  for (;;) pause();
}

TEST(TerminalPty, EveryDeadlySignalRestoresTheTerminalAndEndsTheProcessByIt) {
  const DeathCase cases[] = {
      // Sent to end the program: it ends in order at its next key.
      {"SIGTERM", Death::kReadingKeys, SIGTERM, 0, 0, true},
      {"SIGHUP", Death::kReadingKeys, SIGHUP, 0, 0, true},
      {"SIGINT", Death::kReadingKeys, SIGINT, 0, 0, true},
      {"SIGQUIT", Death::kReadingKeys, SIGQUIT, 0, 0, true},
      {"SIGUSR1", Death::kReadingKeys, SIGUSR1, 0, 0, true},
      {"SIGUSR2", Death::kReadingKeys, SIGUSR2, 0, 0, true},
      {"SIGALRM", Death::kReadingKeys, SIGALRM, 0, 0, true},
      {"SIGXCPU", Death::kReadingKeys, SIGXCPU, 0, 0, true},
      {"SIGVTALRM", Death::kReadingKeys, SIGVTALRM, 0, 0, true},
      {"SIGPROF", Death::kReadingKeys, SIGPROF, 0, 0, true},
      {"SIGIO", Death::kReadingKeys, SIGIO, 0, 0, true},
      {"SIGPWR", Death::kReadingKeys, SIGPWR, 0, 0, true},
      {"SIGRTMIN", Death::kReadingKeys, SIGRTMIN, 0, 0, true},
      {"SIGRTMAX", Death::kReadingKeys, SIGRTMAX, 0, 0, true},
      // A program that does not come round to ending: a second signal, or
      // the alarm, ends it from the handler, as the first signal would.
      {"SIGUSR1, then SIGTERM", Death::kNeverReading, SIGUSR1, SIGTERM, SIGUSR1},
      {"SIGTERM, then the alarm", Death::kNeverReading, SIGTERM},
      // Raised by an instruction, and the crashes: from the handler at once.
      {"SIGSYS", Death::kNeverReading, SIGSYS},
      {"SIGTRAP", Death::kNeverReading, SIGTRAP},
      {"a breakpoint", Death::kBreakpoint, SIGTRAP},
      {"SIGSEGV sent", Death::kNeverReading, SIGSEGV},
      {"a real segmentation fault", Death::kFault, SIGSEGV},
      {"abort()", Death::kAbort, SIGABRT},
  };
  for (const DeathCase& c : cases) {
    Pty pty;
    termios before{};
    ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) child_terminal(pty, c.death);

    ASSERT_TRUE(pty.wait_for(kInputModesOn)) << c.name << ": " << visible(pty.out());
    const std::size_t mark = pty.out().find(kInputModesOn) + std::strlen(kInputModesOn);
    if (c.death == Death::kReadingKeys || c.death == Death::kNeverReading) kill(pid, c.signal);
    if (c.second != 0) {
      std::this_thread::sleep_for(50ms);
      kill(pid, c.second);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    pty.pump();

    // The handler's restore begins with CAN, which cuts short a sequence
    // curses may have been in the middle of; the orderly end's is curses'
    // own, after the key modes are turned off.
    const std::string ending = pty.out().substr(mark);
    const bool by_handler = ending.find(std::string("\x18") + kInputModesOff) != std::string::npos;
    EXPECT_NE(ending.find(kInputModesOff), std::string::npos) << c.name << ": " << visible(ending);
    EXPECT_EQ(by_handler, !c.in_order) << c.name << ": " << visible(ending);
    EXPECT_NE(ending.find("\x1b[?25h"), std::string::npos) << c.name << ": " << visible(ending);
    EXPECT_NE(ending.find(kAltScreenOff), std::string::npos) << c.name << ": " << visible(ending);
    termios after{};
    ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
    EXPECT_TRUE(same_modes(before, after)) << c.name;

    // The process still dies of its signal; a sanitizer that owned the
    // fault before the terminal did may end it with its report instead.
    const int dies_of = c.dies_of != 0 ? c.dies_of : c.signal;
    const bool died_of_it = WIFSIGNALED(status) && WTERMSIG(status) == dies_of;
    const bool sanitizer_report = WIFEXITED(status) && WEXITSTATUS(status) != 0;
    EXPECT_TRUE(died_of_it || (c.death == Death::kFault && sanitizer_report))
        << c.name << ": status " << status;
  }
}

// What the child does with the terminal set up; its exit status is the result.
enum class Refused { kBrokenPipe, kFileTooBig, kPrinterCommand };

[[noreturn]] void child_writes(const Pty& pty, Refused what) {
  default_dispositions();
  Terminal terminal(on(pty, /*handle_signals=*/true));
  switch (what) {
    case Refused::kBrokenPipe: {
      int fds[2];
      if (pipe(fds) != 0) _exit(90);
      ::close(fds[0]);
      _exit(write(fds[1], "x", 1) < 0 && errno == EPIPE ? 0 : 91);
    }
    case Refused::kFileTooBig: {
      const rlimit limit{1, 1};
      setrlimit(RLIMIT_FSIZE, &limit);
      const int fd = open("/tmp", O_TMPFILE | O_WRONLY, 0600);
      if (fd < 0) _exit(90);
      _exit(write(fd, "xy", 2) == 1 && write(fd, "y", 1) < 0 && errno == EFBIG ? 0 : 91);
    }
    case Refused::kPrinterCommand: {
      // A program started from here meets SIGPIPE as any program does: a
      // printer command whose reader has gone must end, not spin.
      const pid_t pid = fork();
      if (pid == 0) {
        execl("/bin/sh", "sh", "-c", "kill -PIPE $$; exit 7", static_cast<char*>(nullptr));
        _exit(90);
      }
      int status = 0;
      waitpid(pid, &status, 0);
      _exit(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE ? 0 : 91);
    }
  }
  _exit(92);
}

TEST(TerminalPty, SigpipeAndSigxfszFailTheWriteInsteadOfEndingTheProgram) {
  const struct {
    const char* name;
    Refused what;
  } cases[] = {
      {"a pipe without a reader: EPIPE", Refused::kBrokenPipe},
      {"past the file size limit: EFBIG", Refused::kFileTooBig},
      {"a printer command gets SIGPIPE back", Refused::kPrinterCommand},
  };
  for (const auto& c : cases) {
    Pty pty;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) child_writes(pty, c.what);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name << ": status " << status;
  }
}

}  // namespace
}  // namespace cz
