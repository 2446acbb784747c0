// Start-up: CADENZO, G_OPENFILES and G_OPENFILES2 over real files in a
// temporary directory, with the memory display and scripted keys.
#include "frame/startup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/declarations.h"
#include "runtime/keys/keys.h"
#include "runtime/owned.h"
#include "runtime/program.h"
#include "runtime/screen/screen.h"
#include "tests/testkit/files/power_loss.h"
#include "tests/testkit/screen_kit.h"
#include "tests/testkit/testkit.h"

namespace cz {
namespace {

namespace fs = std::filesystem;
using testkit::Ending;
using testkit::on_screen;
using testkit::rows_with;
using testkit::ScreenHarness;

const char* const kAllFiles[] = {"PERSON.DAT", "PERSON.K01",  "BIKE.DAT",   "BIKE.K01",
                                 "BIKE.K02",   "LOG.DAT",     "LOG.K01",    "GEAR.DAT",
                                 "GEAR.K01",   "CALORIE.DAT", "CALORIE.K01"};

void close_all() {
  for (File* f : {&PERSON, &BIKE, &LOG_FILE, &GEAR, &CALORIE}) close(*f);
}

class StartupTest : public ::testing::Test {
 protected:
  StartupTest() : cwd_(dir_.path()) {}
  ~StartupTest() override { close_all(); }

  // A first start in the empty directory, ended at the menu with Esc.
  void first_start() {
    ScreenHarness h;
    h.keys.type(key::Esc);
    ASSERT_EQ(h.run([] { CADENZO(); }).kind, Ending::kReturned);
    close_all();
  }

  testkit::TempDir dir_;
  testkit::ScopedCwd cwd_;
};

TEST_F(StartupTest, TheFirstStartCreatesEveryFileAndReachesTheMenu) {
  ScreenHarness h;
  h.keys.type(key::Esc);
  Ending e = h.run([] { CADENZO(); });
  EXPECT_EQ(e.kind, Ending::kReturned);
  for (const char* f : kAllFiles) EXPECT_TRUE(fs::exists(f)) << f;
  // The menu waited over a screen start-up left blank in light grey on black.
  EXPECT_EQ(h.row(2).substr(0, 10), std::string(10, ' '));
  EXPECT_EQ(h.attr(2, 1), 0x07);
  EXPECT_EQ(h.attr(25, 80), 0x07);
  EXPECT_EQ(h.attr(25, 11), 0x1E);  // the menu's own colour: the override was lifted
}

TEST_F(StartupTest, TheProgressLineIsCentredOnRow25) {
  first_start();
  struct Case {
    File* file;
    const char* line;
    int col;
  };
  const Case cases[] = {{&PERSON, "OPENING FILE: PERSON.DAT", 29},
                        {&BIKE, "OPENING FILE: BIKE.DAT", 30},
                        {&LOG_FILE, "OPENING FILE: LOG.DAT", 31},
                        {&GEAR, "OPENING FILE: GEAR.DAT", 30},
                        {&CALORIE, "OPENING FILE: CALORIE.DAT", 29}};
  ScreenHarness h;
  set_colour(7, 0);
  for (const auto& c : cases) {
    G_OPENFILES2(*c.file);
    const CellGrid& cells = screen_cells();
    std::string row;
    for (int col = 1; col <= 80; ++col) row += static_cast<char>(cells.at(25, col).ch);
    std::string want = std::string(c.col - 1, ' ') + c.line;
    want.resize(80, ' ');
    EXPECT_EQ(row, want);
    EXPECT_EQ(cells.at(25, c.col).attr, 0x07);
    EXPECT_EQ(cells.at(25, 80).attr, 0x07);
  }
  reset_colour();
}

// Each line reaches the user before the work it announces: the program
// reads no key while it opens, so the lines must not wait for the menu.
TEST_F(StartupTest, EveryProgressLineIsShownBeforeItsFileIsOpened) {
  first_start();
  ASSERT_TRUE(fs::remove("LOG.K01"));
  ScreenHarness h;
  std::vector<std::string> seen;  // row 25 as shown, each change once
  h.display.on_present = [&seen](const CellGrid& cells) {
    std::string row;
    for (int col = 1; col <= 80; ++col) row += static_cast<char>(cells.at(25, col).ch);
    const auto first = row.find_first_not_of(' ');
    row =
        first == std::string::npos ? "" : row.substr(first, row.find_last_not_of(' ') - first + 1);
    if (!row.empty() && (seen.empty() || seen.back() != row)) seen.push_back(row);
  };
  h.keys.type(key::Esc);
  ASSERT_EQ(h.run([] { CADENZO(); }).kind, Ending::kReturned);
  const std::vector<std::string> want = {
      "OPENING FILE: PERSON.DAT",         "OPENING FILE: BIKE.DAT", "OPENING FILE: LOG.DAT",
      "REBUILDING KEY FILES FOR LOG.DAT", "OPENING FILE: GEAR.DAT", "OPENING FILE: CALORIE.DAT"};
  // The menu's own bottom line follows once it is drawn.
  ASSERT_GE(seen.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + want.size()), want);
}

TEST_F(StartupTest, AMissingKeyFileIsRebuiltAndTheLineBlanked) {
  first_start();
  for (const char* key_file : {"BIKE.K02", "BIKE.K01"}) {
    ASSERT_TRUE(fs::remove(key_file));
    ScreenHarness h;
    set_colour(7, 0);
    G_OPENFILES2(BIKE);
    reset_colour();
    EXPECT_TRUE(fs::exists("BIKE.K01"));
    EXPECT_TRUE(fs::exists("BIKE.K02"));
    for (int col = 1; col <= 80; ++col) {
      EXPECT_EQ(screen_cells().at(25, col).ch, ' ') << col;
      EXPECT_EQ(screen_cells().at(25, col).attr, 0x07) << col;
    }
    close(BIKE);
    open(BIKE);
    EXPECT_EQ(errorcode(), 0) << key_file;
    close(BIKE);
  }
}

TEST_F(StartupTest, AFailedRebuildStopsWithTheReverseVideoLineShowing) {
  first_start();
  // A key file that cannot be written: a directory in its place.
  ASSERT_TRUE(fs::remove("BIKE.K02"));
  fs::create_directory("BIKE.K02");
  std::ofstream("BIKE.K02/keep") << "x";
  ScreenHarness h;
  h.keys.type({key::Enter});
  Ending e = h.run([] { CADENZO(); });
  EXPECT_EQ(e.kind, Ending::kKeysRanOut);  // the box came back after Enter
  std::string line = h.row(25);
  std::string want = "REBUILDING KEY FILES FOR BIKE.DAT";
  EXPECT_EQ(line.find(want), 24u) << line;  // (80 - 33 + 1) / 2 blanks before it
  EXPECT_EQ(h.attr(25, 1), 0x70);
  EXPECT_EQ(h.attr(25, 80), 0x70);
  EXPECT_TRUE(on_screen(h, "Cannot Build BIKE.DAT - Error: "));
}

TEST_F(StartupTest, AFileThatCannotBeOpenedStopsBeforeTheNextFile) {
  std::ofstream("PERSON.DAT", std::ios::binary) << std::string(4096, '\x5A');
  ScreenHarness h;
  h.keys.type({key::Enter, key::Enter});
  EXPECT_EQ(h.run([] { CADENZO(); }).kind, Ending::kKeysRanOut);
  EXPECT_EQ(rows_with(h, "Cannot Open PERSON.DAT - Error: INVALID DATA FILE"), 1);
  EXPECT_EQ(rows_with(h, "Press Esc to quit program, Enter to continue"), 1);
  EXPECT_FALSE(fs::exists("BIKE.DAT"));
  EXPECT_EQ(h.display.beeps, 3);  // the box came back after each Enter

  ScreenHarness quit;
  quit.keys.type({key::Enter, key::Esc});
  Ending e = quit.run([] { CADENZO(); });
  EXPECT_EQ(e.kind, Ending::kProgramEnded);
  EXPECT_EQ(e.exit_code, kExitStopped);
  EXPECT_FALSE(fs::exists("BIKE.DAT"));
}

TEST_F(StartupTest, FilesAreOpenedInOrderAndAFailedOneStopsTheRest) {
  const char* const order[] = {"PERSON.DAT", "BIKE.DAT", "LOG.DAT", "GEAR.DAT", "CALORIE.DAT"};
  for (int damaged = 0; damaged < 5; ++damaged) {
    testkit::TempDir dir;
    testkit::ScopedCwd cwd(dir.path());
    std::ofstream(order[damaged], std::ios::binary) << std::string(4096, '\x5A');
    ScreenHarness h;
    h.keys.type({key::Enter, key::Esc});  // Enter brings the same box back
    const Ending e = h.run([] { CADENZO(); });
    close_all();
    const std::string name = order[damaged];
    EXPECT_EQ(e.kind, Ending::kProgramEnded) << name;
    EXPECT_EQ(h.display.beeps, 2) << name;
    EXPECT_EQ(rows_with(h, "Cannot Open " + name + " - Error: INVALID DATA FILE"), 1) << name;
    // The failed file's progress line is still on row 25 under the box.
    const std::string line = "OPENING FILE: " + name;
    EXPECT_EQ(h.row(25).find(line), static_cast<std::size_t>((80 - line.size() + 1) / 2)) << name;
    for (int f = 0; f < 5; ++f) {
      if (f == damaged) continue;
      EXPECT_EQ(fs::exists(order[f]), f < damaged) << order[f] << " with " << name << " damaged";
    }
  }
}

// Runs CADENZO in a child process as an ordinary user (dropping root's
// privileges when the tests run as root, so that permissions count), and
// returns the stop message it showed, or "" when it showed none.
std::string stop_message_as_ordinary_user(const std::string& dir) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  pid_t pid = fork();
  if (pid == 0) {
    ::close(fds[0]);
    if (!testkit::become_nobody()) _exit(2);
    std::string message;
    {
      testkit::ScopedCwd cwd(dir);
      ScreenHarness h;
      h.keys.type(key::Esc);
      Ending e = h.run([] { CADENZO(); });
      if (e.kind == Ending::kProgramEnded) {
        for (int r = 1; r <= 25; ++r) {
          std::string row = h.row(r);
          std::size_t at = row.find("Cannot ");
          if (at == std::string::npos) continue;
          message = row.substr(at, row.rfind("\u2551") - at);  // up to the box's right side
          message.erase(message.find_last_not_of(' ') + 1);
        }
      }
    }
    if (write(fds[1], message.data(), message.size()) < 0) _exit(3);
    _exit(0);
  }
  ::close(fds[1]);
  const UniqueFd from_child(fds[0]);
  std::string out;
  char buf[256];
  for (ssize_t n; (n = read(from_child.get(), buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<std::size_t>(n));
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return out;
}

TEST_F(StartupTest, AccessDeniedStopsWithTheFilesName) {
  first_start();
  chmod(dir_.path().c_str(), 0777);
  for (const char* f : kAllFiles) chmod(f, 0666);
  chmod("LOG.DAT", 0);
  EXPECT_EQ(stop_message_as_ordinary_user(dir_.path()),
            "Cannot Open LOG.DAT - Error: ACCESS DENIED");
}

TEST_F(StartupTest, ADirectoryThatCannotBeWrittenStopsTheCreate) {
  chmod(dir_.path().c_str(), 0555);
  EXPECT_EQ(stop_message_as_ordinary_user(dir_.path()),
            "Cannot Create PERSON.DAT - Error: ACCESS DENIED");
  chmod(dir_.path().c_str(), 0755);
}

// The first start under a power loss at each step of making the five files
// (tests/testkit/files/power_loss.h): each file is absent or complete, so
// that the next start makes or opens them without a stop, and a start that
// got to the menu has them all on the disk.
TEST_F(StartupTest, APowerLossWhileTheFilesAreMadeLeavesEachAbsentOrComplete) {
  const auto start = [] {
    ScreenHarness h;
    h.keys.type(key::Esc);
    const bool at_menu = h.run([] { CADENZO(); }).kind == Ending::kReturned;
    close_all();
    return at_menu;
  };
  const int runs = testkit::lose_power_at_every_step(start, [&](const testkit::PowerLoss& p) {
    for (const char* f : kAllFiles)
      EXPECT_EQ(testkit::absent_or_complete(f), "") << "power lost at step " << p.step;
    if (p.finished) {
      for (File* f : {&PERSON, &BIKE, &LOG_FILE, &GEAR, &CALORIE}) {
        open(*f);
        EXPECT_EQ(errorcode(), 0) << f->decl().dos_name << " after the start that got to the menu";
        close(*f);
      }
    }
    EXPECT_TRUE(start()) << "the next start after power was lost at step " << p.step;
  });
  RecordProperty("runs", runs);
}

}  // namespace
}  // namespace cz
