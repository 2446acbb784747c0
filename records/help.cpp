// SHOWHELP: one fixed page of help in a window of 22 rows by 49 columns,
// yellow on magenta, placed next to the field the user was working in.
// Positions below are inside the window.
#include "records/help.h"

#include "data/declarations.h"
#include "runtime/keys/keys.h"
#include "runtime/screen/screen.h"

namespace cz {
namespace {

enum Field { kEscCatcher = 1, kPause, kEnterCatcher };

constexpr Item kHelpItems[] = {
    paint(2, 20, 1, 12, 0xDE),  // the title blinks
    text(1, 1, "╔════════════════╦═════════════╦════════════════╗"),
    text(2, 1, "╠════════════════╣"),
    text(2, 32, "╠════════════════╣"),
    text(3, 1, "╠════════════════╩═════════════╩════════════════╣"),
    group(13, 1, 1, 0, 2),  // rows 4-16: the side lines; the separators draw over them
    text(4, 1, "║"),
    text(4, 49, "║"),
    text(6, 1, "╟───────────────────────────────────────────────╢"),
    text(9, 1, "╟───────────────────────────────────────────────╢"),
    text(15, 1, "╟───────────────────────────────────────────────╢"),
    text(17, 1, "╟──────╥─────────────────────────────────╥──────╢"),
    group(4, 1, 1, 0, 2),  // rows 18-21: the panel around the maker's notice
    text(18, 1, "╟──────╢"),
    text(18, 42, "╟──────╢"),
    text(22, 1, "╚══════╩═════════════════════════════════╩══════╝"),

    text(2, 20, "HELP SCREEN"),
    text(4, 5, "Use the"),
    text(4, 13, "↑↓"),
    text(4, 16, "arrow keys to select"),
    text(5, 5, "the desired record."),
    text(7, 5, "Press the INSERT key to ADD a record."),
    text(8, 5, "Press the DELETE key to DELETE a record."),
    text(10, 5, "Use the cursor keys to move to the desired"),
    text(11, 5, "field to edit. Once in that field press"),
    text(12, 5, "DELETE or BACKSPACE to edit. Press ENTER"),
    text(13, 5, "to accept the default value or enter your"),
    text(14, 5, "own values."),
    text(16, 10, "Press ESC to go back one screen."),
    text(18, 10, "Cadenzo Log Book Version 1.6 by"),
    text(19, 18, "the Cadenzo team"),

    catcher(21, 31).field(kEscCatcher),    // Esc from the pause leaves through here
    pause(14, 36, " ").field(kPause),      // waits for Enter
    catcher(14, 37).field(kEnterCatcher),  // Enter leaves through here
};
static_assert(fields_named(kHelpItems));
const ScreenDesc kHelpScreen{22, 49, 0, 0, 0x5E, kHelpItems};

}  // namespace

void SHOWHELP() {
  Screen screen = open_screen(kHelpScreen);
  cursor_off();
  show_fields();
  for (;;) {
    RunEnd run = run_fields(kNoHelpKeys);
    if (run == RunEnd::kLeave) return;
    if (run == RunEnd::kCompleting) continue;
    switch (current_field()) {
      case kEscCatcher:
        if (last_key() == key::Esc) return;
        break;
      case kPause:
        // Enter, Ctrl-Enter, or 0 when a completion pass went through.
        if (last_key() != key::Enter && last_key() != key::CtrlEnter && last_key() != 0) {
          beep();
          select(kPause);
        }
        break;
      case kEnterCatcher:
        GL.REQUEST = 0;
        return;
    }
  }
}

void show_help_keeping_request() {
  const std::int16_t request = GL.REQUEST;
  SHOWHELP();
  GL.REQUEST = request;
}

}  // namespace cz
