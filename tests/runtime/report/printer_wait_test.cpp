// Printers that do not answer: a FIFO nobody reads, a command that never
// finishes or stops reading. The printout waits with the keyboard live,
// says so after 2 seconds, and Ctrl-Esc then gives the write up into the
// printer's error box; the command is ended, after its input is closed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "entry/printer_destination.h"
#include "runtime/errors.h"
#include "runtime/keys/keys.h"
#include "runtime/owned.h"
#include "runtime/program.h"
#include "runtime/report/report.h"
#include "runtime/report/wait.h"
#include "runtime/screen/screen.h"
#include "runtime/settings.h"
#include "tests/runtime/report/printer_kit.h"
#include "tests/testkit/report/print_kit.h"

namespace cz {
namespace {

using report_detail::PrinterWait;
using testkit::Ending;
using testkit::PrintHarness;

using testkit::kFormBytes;
using testkit::print_form;
using testkit::print_long;

class PrinterWaitTest : public ::testing::Test {
 protected:
  PrinterWaitTest() : under_(testkit::cover_the_screen()) {}
  bool waiting_shown() const {
    return h.box_row(8).find("Waiting for Printer") != std::string::npos;
  }
  // Ctrl-Esc at the first poll that finds the waiting box on the screen.
  void give_up_once_waiting() {
    h.keys.on_poll = [this](int n) {
      if (!waiting_shown()) return;
      if (!seen_) seen_ = std::chrono::steady_clock::now() - start_;
      h.keys.at_poll(n, {key::CtrlEsc});
    };
  }
  Ending print_to(const std::string& destination, void (*printout)() = print_form) {
    set_printer_destination(parse_printer_destination(destination));
    start_ = std::chrono::steady_clock::now();
    return h.run(printout);
  }
  // The pid the command wrote to pid.txt; whether that process is there.
  bool command_running() const {
    const std::string pid = testkit::file_bytes(h.dir.file("pid.txt"));
    EXPECT_FALSE(pid.empty()) << "the command wrote no pid";
    return !pid.empty() && (kill(std::stoi(pid), 0) == 0 || errno != ESRCH);
  }

  PrintHarness h;
  CellGrid under_;
  std::chrono::steady_clock::time_point start_;
  std::optional<std::chrono::steady_clock::duration> seen_;  // when the box was first seen
};

TEST_F(PrinterWaitTest, AFifoWithoutAReaderIsWaitedForAndRetryFindsTheReaderCome) {
  const std::string fifo = h.dir.file("printer.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  give_up_once_waiting();
  h.keys.on_poll = [this, poll = h.keys.on_poll](int n) {
    poll(n);
    if (!waiting_shown()) return;
    EXPECT_EQ(h.box_row(7), "╔════════════════════════════════════════════════════╗");
    EXPECT_EQ(h.box_row(8), "║ Waiting for Printer                                ║");
    EXPECT_EQ(h.box_row(10), "║ Press Ctrl-Esc (Ctrl-C) to Abandon this Printout   ║");
    EXPECT_EQ(h.box_row(11), "╚════════════════════════════════════════════════════╝");
    EXPECT_EQ(h.display.shown.at(8, 14).attr, 0x3F);
    EXPECT_EQ(h.display.shown.at(6, 12).ch, 'a' + 6);  // outside the box: as it was
  };
  UniqueFd reader;
  h.keys.on_prompt = [&](int) {
    EXPECT_EQ(h.box_row(10).substr(4, 16), "Printer off-line");
    EXPECT_FALSE(waiting_shown());
    reader = UniqueFd(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK));  // a reader comes
  };
  h.keys.answer({'R'});
  ASSERT_EQ(print_to(fifo).kind, Ending::kReturned);
  ASSERT_TRUE(seen_);
  EXPECT_GE(*seen_, PrinterWait::kShowAfter);
  EXPECT_EQ(h.keys.prompts, 1);
  EXPECT_EQ(print_error(), kNoError);
  ASSERT_TRUE(reader);
  char got[64] = {};
  const ssize_t n = read(reader.get(), got, sizeof got);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string_view(got, static_cast<std::size_t>(n)), kFormBytes);
  EXPECT_TRUE(screen_cells() == under_) << "the cells under the boxes did not come back";
}

TEST_F(PrinterWaitTest, FailAfterGivingUpDropsTheRestOfThePrintoutAndRecordsTheError) {
  const std::string fifo = h.dir.file("printer.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  give_up_once_waiting();
  h.keys.answer({'F'});
  // Six writes, one wait: the form's other writes are not waited for again.
  ASSERT_EQ(print_to(fifo).kind, Ending::kReturned);
  EXPECT_EQ(h.keys.prompts, 1);
  EXPECT_EQ(print_error(), kFileSystemError);
  EXPECT_TRUE(screen_cells() == under_) << "the cells under the boxes did not come back";
  // The next printout is a printout of its own, waited for again.
  h.keys.answer({'I'});
  ASSERT_EQ(print_to(fifo).kind, Ending::kReturned);
  EXPECT_EQ(h.keys.prompts, 2);
  EXPECT_EQ(print_error(), kNoError);
}

TEST_F(PrinterWaitTest, ACommandThatDoesNotFinishOrReadIsEndedWhenTheUserGivesUp) {
  const struct {
    std::string command;
    void (*printout)();
    std::string reason;
    std::string_view received;  // what the command took before it was ended
  } cases[] = {
      {"echo $$ > pid.txt; cat > got.txt; exec sleep 1000", print_form, "the command to finish",
       kFormBytes},
      {"echo $$ > pid.txt; exec sleep 1000", print_long, "the command to read the printout", ""},
  };
  for (const auto& c : cases) {
    give_up_once_waiting();
    h.keys.on_prompt = [&](int) {
      EXPECT_EQ(h.box_row(10).substr(4, 16), "Printer off-line");
      EXPECT_FALSE(command_running()) << c.command;
      EXPECT_EQ(testkit::file_bytes(h.dir.file("got.txt")), c.received) << c.command;
    };
    h.keys.answer({'A'});
    const Ending end = print_to("|" + c.command, c.printout);
    EXPECT_EQ(end.kind, Ending::kProgramEnded) << c.command;
    EXPECT_EQ(end.report, "cadenzo: PRINT |" + c.command + " (gave up waiting for " + c.reason +
                              "): error 90 CRITICAL ERROR ABORT");
    EXPECT_EQ(h.keys.prompts, 1) << c.command;
    h.keys.prompts = 0;
    ::unlink(h.dir.file("got.txt").c_str());
  }
}

TEST_F(PrinterWaitTest, KeysTypedWhileAPrinterIsSlowAreSwallowedAndNothingIsGivenUpBeforeTheBox) {
  bool shown = false;
  h.keys.on_poll = [&](int) { shown = shown || waiting_shown(); };
  // "e" and Enter would choose End Program in the main menu; the Ctrl-Esc
  // comes before the box, which a slow printer does not make a failure.
  h.keys.at_poll(1, {'e', key::Enter, key::CtrlEsc});
  ASSERT_EQ(print_to("|sleep 3; cat > got.txt").kind, Ending::kReturned);
  EXPECT_TRUE(shown);
  EXPECT_EQ(h.keys.waiting(), 0u) << "keys left for the screen after the printout";
  EXPECT_EQ(h.keys.prompts, 0);
  EXPECT_EQ(testkit::file_bytes(h.dir.file("got.txt")), kFormBytes);
  EXPECT_TRUE(screen_cells() == under_) << "the cells under the box did not come back";
}

TEST_F(PrinterWaitTest, AProgramEndingMidWaitEndsTheCommandOnceItHadItsInputClosed) {
  const std::string commands[] = {
      // Merely finishing: it reads all of the printout after a moment, and
      // only an end of its input lets it go on to the mv.
      "echo $$ > pid.txt; sleep 0.3; cat > part.txt && mv part.txt got.txt",
      // Never finishing: ended once it has had its input.
      "echo $$ > pid.txt; cat > got.txt; exec sleep 1000",
  };
  for (const std::string& command : commands) {
    // As a signal ends the program: the terminal's poll throws.
    h.keys.on_poll = [](int) { throw ProgramEnd{128 + SIGTERM, ""}; };
    const Ending end = print_to("|" + command);
    EXPECT_EQ(end.kind, Ending::kProgramEnded) << command;
    EXPECT_EQ(end.exit_code, 128 + SIGTERM);
    EXPECT_EQ(h.keys.prompts, 0);
    EXPECT_FALSE(command_running()) << command;
    EXPECT_EQ(testkit::file_bytes(h.dir.file("got.txt")), kFormBytes) << command;
    ::unlink(h.dir.file("got.txt").c_str());
    ::unlink(h.dir.file("pid.txt").c_str());
  }
}

}  // namespace
}  // namespace cz
