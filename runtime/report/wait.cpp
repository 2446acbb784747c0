#include "runtime/report/wait.h"

#include <poll.h>

#include <cerrno>

#include "runtime/keys/keys.h"

namespace cz::report_detail {
namespace {

// White on cyan: a notice, not an error (the error box is white on red).
constexpr int kWaitColour = 0x3F;

constexpr Item kBoxItems[] = {
    box(1, 1, 5, 54),
    text(2, 3, "Waiting for Printer"),
    text(4, 3, "Press Ctrl-Esc (Ctrl-C) to Abandon this Printout"),
};
const ScreenDesc kBox{5, 54, 7, 12, kWaitColour, kBoxItems};

// Reads every key that is waiting; true when one is Ctrl-Esc.
bool abandon_typed() {
  bool abandon = false;
  for (int k = poll_key(); k != 0; k = poll_key()) abandon = abandon || k == key::CtrlEsc;
  return abandon;
}

}  // namespace

bool PrinterWait::wait(int fd, short events) {
  if (!since_) since_ = Clock::now();
  // Read before the box comes up: a Ctrl-Esc typed before the user could
  // see it is dropped like any other key.
  if (abandon_typed() && box_) {
    given_up_ = true;
    return false;
  }
  if (!box_ && Clock::now() - *since_ >= kShowAfter) {
    box_.emplace(open_screen(kBox));
    cursor_off();
    update_display();
  }
  // A negative fd is left out by poll(): the step is a pause.
  pollfd ready{fd, events, 0};
  while (poll(&ready, 1, static_cast<int>(kStep.count())) < 0 && errno == EINTR) {
  }
  return true;
}

void PrinterWait::restart() {
  box_.reset();
  since_.reset();
  given_up_ = false;
}

}  // namespace cz::report_detail
