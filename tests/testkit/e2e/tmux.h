// End-to-end harness: a program running in a real terminal, tmux, that a test
// types into and reads back.
//
// Each TmuxPane starts a tmux server of its own (a socket in a fresh
// temporary directory, no configuration file) with one window of exactly the
// size asked for, running
//
//     sh run.sh TERM env LANG=C.UTF-8 [NAME=VALUE...] PROGRAM ARGS...
//
// in a working directory of its own (empty unless the test puts files there,
// or options.cwd). When the program ends, run.sh prints "CZ-EXIT=<code>"
// (128 + n for a program that signal n killed) and "CZ-STTY=<modes>" (the
// terminal's icanon, echo, isig, icrnl, ixon and opost as stty shows them)
// and keeps the pane open, so that wait_for_exit() can tell how the program
// left the terminal. The server is killed and the directory removed when the
// TmuxPane goes.
//
// Example, a test of the real program:
//
//     CZ_REQUIRE_TMUX();
//     cz::testkit::TempDir data;
//     cz::testkit::TmuxPane pane(cz::testkit::cadenzo_in(data.path()),
//                            cz::testkit::PaneOptions().with_term("screen"));
//     ASSERT_TRUE(pane.wait_for("Press Esc to quit program")) << pane.dump();
//     EXPECT_EQ(pane.screen().at(25, 29).pc_attr(), 0x07);
//     pane.keys({"Escape"});
//     const auto end = pane.wait_for_exit();
//     ASSERT_TRUE(end) << pane.dump();
//     EXPECT_EQ(end->code, 1);
//     EXPECT_TRUE(end->terminal_normal()) << end->describe();
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/testkit/testkit.h"

namespace cz::testkit {

// How long a wait may take before it counts as failed: generous, since only
// a broken program takes anywhere near it.
inline constexpr std::chrono::milliseconds kPatience{20000};

// A built program: `relative` under $CADENZO_BUILD (set by CTest) or, run by
// hand, under the build directory this test was configured in.
std::string build_path(std::string_view relative);

// The cadenzo program of this build.
std::string cadenzo_binary();

// Runs a program to its end without a terminal: standard input from
// /dev/null unless `input` is given, output and errors captured.
struct ProcessResult {
  int code = -1;  // exit code; 128 + n when signal n ended it
  std::string out;
  std::string err;
};
ProcessResult run_process(const std::vector<std::string>& argv,
                          const std::optional<std::string>& input = std::nullopt);

// One cell as tmux holds it.
struct TermCell {
  std::string text = " ";  // the character, as UTF-8
  int fg = -1;             // colour index 0-255, -1 the terminal's default
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool reported = false;  // tmux named the cell; trailing cleared cells it leaves out

  // The PC attribute byte the cell shows, whichever way the terminal was
  // driven: colours 8-15 or bold with 0-7 for a bright foreground, the
  // default colours as light grey on black. Not for reverse-video cells.
  int pc_attr() const;
};

struct Screen {
  int rows = 0;
  int cols = 0;
  std::vector<TermCell> cells;
  // 1-based, like the program's own rows and columns.
  const TermCell& at(int row, int col) const { return cells[(row - 1) * cols + (col - 1)]; }
  std::string row_text(int row) const;  // with trailing blanks
  // n cells of a row from a column, as UTF-8.
  std::string text(int row, int col, int n) const;
};

// How the program left the terminal.
struct ExitState {
  int code = -1;
  std::vector<std::string> modes;  // as stty shows them: "icanon", "-echo" ...
  bool alternate_screen = true;    // tmux #{alternate_on}
  bool cursor_visible = false;     // tmux #{cursor_flag}
  // A paste after the end arrives between brackets (CSI 200~ ... 201~): the
  // program left bracketed paste on. Told by pasting a line into the pane,
  // whose echo shows what arrived.
  bool paste_bracketed = true;

  bool has_mode(std::string_view mode) const;
  // Line mode with echo and signals, the main screen, the cursor shown,
  // pastes as plain text.
  bool terminal_normal() const;
  std::string describe() const;
};

struct PaneOptions {
  std::string term = "xterm-256color";
  int cols = 80;
  int rows = 25;
  std::string cwd;               // empty: a fresh empty directory of the pane's own
  std::vector<std::string> env;  // more "NAME=value" for the program

  PaneOptions& with_term(std::string t) {
    term = std::move(t);
    return *this;
  }
  PaneOptions& in_dir(std::string dir) {
    cwd = std::move(dir);
    return *this;
  }
  PaneOptions& with_env(std::string name_value) {
    env.push_back(std::move(name_value));
    return *this;
  }
};

class TmuxPane : Uncopyable {
 public:
  // Whether tmux can be run at all.
  static bool available();

  // Starts `command` (a program and its arguments) in a new pane. Fails the
  // test (and throws) when tmux cannot start it.
  explicit TmuxPane(std::vector<std::string> command, PaneOptions options = {});
  ~TmuxPane();

  // The pane's working directory.
  const std::string& cwd() const { return cwd_; }

  // --- typing -------------------------------------------------------------
  // Keys by tmux name: "Enter", "Escape", "C-j", "F1", "Up", "NPage", "M-x".
  void keys(std::initializer_list<std::string_view> names) const;
  // Text typed as it stands (UTF-8).
  void text(std::string_view utf8) const;
  // Exactly these bytes, as a terminal would send them: "\x1b[13;5u".
  void bytes(std::string_view raw) const;
  // `text` pasted as a terminal pastes it: between the brackets of bracketed
  // paste when the program asked for them, its line breaks (LF) unchanged.
  void paste(std::string_view text) const;

  // --- reading the screen -------------------------------------------------
  // The pane's rows as text, trailing blanks removed.
  std::vector<std::string> rows() const;
  // The pane's cells with their colours.
  Screen screen() const;
  // Waits until `text` is on the screen, also across a line that wrapped;
  // false after `timeout`.
  bool wait_for(std::string_view text, std::chrono::milliseconds timeout = kPatience) const;
  // Waits until `done()` holds, polling; false after `timeout`.
  bool wait_until(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = kPatience) const;
  // The screen as text with row numbers, for failure messages.
  std::string dump() const;

  // --- the pane -----------------------------------------------------------
  // A tmux format expanded for the pane: "#{alternate_on}", "#{cursor_x}".
  std::string format(std::string_view fmt) const;
  // Makes the window this size, as a user dragging its corner would.
  void resize(int cols, int rows) const;
  // The running program's process id; 0 when it is not running.
  pid_t program_pid() const;
  // Sends signal `sig` to the program.
  void signal(int sig) const;
  // From now on, keeps every byte the program writes to the terminal;
  // output() is what was kept so far (to find a bell, say).
  void record_output() const;
  std::string output() const;

  // --- after the end ------------------------------------------------------
  // Waits for the program to end; its code and how it left the terminal.
  std::optional<ExitState> wait_for_exit(std::chrono::milliseconds timeout = kPatience) const;

 private:
  std::string tmux(const std::vector<std::string>& args) const;

  std::string dir_;  // socket and script
  std::string socket_;
  std::string cwd_;
  bool own_cwd_ = false;
};

// The fixture of the tests of the real program: each skipped, saying why,
// when tmux is not there, each with a data directory of its own.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;
  TempDir data;
};

// ---- steps through the program itself ------------------------------------------

// The program on the data files of `dir`: cadenzo --data DIR [MORE...].
std::vector<std::string> cadenzo_in(const std::string& dir, std::vector<std::string> more = {});

// Waits until the cells from (row, col) show `text`, one cell a character.
bool shows(const TmuxPane& pane, int row, int col, const std::string& text);

// Waits until no row shows `text`.
bool gone(const TmuxPane& pane, std::string_view text);

// Waits until the cursor is at (row, col), 1-based.
bool cursor_at(const TmuxPane& pane, int row, int col);

// How many times the program has rung the bell (a beep) in the output
// pane.record_output() keeps, and a wait until it has rung it more than
// `before` times.
std::size_t bells(const TmuxPane& pane);
bool rang_bell(const TmuxPane& pane, std::size_t before = 0);

// A field typed afresh: Ctrl-Home blanks what it showed, then `text` and
// Enter.
void type_field(const TmuxPane& pane, const std::string& text);

// Waits for the main menu and chooses the entry `downs` rows below the first
// of the left column.
void choose_menu_entry(const TmuxPane& pane, int downs);

// Chooses the entry `downs` rows below the first whose file is still empty,
// so that its list opens the form for an add at once, and waits for that
// form: `title`, then "Record will be Added".
void open_empty_list(const TmuxPane& pane, int downs, std::string_view title);

// Waits for the program to end: it must end with `code` and leave the
// terminal as it found it. `what`, when given, starts the failure messages.
void expect_end(const TmuxPane& pane, int code, const std::string& what = "");

// Esc leaves the main menu: the program ends with 0 and the terminal as it
// was.
void leave_menu(const TmuxPane& pane);

// Esc leaves the screen that shows `window` (a text no other screen has), then
// leave_menu(). The second Esc waits for the screen to take the first, so that
// the two are not read as one sequence.
void leave_program(const TmuxPane& pane, std::string_view window);

}  // namespace cz::testkit

// Skips the test, saying why, when tmux is not there.
#define CZ_REQUIRE_TMUX()                                                                  \
  do {                                                                                     \
    if (!::cz::testkit::TmuxPane::available()) {                                           \
      GTEST_SKIP() << "tmux is not installed; end-to-end tests need it (scripts/deps.sh)"; \
    }                                                                                      \
  } while (false)
