// End-to-end harness: a program in a real xterm window on an X server of the
// test's own, with keys pressed as a user presses them.
//
// An XtermWindow starts Xvfb, which picks a free display number itself
// (-displayfd), so tests run side by side; then xterm, 80 x 25, running
//
//     sh run.sh EXIT-FILE PROGRAM ARGS...
//
// which leaves the program's exit code in a file when it ends (and then
// xterm closes). It waits until the window is mapped and has the keyboard
// focus. Keys go through XTEST (xdotool without --window) to the focused
// window: xterm ignores events that another client sends it. xterm logs
// every byte the program writes, which output() returns. xterm runs with a
// home of its own, so no user's X resources change what it sends.
//
// Nothing here skips: a missing Xvfb, xterm or xdotool, an X server that
// will not start, or an xterm that says it cannot load a font (it would draw
// nothing, while keys still pass), fails the test, saying so. Xvfb and xterm are ended when the
// XtermWindow goes, and die with the test process if it is killed.
//
//     XtermWindow xterm(cadenzo_in(data.path()));
//     ASSERT_TRUE(xterm.wait_for_output("Main Menu")) << xterm.describe();
//     xterm.keys({"ctrl+Escape"});
//     EXPECT_EQ(xterm.wait_for_exit(), 0) << xterm.describe();
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/testkit/e2e/tmux.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {

class XtermWindow : Uncopyable {
 public:
  // Fails the test (and throws) when the server, the window or the focus
  // cannot be had within kPatience.
  explicit XtermWindow(std::vector<std::string> command);
  ~XtermWindow();

  // Keys by xdotool name, pressed one after the other: "ctrl+Escape",
  // "shift+Tab", "a", "KP_Enter".
  void keys(std::initializer_list<std::string_view> names) const;
  // Text typed key by key, with Shift where the keyboard needs it.
  void type(std::string_view text) const;

  // Every byte the program has written to the terminal so far.
  std::string output() const;
  bool wait_for_output(std::string_view text, std::chrono::milliseconds timeout = kPatience) const;
  // Waits until `done()` holds, polling; false after `timeout`.
  bool wait_until(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = kPatience) const;
  // The program's exit code once it has ended; nothing after `timeout`.
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout = kPatience) const;

  // The display, the window and what Xvfb and xterm said, for failures.
  std::string describe() const;

 private:
  void start_server();
  void start_xterm(const std::vector<std::string>& command);
  void focus_window();
  std::string xdotool(const std::vector<std::string>& args) const;
  [[noreturn]] void fail(const std::string& what) const;

  testkit::TempDir dir_;
  std::string display_;  // ":N"
  std::string window_;   // the X window id, decimal
  pid_t server_ = 0;
  pid_t xterm_ = 0;
};

}  // namespace cz::testkit
