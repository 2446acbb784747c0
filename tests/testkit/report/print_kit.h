// Helpers for the tests of printing: a keyboard that types into a printout
// while it runs and answers the critical-error box, a visible form of
// printer bytes, and a harness that sends the printer to a file of its own.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/display.h"
#include "runtime/report/report.h"
#include "runtime/settings.h"
#include "tests/testkit/screen_kit.h"
#include "tests/testkit/testkit.h"

namespace cz::testkit {

// poll_key() is what a printout sees between two records, and a wait for
// the printer at each of its steps: the keys given for the n-th poll
// (1-based) arrive then, after on_poll(n) ran with the screen as it was
// shown (it may schedule keys for that poll, or end the program as a
// signal would). read_key() is the critical-error box waiting: each call
// takes the next answer, after on_prompt(n) ran with the box on the screen
// (n counts the boxes from 1). Without answers left read_key throws
// KeysRanOut.
class PrintKeyboard : public Keyboard {
 public:
  void at_poll(int n, std::initializer_list<int> keys);
  void answer(std::initializer_list<int> keys) { answers_.insert(answers_.end(), keys); }
  void answer_always(int key) { always_ = key; }

  int read_key() override;
  std::optional<int> poll_key() override;

  std::function<void(int)> on_poll;
  std::function<void(int)> on_prompt;
  int polls = 0;
  int prompts = 0;
  std::size_t waiting() const { return waiting_.size(); }

 private:
  std::map<int, std::vector<int>> scheduled_;
  std::deque<int> waiting_;  // typed, not read yet
  std::deque<int> answers_;
  int always_ = 0;
  bool in_poll_ = false;
};

// A key answering the critical-error box, and the error code the printout
// then records.
struct BoxAnswer {
  int key;
  int recorded;
};

// The title of the tests' own small printouts: one CR, as every printout's
// title starts.
extern const Structure kCrTitle;

// Printer bytes as readable text: CR as <CR>, FF as <FF>, NUL as <NUL>, any
// other control byte as <xx> in hex, and a run of n LFs as <LF> or <LF*n>
// followed by a real line break.
std::string visible(std::string_view bytes);

// The golden file tests/printouts/golden/NAME (kept in the visible form).
std::string golden(const std::string& name);

// A fresh screen and report state with the memory display and a
// PrintKeyboard installed, the printer sent to PRINTER.TXT in a directory
// of its own (made current); everything undone at the end.
class PrintHarness : Uncopyable {
 public:
  PrintHarness();
  ~PrintHarness();

  Ending run(const std::function<void()>& procedure) { return screen.run(procedure); }
  // What the printer destination holds now.
  std::string printed() const { return file_bytes(printer_file()); }
  std::string printer_file() const { return dir.file("PRINTER.TXT"); }
  // The box's text on the shown screen: row, columns 12 to 65.
  std::string box_row(int row) const;

  TempDir dir;
  ScreenHarness screen;  // its keyboard replaced by `keys`
  MemoryDisplay& display = screen.display;
  PrintKeyboard keys;

 private:
  ScopedCwd cwd_;
  PrinterDestination saved_destination_;
};

}  // namespace cz::testkit
