// The Terminal in a real terminal, through termprobe: what it draws, which
// keys arrive, how it copes with the window's size, and that every way out
// leaves the terminal as it was.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <thread>

#include "runtime/cp437.h"
#include "runtime/display.h"
#include "runtime/keys/keys.h"
#include "runtime/program.h"
#include "runtime/terminal/style.h"
#include "tests/e2e/probe_layout.h"
#include "tests/testkit/e2e/tmux.h"

namespace cz::testkit {
namespace {

using namespace cz::probe;
using namespace std::chrono_literals;

std::string termprobe() {
  return build_path("tests/e2e/termprobe");
}

std::string glyph_text(unsigned char byte) {
  std::string s;
  append_utf8(s, static_cast<char32_t>(cell_glyph(byte)));
  return s;
}

std::string hex(int value) {
  char s[8];
  std::snprintf(s, sizeof s, "0x%02X", value);
  return s;
}

std::string param_name(std::string s) {
  for (char& ch : s) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return s;
}

// --- glyphs and colours ----------------------------------------------------

class E2eProbeLook : public ::testing::TestWithParam<const char*> {};

TEST_P(E2eProbeLook, GlyphsAndColoursAreExact) {
  CZ_REQUIRE_TMUX();
  const std::string term = GetParam();
  TmuxPane pane({termprobe()}, PaneOptions().with_term(term));
  ASSERT_TRUE(pane.wait_for(kTitle)) << pane.dump();
  ASSERT_TRUE(pane.wait_for("KEY #0")) << pane.dump();
  const Screen s = pane.screen();
  ASSERT_EQ(s.rows, kRows);
  ASSERT_EQ(s.cols, kCols);

  for (int byte = 0; byte < 256; ++byte) {
    const TermCell& cell = s.at(kCharsTop + byte / 16, kCharsLeft + byte % 16);
    EXPECT_EQ(cell.text, glyph_text(static_cast<unsigned char>(byte))) << "byte " << hex(byte);
    if (cell.text != " ") {
      EXPECT_EQ(cell.pc_attr(), kCharsAttr) << "byte " << hex(byte);
    }
  }

  auto expect_cell = [&](int row, int col, const std::string& text, int attr) {
    const TermCell& cell = s.at(row, col);
    EXPECT_EQ(cell.text, text) << "row " << row << " column " << col;
    EXPECT_EQ(cell.pc_attr(), attr) << "row " << row << " column " << col << " wants " << hex(attr)
                                    << ", tmux has fg " << cell.fg << " bg " << cell.bg
                                    << (cell.bold ? " bold" : "") << (cell.blink ? " blink" : "");
  };
  const char* digits = "0123456789ABCDEF";
  for (int fg = 0; fg < 16; ++fg) {
    expect_cell(kForegroundRow, kSwatchLeft + fg, std::string(1, digits[fg]), attr(fg, 0));
  }
  for (int bg = 0; bg < 8; ++bg) {
    expect_cell(kWhiteOnBackgroundRow, kSwatchLeft + bg, std::string(1, digits[bg]), attr(15, bg));
    expect_cell(kBlackOnBackgroundRow, kSwatchLeft + bg, std::string(1, digits[bg]), attr(0, bg));
  }
  int i = 0;
  for (std::uint8_t a : kSampleAttrs) {
    const int col = kSwatchLeft + 3 * i++;
    expect_cell(kSampleRow, col, std::string(1, digits[a >> 4]), a);
    expect_cell(kSampleRow, col + 1, std::string(1, digits[a & 15]), a);
  }
  const std::string title = kTitle;
  for (std::size_t c = 0; c < title.size(); ++c) {
    expect_cell(kTitleRow, static_cast<int>(c) + 1, title.substr(c, 1), kTitleAttr);
  }

  // Sixteen colours draw bright foregrounds in bright colours, never bold;
  // eight colours use bold for exactly those.
  const bool sixteen = term != "screen";
  for (int fg = 0; fg < 16; ++fg) {
    EXPECT_EQ(s.at(kForegroundRow, kSwatchLeft + fg).bold, !sixteen && fg >= 8) << "fg " << fg;
  }
  for (const TermCell& cell : s.cells) {
    if (sixteen) {
      EXPECT_FALSE(cell.bold) << cell.text;
    }
  }
  EXPECT_EQ(pane.format("#{alternate_on} #{cursor_flag}"), "1 0");  // probe hides the cursor
}

INSTANTIATE_TEST_SUITE_P(Terms, E2eProbeLook, ::testing::Values("xterm-256color", "screen"),
                         [](const auto& info) { return param_name(info.param); });

// --- keys ------------------------------------------------------------------

struct KeyStep {
  enum Send { kName, kText, kBytes } send;
  const char* what;
  int code;
};

TEST(E2eProbeKeys, EveryFamilyArrivesAsItsCode) {
  CZ_REQUIRE_TMUX();
  const KeyStep steps[] = {
      {KeyStep::kName, "Enter", key::Enter},
      {KeyStep::kName, "C-j", key::CtrlEnter},  // second binding
      {KeyStep::kName, "C-c", key::CtrlEsc},    // second binding, not SIGINT
      {KeyStep::kName, "Escape", key::Esc},     // lone, told by the timeout
      {KeyStep::kBytes, "\x1b[13;5u", key::CtrlEnter},
      {KeyStep::kBytes, "\x1b[27;5;13~", key::CtrlEnter},
      {KeyStep::kBytes, "\x1b[27;5u", key::CtrlEsc},
      {KeyStep::kBytes, "\x1b[27u", key::Esc},
      {KeyStep::kName, "F1", key::F1},
      {KeyStep::kName, "F9", key::F(9)},
      {KeyStep::kName, "Up", key::Up},
      {KeyStep::kName, "NPage", key::PgDn},
      {KeyStep::kName, "Home", key::Home},
      {KeyStep::kName, "C-Left", key::CtrlLeft},
      {KeyStep::kName, "BTab", key::ShiftTab},
      {KeyStep::kName, "DC", key::Del},
      {KeyStep::kName, "BSpace", key::Backspace},
      {KeyStep::kName, "Tab", key::Tab},
      {KeyStep::kName, "M-x", key::Alt('x')},
      {KeyStep::kName, "C-a", key::Ctrl('a')},
      {KeyStep::kText, "a", 'a'},
      {KeyStep::kText, "é", 0x82},  // é, typed as its code page 437 byte
      {KeyStep::kText, "€z", 'z'},  // € is not in the code page: beeps, no key
  };
  TmuxPane pane({termprobe()});
  ASSERT_TRUE(pane.wait_for("KEY #0")) << pane.dump();
  int n = 0;
  for (const KeyStep& step : steps) {
    switch (step.send) {
      case KeyStep::kName:
        pane.keys({step.what});
        break;
      case KeyStep::kText:
        pane.text(step.what);
        break;
      case KeyStep::kBytes:
        pane.bytes(step.what);
        break;
    }
    const std::string want = "KEY #" + std::to_string(++n) + ": " + std::to_string(step.code);
    ASSERT_TRUE(pane.wait_until([&] { return pane.rows().at(kKeyRow - 1) == want; }))
        << "sent " << step.what << ", want '" << want << "'\n"
        << pane.dump();
  }
}

// --- the window's size -----------------------------------------------------

bool same_screen(const Screen& a, const Screen& b, int rows, int cols) {
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= cols; ++c) {
      const TermCell& x = a.at(r, c);
      const TermCell& y = b.at(r, c);
      if (x.text != y.text || (x.text != " " && x.pc_attr() != y.pc_attr())) return false;
    }
  }
  return true;
}

TEST(E2eProbeSize, SmallWindowAsksToEnlargeAndFittingAgainRedraws) {
  CZ_REQUIRE_TMUX();
  TmuxPane pane({termprobe()});
  ASSERT_TRUE(pane.wait_for("KEY #0")) << pane.dump();
  const Screen drawn = pane.screen();

  pane.resize(70, 20);
  ASSERT_TRUE(pane.wait_for("Please enlarge this terminal to at least 80 x 25 (now 70 x 20)"))
      << pane.dump();
  pane.text("a");  // typed while the screen cannot be seen: thrown away
  std::this_thread::sleep_for(300ms);

  pane.resize(80, 25);
  ASSERT_TRUE(pane.wait_until([&] { return same_screen(pane.screen(), drawn, kRows, kCols); }))
      << pane.dump();
  pane.text("b");
  ASSERT_TRUE(pane.wait_for("KEY #1: 98")) << pane.dump();

  // Larger than needed: the screen stays at the top-left, the rest blank.
  pane.resize(100, 30);
  ASSERT_TRUE(pane.wait_until([&] {
    const Screen s = pane.screen();
    if (s.rows != 30 || s.cols != 100 || s.row_text(kTitleRow).rfind(kTitle, 0) != 0) return false;
    for (int r = 1; r <= 30; ++r) {
      for (int c = r > kRows ? 1 : kCols + 1; c <= 100; ++c) {
        if (s.at(r, c).text != " ") return false;
      }
    }
    return true;
  })) << pane.dump();
  const Screen big = pane.screen();
  for (int r = 1; r <= kRows; ++r) {
    if (r == kKeyRow) continue;
    EXPECT_EQ(big.row_text(r).substr(0, drawn.row_text(r).size()), drawn.row_text(r))
        << "row " << r;
  }
}

// --- every way out restores the terminal -----------------------------------

struct ExitPath {
  const char* name;
  enum How { kKey, kText, kSignal } how;
  int value;               // key code, character or signal
  std::vector<int> codes;  // the exit codes it may end with
};

const ExitPath kExitPaths[] = {
    {"normal", ExitPath::kKey, key::F10, {0}},
    {"ProgramEnd", ExitPath::kText, kStopKey, {kExitStopped}},
    {"SIGTERM", ExitPath::kSignal, SIGTERM, {128 + SIGTERM}},
    {"SIGHUP", ExitPath::kSignal, SIGHUP, {128 + SIGHUP}},
    {"SIGINT", ExitPath::kSignal, SIGINT, {128 + SIGINT}},
    {"SIGQUIT", ExitPath::kSignal, SIGQUIT, {128 + SIGQUIT}},
    {"SIGUSR1", ExitPath::kSignal, SIGUSR1, {128 + SIGUSR1}},
    {"SIGALRM", ExitPath::kSignal, SIGALRM, {128 + SIGALRM}},
    // Under AddressSanitizer, whose handler the terminal's hands SIGSEGV on
    // to, these end with its report and exit code 1.
    {"SIGSEGV", ExitPath::kSignal, SIGSEGV, {128 + SIGSEGV, 1}},
    {"fault", ExitPath::kText, kFaultKey, {128 + SIGSEGV, 1}},
    {"abort", ExitPath::kText, kAbortKey, {128 + SIGABRT}},
};

void PrintTo(const ExitPath& path, std::ostream* os) {
  *os << path.name;
}

class E2eProbeExit : public ::testing::TestWithParam<std::tuple<const char*, ExitPath>> {};

// vt100 has no alternate screen: the probe's screen is cleared instead.
bool has_alternate_screen(std::string_view term) {
  return term != "vt100";
}

TEST_P(E2eProbeExit, TerminalIsBackToNormal) {
  CZ_REQUIRE_TMUX();
  const auto& [term, path] = GetParam();
  TmuxPane pane({termprobe()}, PaneOptions().with_term(term));
  ASSERT_TRUE(pane.wait_for("KEY #0")) << pane.dump();
  ASSERT_EQ(pane.format("#{alternate_on}"), has_alternate_screen(term) ? "1" : "0");
  switch (path.how) {
    case ExitPath::kKey:
      pane.keys({"F10"});
      break;
    case ExitPath::kText:
      pane.text(std::string(1, static_cast<char>(path.value)));
      break;
    case ExitPath::kSignal:
      pane.signal(path.value);
      break;
  }
  const std::optional<ExitState> end = pane.wait_for_exit();
  ASSERT_TRUE(end) << pane.dump();
  EXPECT_NE(std::find(path.codes.begin(), path.codes.end(), end->code), path.codes.end())
      << end->describe();
  EXPECT_TRUE(end->terminal_normal()) << end->describe() << "\n" << pane.dump();
  EXPECT_TRUE(gone(pane, "KEY #")) << pane.dump();  // the main screen back, or the screen cleared
  if (path.how == ExitPath::kText && path.value == kStopKey) {
    EXPECT_TRUE(pane.wait_for(kStopReport)) << pane.dump();
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, E2eProbeExit,
                         ::testing::Combine(::testing::Values("xterm-256color", "screen", "vt100"),
                                            ::testing::ValuesIn(kExitPaths)),
                         [](const auto& info) {
                           return param_name(std::get<0>(info.param)) + "_" +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace cz::testkit
