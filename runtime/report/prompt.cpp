#include "runtime/report/prompt.h"

#include <string_view>

#include "runtime/screen/screen.h"

namespace cz::report_detail {
namespace {

// Positions inside the box (screen row = box row + 6, column = box column + 11).
enum Tag { kCause = 1, kEcho };

constexpr int kLetterColour = 0x4E;  // yellow on red: the key to press

struct Action {
  char key;
  std::string_view line;
  Choice choice;
};
constexpr Action kActions[] = {
    {'R', "(R)etry  - After correcting error", Choice::kRetry},
    {'A', "(A)bort  - End this program!", Choice::kAbort},
    {'F', "(F)ail   - Return error to program", Choice::kFail},
    {'I', "(I)gnore - Error is not important", Choice::kIgnore},
};

constexpr Item kBoxItems[] = {
    box(1, 1, 9, 54),
    text(3, 3, "Error on Printer "),
    string(4, 3, 50).named(kCause),
    string(5, 10, 44).named(kEcho),  // blank until a choice is made
    text(5, 3, "Action:"),
    text(5, 19, kActions[0].line),
    text(6, 19, kActions[1].line),
    text(7, 19, kActions[2].line),
    text(8, 19, kActions[3].line),
    text(5, 20, "R").colour(kLetterColour),
    text(6, 20, "A").colour(kLetterColour),
    text(7, 20, "F").colour(kLetterColour),
    text(8, 20, "I").colour(kLetterColour),
};
const ScreenDesc kBox{9, 54, 7, 12, kStopColour, kBoxItems};

const Action* action_for(int key) {
  const int capital = key >= 'a' && key <= 'z' ? key - 32 : key;
  for (const Action& a : kActions)
    if (a.key == capital) return &a;
  return nullptr;
}

}  // namespace

Choice critical_error_prompt(bool out_of_paper) {
  Screen box = open_screen(kBox);
  cursor_off();
  set_string(kCause, out_of_paper ? "Printer out of paper" : "Printer off-line");
  const Action* chosen = nullptr;
  while (chosen == nullptr) chosen = action_for(read_key());
  set_string(kEcho, chosen->line);
  return chosen->choice;
}

}  // namespace cz::report_detail
