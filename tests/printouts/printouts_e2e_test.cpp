// The printouts from the real program's menu in a real terminal (tmux):
// each of the five to a file destination, compared with the golden files;
// Ctrl-C during a printout; destinations that cannot be written and the
// answers to the critical-error box; printers that do not answer, and
// signals while the program waits for one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "runtime/owned.h"
#include "tests/printouts/print_fixtures.h"
#include "tests/testkit/e2e/tmux.h"
#include "tests/testkit/report/print_kit.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {
namespace {

namespace fs = std::filesystem;

// The data directory with the fixture's records, written by this process
// and closed again before cadenzo opens it.
void make_data(const std::string& dir, int rides, int bikes, int riders) {
  testkit::ScopedCwd cwd(dir);
  testkit::make_data_files();
  testkit::add_rides(rides);
  testkit::add_bikes(bikes);
  testkit::add_riders(riders);
  testkit::close_data_files();
}

struct Entry {
  const char* name;
  int row, col;                                  // where the menu shows it
  std::initializer_list<std::string_view> keys;  // from "Personal Information"
};
const Entry kLogBook{"Log Book Printout", 9, 47, {"Right"}};
const Entry kComponents{"Component Printout", 11, 47, {"Right", "Down"}};
const Entry kRiders{"Name of Riders Printout", 13, 47, {"Right", "Down", "Down"}};
const Entry kRegistration{"Registration Form", 15, 47, {"Right", "Down", "Down", "Down"}};
const Entry kEmptyLog{"Print Empty Logbook", 17, 47, {"Right", "Down", "Down", "Down", "Down"}};

class Cadenzo {
 public:
  Cadenzo(const std::string& data, const std::string& printer)
      : pane_(cadenzo_in(data, {"--printer", printer})) {
    EXPECT_TRUE(highlighted(9, 15)) << pane_.dump();
  }
  // Highlights the entry; the caller presses Enter.
  void go_to(const Entry& e) {
    pane_.keys(e.keys);
    EXPECT_TRUE(highlighted(e.row, e.col)) << e.name << "\n" << pane_.dump();
  }
  // Highlights the entry and presses Enter.
  void print(const Entry& e) {
    go_to(e);
    pane_.keys({"Enter"});
  }
  bool highlighted(int row, int col) {
    return pane_.wait_until([&] { return pane_.screen().at(row, col).pc_attr() == 0x70; });
  }
  bool box_shown() { return pane_.wait_for("Error on Printer"); }
  bool box_gone() {
    return pane_.wait_until(
        [&] { return pane_.screen().row_text(9).find("Error on") == std::string::npos; });
  }
  void leave() { leave_menu(pane_); }
  TmuxPane& pane() { return pane_; }

 private:
  TmuxPane pane_;
};

bool file_becomes(const TmuxPane& pane, const std::string& path, const std::string& want) {
  return pane.wait_until([&] { return visible(testkit::file_bytes(path)) == want; });
}

struct MenuCase {
  const Entry* entry;
  const char* golden;
  int rides, bikes, riders;
};
const MenuCase kMenuCases[] = {
    {&kLogBook, "prtlog_8.txt", 8, 0, 0},  {&kComponents, "prtbike_2.txt", 0, 2, 0},
    {&kRiders, "prtname_7.txt", 0, 0, 7},  {&kRegistration, "prtreg.txt", 0, 0, 0},
    {&kEmptyLog, "prtempty.txt", 0, 0, 0},
};

class MenuPrintouts : public ::testing::TestWithParam<MenuCase> {};

TEST_P(MenuPrintouts, EnterPrintsTheGoldenBytesToTheFileAndTheMenuComesBack) {
  CZ_REQUIRE_TMUX();
  const MenuCase& c = GetParam();
  testkit::TempDir data, out;
  make_data(data.path(), c.rides, c.bikes, c.riders);
  const std::string printer = out.file("printout.prn");
  Cadenzo cadenzo(data.path(), printer);
  cadenzo.go_to(*c.entry);
  cadenzo.pane().keys({"Enter"});
  EXPECT_TRUE(file_becomes(cadenzo.pane(), printer, golden_with_blank_name(c.golden)))
      << visible(testkit::file_bytes(printer));
  EXPECT_TRUE(cadenzo.highlighted(c.entry->row, c.entry->col)) << cadenzo.pane().dump();
  cadenzo.leave();
}

INSTANTIATE_TEST_SUITE_P(E2ePrintouts, MenuPrintouts, ::testing::ValuesIn(kMenuCases),
                         [](const auto& info) {
                           std::string n = info.param.golden;
                           return n.substr(0, n.find('.'));
                         });

TEST(E2ePrintouts, WithoutAPrinterSettingThePrintoutGoesToPrinterTxtInTheDataDirectory) {
  CZ_REQUIRE_TMUX();
  testkit::TempDir data;
  make_data(data.path(), 0, 0, 0);
  TmuxPane pane(cadenzo_in(data.path()));
  ASSERT_TRUE(pane.wait_for("Bicycle Logbook Main Menu")) << pane.dump();
  pane.keys(kRegistration.keys);
  pane.keys({"Enter"});
  EXPECT_TRUE(file_becomes(pane, data.file("PRINTER.TXT"), golden("prtreg.txt")));
  pane.keys({"Escape"});
  ASSERT_TRUE(pane.wait_for_exit());
}

TEST(E2ePrintouts, CtrlCDuringAPrintoutStopsItAfterTheCurrentRide) {
  CZ_REQUIRE_TMUX();
  testkit::TempDir data, out;
  make_data(data.path(), 8, 0, 0);
  const std::string printer = out.file("printout.prn");
  Cadenzo cadenzo(data.path(), printer);
  cadenzo.go_to(kLogBook);
  cadenzo.pane().bytes("\r\x03");  // Enter, and Ctrl-C waiting when the first ride is out
  const std::string full = golden_with_blank_name("prtlog_8.txt");
  const std::string one_ride = full.substr(0, full.find("<CR>  1/05/92          12.34"));
  EXPECT_TRUE(file_becomes(cadenzo.pane(), printer,
                           one_ride + "<CR><CR><LF*55>\n"
                                      "<CR>                                    PAGE   1<CR><LF>\n"
                                      "<CR><FF><CR>"))
      << visible(testkit::file_bytes(printer));
  // The Ctrl-C went to the printout: the program is still at its menu.
  EXPECT_TRUE(cadenzo.highlighted(kLogBook.row, kLogBook.col)) << cadenzo.pane().dump();
  cadenzo.leave();
}

// ---- destinations that cannot be written ------------------------------------------

// The registration form is six writes: title, header, form, closing, the
// footer's padding, the footer.
constexpr int kRegistrationWrites = 6;

// The registration form printed to a directory, which cannot be opened: the
// box is up when start() returns.
class DirectoryDestination : public ::testing::Test {
 protected:
  DirectoryDestination() : target_(out_.file("adir")) {
    make_data(data_.path(), 0, 0, 0);
    fs::create_directory(target_);
  }
  Cadenzo& start() {
    cadenzo_ = std::make_unique<Cadenzo>(data_.path(), target_);
    cadenzo_->go_to(kRegistration);
    menu_ = cadenzo_->pane().rows();
    cadenzo_->pane().keys({"Enter"});
    EXPECT_TRUE(cadenzo_->box_shown()) << cadenzo_->pane().dump();
    return *cadenzo_;
  }
  testkit::TempDir data_, out_;
  const std::string target_;
  std::unique_ptr<Cadenzo> cadenzo_;
  std::vector<std::string> menu_;  // the screen before the box came
};

class IgnoreOrFail : public DirectoryDestination,
                     public ::testing::WithParamInterface<const char*> {};

TEST_P(IgnoreOrFail, OnEachWriteDropsThePrintoutAndTheMenuComesBack) {
  CZ_REQUIRE_TMUX();
  Cadenzo& cadenzo = start();
  const auto s = cadenzo.pane().screen();
  EXPECT_NE(s.row_text(10).find("Printer off-line"), std::string::npos) << cadenzo.pane().dump();
  EXPECT_NE(s.row_text(11).find("Action:         (R)etry  - After correcting error"),
            std::string::npos);
  EXPECT_EQ(s.at(11, 31).pc_attr(), 0x4E);  // the letter to press
  for (int i = 0; i < kRegistrationWrites; ++i) {
    ASSERT_TRUE(cadenzo.box_shown()) << i << "\n" << cadenzo.pane().dump();
    cadenzo.pane().text(GetParam());
  }
  EXPECT_TRUE(cadenzo.box_gone()) << cadenzo.pane().dump();
  EXPECT_TRUE(cadenzo.highlighted(kRegistration.row, kRegistration.col));
  EXPECT_EQ(cadenzo.pane().rows(), menu_);  // what the box covered is back
  EXPECT_TRUE(fs::is_empty(target_));
  cadenzo.leave();
}

INSTANTIATE_TEST_SUITE_P(E2ePrintouts, IgnoreOrFail, ::testing::Values("i", "F"));

TEST_F(DirectoryDestination, RetryAfterTheCauseIsGonePrintsEverything) {
  CZ_REQUIRE_TMUX();
  Cadenzo& cadenzo = start();
  cadenzo.pane().text("r");  // still a directory: the box again
  ASSERT_TRUE(cadenzo.box_shown()) << cadenzo.pane().dump();
  fs::remove(target_);
  cadenzo.pane().text("r");
  EXPECT_TRUE(file_becomes(cadenzo.pane(), target_, golden("prtreg.txt")));
  EXPECT_TRUE(cadenzo.box_gone()) << cadenzo.pane().dump();
  EXPECT_EQ(cadenzo.pane().rows(), menu_);
  cadenzo.leave();
}

TEST(E2ePrintouts, ACommandThatFailsAsksOnceAndAbortEndsTheProgramWith255) {
  CZ_REQUIRE_TMUX();
  testkit::TempDir data;
  make_data(data.path(), 0, 0, 0);
  Cadenzo cadenzo(data.path(), "|exit 3");
  cadenzo.print(kEmptyLog);
  ASSERT_TRUE(cadenzo.box_shown()) << cadenzo.pane().dump();
  cadenzo.pane().text("f");
  EXPECT_TRUE(cadenzo.box_gone()) << cadenzo.pane().dump();
  EXPECT_TRUE(cadenzo.highlighted(kEmptyLog.row, kEmptyLog.col));
  cadenzo.pane().keys({"Enter"});  // once more, and this time abort
  ASSERT_TRUE(cadenzo.box_shown()) << cadenzo.pane().dump();
  cadenzo.pane().text("a");
  const auto end = cadenzo.pane().wait_for_exit();
  ASSERT_TRUE(end) << cadenzo.pane().dump();
  EXPECT_EQ(end->code, 255);
  EXPECT_TRUE(end->terminal_normal()) << end->describe();
  EXPECT_TRUE(cadenzo.pane().wait_for("error 90 CRITICAL ERROR ABORT")) << cadenzo.pane().dump();
}

// ---- printers that do not answer --------------------------------------------------

// The command of a printer that never finishes: it takes the printout, then
// waits for ever, its pid (that of its process group) in pid.txt.
constexpr const char* kNeverFinishes = "|echo $$ > pid.txt; cat > got.txt; exec sleep 1000";

bool waiting_shown(Cadenzo& cadenzo) {
  return cadenzo.pane().wait_for("Waiting for Printer");
}

// The printer command's process group, by the pid it wrote to pid.txt in
// the data directory. What is still running of it when the test ends is
// ended then, so that a failing test leaves nothing behind.
class CommandGroup {
 public:
  explicit CommandGroup(const testkit::TempDir& data) : pid_file_(data.file("pid.txt")) {}
  ~CommandGroup() { (void)ended(); }
  CommandGroup(const CommandGroup&) = delete;
  CommandGroup& operator=(const CommandGroup&) = delete;
  // Whether the group has gone; one still there is ended.
  bool ended() const {
    const std::string pid = testkit::file_bytes(pid_file_);
    if (pid.empty()) return false;
    if (kill(-std::stoi(pid), 0) != 0 && errno == ESRCH) return true;
    kill(-std::stoi(pid), SIGKILL);
    return false;
  }

 private:
  std::string pid_file_;
};

TEST(E2ePrintouts, AFifoWithoutAReaderIsWaitedForAndCtrlCGivesUpIntoTheErrorBox) {
  CZ_REQUIRE_TMUX();
  testkit::TempDir data, out;
  make_data(data.path(), 0, 0, 0);
  const std::string fifo = out.file("printer.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Cadenzo cadenzo(data.path(), fifo);
  cadenzo.go_to(kRegistration);
  const std::vector<std::string> menu = cadenzo.pane().rows();
  cadenzo.pane().keys({"Enter"});
  ASSERT_TRUE(waiting_shown(cadenzo)) << cadenzo.pane().dump();
  EXPECT_TRUE(cadenzo.pane().wait_for("Press Ctrl-Esc (Ctrl-C) to Abandon this Printout"));
  cadenzo.pane().keys({"C-c"});
  ASSERT_TRUE(cadenzo.box_shown()) << cadenzo.pane().dump();
  EXPECT_NE(cadenzo.pane().screen().row_text(10).find("Printer off-line"), std::string::npos);
  // A reader comes, and Retry prints the whole form to it.
  const UniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
  ASSERT_TRUE(reader);
  cadenzo.pane().text("r");
  EXPECT_TRUE(cadenzo.box_gone()) << cadenzo.pane().dump();
  EXPECT_TRUE(cadenzo.highlighted(kRegistration.row, kRegistration.col));
  std::string got;
  EXPECT_TRUE(cadenzo.pane().wait_until([&] {
    char buf[4096];
    for (ssize_t n; (n = read(reader.get(), buf, sizeof buf)) > 0;) got.append(buf, n);
    return visible(got) == golden("prtreg.txt");
  })) << visible(got);
  EXPECT_EQ(cadenzo.pane().rows(), menu);  // what the boxes covered is back
  cadenzo.leave();
}

// The registration form printed to a command, on empty data files.
class CommandDestination : public ::testing::Test {
 protected:
  CommandDestination() : command_(data_) { make_data(data_.path(), 0, 0, 0); }
  Cadenzo& print_registration(const char* command) {
    cadenzo_ = std::make_unique<Cadenzo>(data_.path(), command);
    cadenzo_->print(kRegistration);
    return *cadenzo_;
  }
  // To kNeverFinishes: the program waits for the command, and says so.
  Cadenzo& start_waiting() {
    Cadenzo& cadenzo = print_registration(kNeverFinishes);
    EXPECT_TRUE(waiting_shown(cadenzo)) << cadenzo.pane().dump();
    return cadenzo;
  }
  // The command had the whole printout, and has been ended.
  void expect_command_ended() const {
    EXPECT_TRUE(command_.ended());
    EXPECT_EQ(visible(testkit::file_bytes(data_.file("got.txt"))), golden("prtreg.txt"));
  }

  testkit::TempDir data_;
  const CommandGroup command_;
  std::unique_ptr<Cadenzo> cadenzo_;
};

TEST_F(CommandDestination, CtrlEscWhileWaitingEndsTheCommandAndAbortEndsTheProgram) {
  CZ_REQUIRE_TMUX();
  Cadenzo& cadenzo = start_waiting();
  cadenzo.pane().bytes("\x1b[27;5u");  // the real Ctrl-Esc
  ASSERT_TRUE(cadenzo.box_shown()) << cadenzo.pane().dump();
  expect_command_ended();
  cadenzo.pane().text("a");
  const auto end = cadenzo.pane().wait_for_exit();
  ASSERT_TRUE(end) << cadenzo.pane().dump();
  EXPECT_EQ(end->code, 255);
  EXPECT_TRUE(end->terminal_normal()) << end->describe();
  EXPECT_TRUE(cadenzo.pane().wait_for("(gave up waiting for the command to finish): error 90"))
      << cadenzo.pane().dump();
}

TEST_F(CommandDestination, KeysTypedWhileTheCommandFinishesAreSwallowed) {
  CZ_REQUIRE_TMUX();
  Cadenzo& cadenzo = print_registration("|sleep 3; cat > /dev/null; touch done");
  cadenzo.pane().text("e");  // End Program, at the menu
  cadenzo.pane().keys({"Enter"});
  ASSERT_TRUE(cadenzo.pane().wait_until([&] { return fs::exists(data_.file("done")); }));
  // The printout is over and the menu back: the keys went with the printout.
  ASSERT_TRUE(gone(cadenzo.pane(), "Waiting for Printer")) << cadenzo.pane().dump();
  EXPECT_TRUE(cadenzo.highlighted(kRegistration.row, kRegistration.col)) << cadenzo.pane().dump();
  EXPECT_GT(cadenzo.pane().program_pid(), 0);
  cadenzo.leave();
}

// A signal sent to end the program while it waits for the printer: the
// command, which had the whole printout, is ended with the program.
class SignalWhileWaiting : public CommandDestination, public ::testing::WithParamInterface<int> {};

TEST_P(SignalWhileWaiting, EndsTheProgramAndThePrinterCommandsProcessGroup) {
  CZ_REQUIRE_TMUX();
  const int sig = GetParam();
  Cadenzo& cadenzo = start_waiting();
  cadenzo.pane().signal(sig);
  const auto end = cadenzo.pane().wait_for_exit();
  ASSERT_TRUE(end) << cadenzo.pane().dump();
  EXPECT_EQ(end->code, 128 + sig);
  EXPECT_TRUE(end->terminal_normal()) << end->describe();
  expect_command_ended();
}

INSTANTIATE_TEST_SUITE_P(E2ePrintouts, SignalWhileWaiting,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace cz::testkit
