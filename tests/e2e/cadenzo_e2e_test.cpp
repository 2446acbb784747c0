// The real cadenzo in a real terminal: start-up over the data files, the stop
// box, the main menu and the help screen, under two terminal types.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "tests/testkit/e2e/tmux.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {
namespace {

namespace fs = std::filesystem;

const char* const kDataFiles[] = {"PERSON.DAT", "BIKE.DAT", "LOG.DAT", "GEAR.DAT", "CALORIE.DAT"};
const char* const kKeyFiles[] = {"PERSON.K01", "BIKE.K01", "BIKE.K02",
                                 "LOG.K01",    "GEAR.K01", "CALORIE.K01"};

// The menu entries' first cells, in entry order.
const int kEntryAt[12][2] = {{9, 15},  {9, 47},  {11, 15}, {11, 47}, {13, 15}, {13, 47},
                             {15, 15}, {15, 47}, {17, 15}, {17, 47}, {19, 15}, {19, 47}};

// The highlighted entry, 0 when none or more than one.
int highlighted(const TmuxPane& pane) {
  const Screen s = pane.screen();
  int found = 0;
  for (int e = 1; e <= 12; ++e) {
    if (s.at(kEntryAt[e - 1][0], kEntryAt[e - 1][1]).pc_attr() != 0x70) continue;
    if (found) return 0;
    found = e;
  }
  return found;
}

bool highlight_becomes(const TmuxPane& pane, int entry) {
  return pane.wait_until([&] { return highlighted(pane) == entry; });
}

class TerminalTypes : public ::testing::TestWithParam<const char*> {};

TEST_P(TerminalTypes, FirstStartCreatesTheFilesShowsTheMenuAndEndsWith0) {
  CZ_REQUIRE_TMUX();
  testkit::TempDir data;
  TmuxPane pane(cadenzo_in(data.path()), PaneOptions().with_term(GetParam()));
  ASSERT_TRUE(pane.wait_for("Bicycle Logbook Main Menu")) << pane.dump();
  ASSERT_TRUE(highlight_becomes(pane, 1)) << pane.dump();
  const Screen s = pane.screen();
  EXPECT_EQ(s.text(1, 1, 13), "          ╔╦═");
  EXPECT_EQ(s.text(9, 11, 34), "║║  Personal Information      ║║  ");
  EXPECT_EQ(s.at(1, 11).pc_attr(), 0x1E);
  EXPECT_EQ(s.at(2, 29).pc_attr(), 0x1C);  // the title's painted area
  EXPECT_EQ(s.at(22, 12).pc_attr(), 0x1C);
  EXPECT_EQ(s.at(9, 15).pc_attr(), 0x70);  // the highlight
  EXPECT_EQ(s.at(11, 15).pc_attr(), 0x1E);
  EXPECT_EQ(s.at(5, 5).pc_attr(), 0x07);  // left of the window, as start-up left it
  for (const char* f : kDataFiles) EXPECT_TRUE(fs::exists(data.file(f))) << f;
  for (const char* f : kKeyFiles) EXPECT_TRUE(fs::exists(data.file(f))) << f;

  leave_menu(pane);
}

TEST_P(TerminalTypes, AFileThatCannotBeOpenedStopsUntilEsc) {
  CZ_REQUIRE_TMUX();
  testkit::TempDir data;
  std::ofstream(data.file("PERSON.DAT"), std::ios::binary) << std::string(8192, '\x7F');
  TmuxPane pane(cadenzo_in(data.path()), PaneOptions().with_term(GetParam()));
  const std::string message = "Cannot Open PERSON.DAT - Error: INVALID DATA FILE";
  ASSERT_TRUE(pane.wait_for(message)) << pane.dump();
  ASSERT_TRUE(pane.wait_for("Press Esc to quit program, Enter to continue")) << pane.dump();
  pane.keys({"Enter"});
  ASSERT_TRUE(pane.wait_for(message)) << pane.dump();  // the same box again
  EXPECT_GT(pane.program_pid(), 0);
  pane.keys({"Escape"});
  expect_end(pane, 1);
  EXPECT_FALSE(fs::exists(data.file("BIKE.DAT")));  // nothing after the failed file was touched
}

INSTANTIATE_TEST_SUITE_P(E2eCadenzo, TerminalTypes, ::testing::Values("xterm-256color", "screen"));

std::string param_name(std::string s) {
  for (char& c : s) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return s;
}

class Monochrome : public ::testing::TestWithParam<const char*> {};

// Without colours the window is plain and what is selected is reverse video:
// the menu's highlight, the field being edited, a list's bar.
TEST_P(Monochrome, TheSelectionIsReverseAndTheWindowPlain) {
  CZ_REQUIRE_TMUX();
  const char* term = GetParam();
  testkit::TempDir data;
  TmuxPane pane(cadenzo_in(data.path()), PaneOptions().with_term(term));
  ASSERT_TRUE(pane.wait_for("Bicycle Logbook Main Menu")) << pane.dump();
  const struct Look {
    int row, col;
    bool reverse;
    const char* what;
  } menu[] = {
      {9, 15, true, "the highlighted entry"},
      {11, 15, false, "the next entry"},
      {2, 29, false, "the title"},
      {9, 11, false, "the frame"},
  };
  auto expect_looks = [&](std::span<const Look> looks) {
    const Screen s = pane.screen();
    for (const Look& look : looks) {
      EXPECT_EQ(s.at(look.row, look.col).reverse, look.reverse) << term << ": " << look.what << "\n"
                                                                << pane.dump();
    }
  };
  expect_looks(menu);

  pane.keys({"Enter"});  // no riders: the form, for an add
  ASSERT_TRUE(pane.wait_for("Record will be Added")) << pane.dump();
  const Look form[] = {
      {9, 34, true, "the name being edited"},
      {9, 24, false, "its label"},
      {11, 34, false, "the next field"},
  };
  expect_looks(form);

  pane.text("Ann");
  pane.keys({"C-j"});
  ASSERT_TRUE(shows(pane, 11, 29, "Ann")) << pane.dump();
  const Look list[] = {
      {11, 29, true, "the list's bar"},
      {12, 29, false, "the row below it"},
      {9, 29, false, "the window"},
  };
  expect_looks(list);
  leave_program(pane, "Select Record to Update or Change");
}

INSTANTIATE_TEST_SUITE_P(E2eCadenzo, Monochrome, ::testing::Values("vt100", "vt220", "xterm-mono"),
                         [](const auto& info) { return param_name(info.param); });

// Terminal types that lack an alternate screen or a way to hide the cursor,
// as their terminfo entries say.
struct PlainTerminal {
  const char* term;
  bool alternate_screen;
  bool hides_cursor;
};
const PlainTerminal kPlainTerminals[] = {
    {"vt100", false, false},
    {"vt220", false, true},
    {"xterm-mono", true, false},
    {"linux", false, true},
};

void PrintTo(const PlainTerminal& t, std::ostream* os) {
  *os << t.term;
}

class PlainTerminals : public ::testing::TestWithParam<PlainTerminal> {};

// A frame glyph or any character at or around (row, col): where a cursor
// that cannot be hidden would look like part of the screen.
bool crowded(const Screen& s, int row, int col) {
  for (int r = row - 1; r <= row + 1; ++r) {
    for (int c = col - 1; c <= col + 1; ++c) {
      if (r >= 1 && r <= s.rows && c >= 1 && c <= s.cols && s.at(r, c).text != " ") return true;
    }
  }
  return false;
}

// Where the cursor is hidden there is nothing to see; where it cannot be, it
// waits on a blank spot. Without an alternate screen the last screen is
// cleared at the end, so that the shell's prompt does not land in its frame.
TEST_P(PlainTerminals, TheCursorStaysAwayFromTheFramesAndTheEndLeavesNoScreen) {
  CZ_REQUIRE_TMUX();
  const PlainTerminal& t = GetParam();
  testkit::TempDir data;
  TmuxPane pane(cadenzo_in(data.path()), PaneOptions().with_term(t.term));
  ASSERT_TRUE(pane.wait_for("Bicycle Logbook Main Menu")) << pane.dump();
  ASSERT_TRUE(pane.wait_until([&] {
    return pane.format("#{cursor_flag}") == (t.hides_cursor ? "0" : "1");
  })) << t.term;
  if (!t.hides_cursor) {
    int x = 0, y = 0;
    EXPECT_TRUE(pane.wait_until([&] {
      std::istringstream(pane.format("#{cursor_x} #{cursor_y}")) >> x >> y;
      return !crowded(pane.screen(), y + 1, x + 1);
    })) << t.term
        << ": the cursor at row " << y + 1 << ", column " << x + 1 << "\n"
        << pane.dump();
  }
  leave_menu(pane);
  if (!t.alternate_screen) {
    const std::vector<std::string> rows = pane.rows();
    EXPECT_EQ(rows.at(0), "CZ-EXIT=0") << t.term << "\n" << pane.dump();
    EXPECT_TRUE(gone(pane, "Main Menu")) << t.term << "\n" << pane.dump();
  }
}

INSTANTIATE_TEST_SUITE_P(E2eCadenzo, PlainTerminals, ::testing::ValuesIn(kPlainTerminals),
                         [](const auto& info) { return param_name(info.param.term); });

TEST(E2eCadenzo, EscOrCtrlCLeavesTheRequestToEnlargeWith0) {
  CZ_REQUIRE_TMUX();
  for (const char* way_out : {"Escape", "C-c"}) {
    testkit::TempDir data;
    PaneOptions size;
    size.rows = 24;  // many terminals' own size, one row short
    TmuxPane pane(cadenzo_in(data.path()), size);
    ASSERT_TRUE(pane.wait_for("Please enlarge this terminal")) << way_out << "\n" << pane.dump();
    ASSERT_TRUE(pane.wait_for("Press Esc or Ctrl-C to quit the program")) << pane.dump();
    pane.keys({"q", "Enter", "F10"});  // none of these
    pane.keys({way_out});
    expect_end(pane, 0, way_out);
  }
}

TEST(E2eCadenzo, AFileSizeLimitStopsWithAMessageAndLeavesNoTemporaryFile) {
  CZ_REQUIRE_TMUX();
  testkit::TempDir data;
  // 8 KiB: the first key file's second page is already past it.
  TmuxPane pane(
      {"sh", "-c", "ulimit -f 8 && exec \"$0\" --data \"$1\"", cadenzo_binary(), data.path()});
  ASSERT_TRUE(pane.wait_for("Cannot Create PERSON.DAT - Error: DISK IS FULL")) << pane.dump();
  ASSERT_TRUE(pane.wait_for("Press Esc to quit program, Enter to continue")) << pane.dump();
  pane.keys({"Escape"});
  expect_end(pane, 1);
  EXPECT_TRUE(fs::is_empty(data.path()));
}

// Starts cadenzo on `dir`, waits for the menu, ends it with Esc.
void start_and_leave(const std::string& dir) {
  TmuxPane pane(cadenzo_in(dir));
  ASSERT_TRUE(pane.wait_for("Bicycle Logbook Main Menu")) << pane.dump();
  leave_menu(pane);
}

TEST(E2eCadenzo, ADeletedKeyFileIsRebuiltOnTheNextStart) {
  CZ_REQUIRE_TMUX();
  testkit::TempDir data;
  start_and_leave(data.path());
  ASSERT_TRUE(fs::remove(data.file("BIKE.K02")));
  start_and_leave(data.path());
  EXPECT_TRUE(fs::exists(data.file("BIKE.K02")));
}

// A signal sent to end the program after it has written: the key files
// were marked open for writing, and are closed again on the way out.
class EndingSignal : public ::testing::TestWithParam<int> {};

TEST_P(EndingSignal, ClosesTheFilesSoTheNextStartTrustsTheKeyFiles) {
  CZ_REQUIRE_TMUX();
  const int sig = GetParam();
  testkit::TempDir data;
  {
    TmuxPane pane(cadenzo_in(data.path()));
    open_empty_list(pane, 0, "Update Personal Information");
    pane.text("Smith");
    pane.keys({"C-j"});
    ASSERT_TRUE(pane.wait_for("Select Record to Update or Change")) << pane.dump();
    pane.signal(sig);
    const auto end = pane.wait_for_exit();
    ASSERT_TRUE(end) << pane.dump();
    EXPECT_EQ(end->code, 128 + sig);
    EXPECT_TRUE(end->terminal_normal()) << end->describe();
  }
  for (const char* key_file : kKeyFiles) {
    EXPECT_EQ(query_rows(data.file(key_file), "SELECT CLOSED FROM META"),
              std::vector<std::string>{"1"})
        << key_file;
  }
  const ProcessResult check = run_process(cadenzo_in(data.path(), {"check"}));
  EXPECT_EQ(check.code, 0) << check.out << check.err;
  // The next start opens the key files as they are: none is made anew.
  const auto made = fs::last_write_time(data.file("PERSON.K01"));
  struct stat before {};
  ASSERT_EQ(stat(data.file("PERSON.K01").c_str(), &before), 0);
  start_and_leave(data.path());
  struct stat after {};
  ASSERT_EQ(stat(data.file("PERSON.K01").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(fs::last_write_time(data.file("PERSON.K01")), made);
}

INSTANTIATE_TEST_SUITE_P(E2eCadenzo, EndingSignal,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST(E2eCadenzo, MenuKeysMoveTheHighlight) {
  CZ_REQUIRE_TMUX();
  testkit::TempDir data;
  TmuxPane pane(cadenzo_in(data.path()), PaneOptions().with_term("screen"));
  ASSERT_TRUE(highlight_becomes(pane, 1)) << pane.dump();
  const struct {
    std::initializer_list<std::string_view> keys;
    int entry;
  } steps[] = {
      {{"Down", "Down", "Down", "Down", "Down"}, 11},
      {{"Down"}, 1},  // round from the bottom of the column
      {{"Up"}, 11},   // and back
      {{"Right"}, 12},
      {{"Left"}, 11},
      {{"Right", "Up"}, 10},
      {{"Down"}, 12},
      {{"Down"}, 2},  // the right column goes round too
      {{"p"}, 10},
      {{"P"}, 1},
      {{"c"}, 4},
      {{"C"}, 11},
      {{"r"}, 5},
      {{"R"}, 8},
      {{"Tab"}, 9},
      {{"BTab"}, 8},
  };
  for (const auto& step : steps) {
    pane.keys(step.keys);
    ASSERT_TRUE(highlight_becomes(pane, step.entry)) << *step.keys.begin() << "\n" << pane.dump();
  }
  // X is no entry's first letter: a beep, and the highlight stays.
  pane.record_output();
  pane.keys({"X"});
  EXPECT_TRUE(pane.wait_until([&] { return pane.output().find('\a') != std::string::npos; }));
  EXPECT_EQ(highlighted(pane), 8);
  pane.keys({"e"});
  ASSERT_TRUE(highlight_becomes(pane, 12));
  pane.keys({"Enter"});
  expect_end(pane, 0);
}

TEST(E2eCadenzo, HelpOpensOverTheMenuAndEscRestoresItCellForCell) {
  CZ_REQUIRE_TMUX();
  testkit::TempDir data;
  TmuxPane pane(cadenzo_in(data.path()));
  ASSERT_TRUE(highlight_becomes(pane, 1)) << pane.dump();
  pane.keys({"Down"});
  ASSERT_TRUE(highlight_becomes(pane, 3)) << pane.dump();
  const Screen before = pane.screen();
  pane.keys({"F1"});
  ASSERT_TRUE(pane.wait_for("HELP SCREEN")) << pane.dump();
  const Screen help = pane.screen();
  EXPECT_EQ(help.at(3, 35).text, "H");
  EXPECT_TRUE(help.at(3, 35).blink);
  EXPECT_EQ(help.at(5, 28).text, "↑");
  pane.keys({"Escape"});
  ASSERT_TRUE(pane.wait_until([&] {
    return pane.screen().row_text(3).find("HELP") == std::string::npos;
  })) << pane.dump();
  const Screen after = pane.screen();
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      EXPECT_EQ(after.at(r, c).text, before.at(r, c).text) << r << "," << c;
      // A blank shows only its background: the terminal may have cleared it
      // without naming a foreground.
      const int mask = after.at(r, c).text == " " ? 0x70 : 0xFF;
      EXPECT_EQ(after.at(r, c).pc_attr() & mask, before.at(r, c).pc_attr() & mask) << r << "," << c;
    }
  leave_menu(pane);
}

// Lines pasted into a form, their breaks LF as many terminals paste them (LF
// typed is Ctrl-J, which stores a form): each break moves on a field as Enter
// does, and the record is stored only when the user stores it.
TEST(E2eCadenzo, APasteFillsAFormFieldByFieldAndStoresNothing) {
  CZ_REQUIRE_TMUX();
  testkit::TempDir data;
  TmuxPane pane(cadenzo_in(data.path()));
  open_empty_list(pane, 0, "Update Personal Information");
  pane.paste("Ann Rider\nMain Street 1\nSpringfield\n");
  ASSERT_TRUE(shows(pane, 13, 34, "Springfield")) << pane.dump();
  EXPECT_EQ(pane.screen().text(9, 34, 9), "Ann Rider");
  EXPECT_EQ(pane.screen().text(11, 34, 13), "Main Street 1");
  EXPECT_TRUE(pane.wait_for("Record will be Added")) << pane.dump();
  EXPECT_EQ(query_rows(data.file("PERSON.DAT"), "SELECT count(*) FROM riders"),
            std::vector<std::string>{"0"});

  pane.text("il");  // the state field, where the paste left the cursor
  pane.keys({"C-j"});
  ASSERT_TRUE(pane.wait_for("Select Record to Update or Change")) << pane.dump();
  EXPECT_EQ(query_rows(data.file("PERSON.DAT"), "SELECT NAME, ADDR, CITY, STATE FROM riders"),
            std::vector<std::string>{"Ann Rider|Main Street 1|Springfield|IL"});
  leave_program(pane, "Select Record to Update or Change");
}

TEST(E2eCadenzo, EscAndEveryFormOfCtrlEscEndTheProgramWith0) {
  CZ_REQUIRE_TMUX();
  const struct {
    const char* what;
    std::string bytes;
  } forms[] = {
      {"Esc", "\x1b"},
      {"Ctrl-Esc, kitty form", "\x1b[27;5u"},
      {"Ctrl-Esc, modifyOtherKeys form", "\x1b[27;5;27~"},
      {"Ctrl-C, the second binding", "\x03"},
  };
  for (const auto& f : forms) {
    testkit::TempDir data;
    TmuxPane pane(cadenzo_in(data.path()));
    ASSERT_TRUE(highlight_becomes(pane, 1)) << f.what << "\n" << pane.dump();
    pane.bytes(f.bytes);
    expect_end(pane, 0, f.what);
  }
}

}  // namespace
}  // namespace cz::testkit
