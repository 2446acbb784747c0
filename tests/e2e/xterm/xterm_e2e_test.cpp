// Keys pressed in a real xterm, as a user presses them: with the input modes the
// terminal turns on, each arrives as its code (Ctrl-Esc told from Esc), typing
// types what the keys say, and Ctrl-Esc in the main menu ends the real
// cadenzo with exit code 0.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "runtime/keys/keys.h"
#include "runtime/terminal/terminal.h"
#include "tests/e2e/xterm/xterm_window.h"
#include "tests/testkit/e2e/tmux.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {
namespace {

std::vector<int> logged_codes(const std::string& path) {
  std::vector<int> codes;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) codes.push_back(std::stoi(line));
  }
  return codes;
}

std::string joined(const std::vector<int>& codes) {
  std::ostringstream s;
  for (int c : codes) s << c << ' ';
  return s.str();
}

struct Press {
  const char* keys;  // xdotool's names
  int code;
};

// One key at a time: a lone Esc is told from the start of a sequence only by
// the pause after it.
const Press kPresses[] = {
    {"ctrl+Return", key::CtrlEnter},
    {"ctrl+Escape", key::CtrlEsc},
    {"Escape", key::Esc},
    {"shift+Escape", key::ShiftEsc},
    {"shift+Tab", key::ShiftTab},
    {"Tab", key::Tab},
    {"Return", key::Enter},
    {"KP_Enter", key::Enter},
    {"BackSpace", key::Backspace},
    {"a", 'a'},
    {"shift+a", 'A'},
    {"ctrl+a", key::Ctrl('A')},
    {"ctrl+shift+a", key::Ctrl('A')},
    {"ctrl+c", key::CtrlEsc},    // second binding
    {"ctrl+j", key::CtrlEnter},  // second binding
    {"alt+x", key::Alt('X')},
    {"shift+space", ' '},
    {"F1", key::F1},
    {"ctrl+Left", key::CtrlLeft},
    {"ctrl+Prior", key::CtrlPgUp},
    {"KP_Add", '+'},
    {"KP_Subtract", '-'},
};

TEST(XtermKeys, EachArrivesAsItsCodeAndTypingTypes) {
  testkit::TempDir work;
  const std::string log = work.file("keys.log");
  XtermWindow xterm({build_path("tests/e2e/xterm/keylog"), log});
  ASSERT_TRUE(xterm.wait_for_output("KEYLOG READY")) << xterm.describe();
  EXPECT_NE(xterm.output().find(kInputModesOn), std::string::npos) << xterm.describe();

  std::vector<int> want;
  for (const Press& press : kPresses) {
    xterm.keys({press.keys});
    want.push_back(press.code);
    ASSERT_TRUE(xterm.wait_until([&] { return logged_codes(log).size() >= want.size(); }))
        << "pressed " << press.keys << "\n"
        << xterm.describe();
    ASSERT_EQ(joined(logged_codes(log)), joined(want)) << "pressed " << press.keys;
  }

  // Every printable character, with Shift where the keyboard needs it.
  std::string printable;
  for (char c = ' '; c < 0x7f; ++c) printable += c;
  xterm.type(printable);
  for (char c : printable) want.push_back(static_cast<unsigned char>(c));
  ASSERT_TRUE(xterm.wait_until([&] { return logged_codes(log).size() >= want.size(); }))
      << joined(logged_codes(log)) << "\n"
      << xterm.describe();
  EXPECT_EQ(joined(logged_codes(log)), joined(want));

  xterm.keys({"F10"});
  EXPECT_EQ(xterm.wait_for_exit(), 0) << xterm.describe();
  const std::string out = xterm.output();
  EXPECT_GT(out.rfind(kInputModesOff), out.rfind(kInputModesOn)) << xterm.describe();
}

TEST(XtermCadenzo, CtrlEscInTheMainMenuEndsWith0) {
  testkit::TempDir data;
  XtermWindow xterm(cadenzo_in(data.path()));
  ASSERT_TRUE(xterm.wait_for_output("Main Menu")) << xterm.describe();
  xterm.keys({"ctrl+Escape"});
  EXPECT_EQ(xterm.wait_for_exit(), 0) << xterm.describe();
  const std::string out = xterm.output();
  EXPECT_GT(out.rfind(kInputModesOff), out.rfind(kInputModesOn)) << xterm.describe();
}

}  // namespace
}  // namespace cz::testkit
