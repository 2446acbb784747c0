// MAIN, the main menu: a window of 25 rows by 61 columns at column 11 with
// two columns of entries. Positions below are inside the window (screen
// column = window column + 10).
#include "frame/menu.h"

#include <array>
#include <cassert>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "calculators/calories.h"
#include "calculators/gearing.h"
#include "calculators/heart.h"
#include "data/declarations.h"
#include "printouts/printouts.h"
#include "records/bicycles.h"
#include "records/help.h"
#include "records/riders.h"
#include "rides/rides.h"
#include "runtime/keys/keys.h"
#include "runtime/program.h"
#include "runtime/screen/screen.h"

namespace cz {
namespace {

enum Field { kEscCatcher = 1, kToMenu, kMenu };
enum Tag { kDate = 1 };

// The entries as the screen shows them, a row at a time: the left column's,
// then the right's. Each calls its procedure; "End Program" returns instead.
using Procedure = void (*)();
struct Entry {
  std::uint8_t row, col;
  std::string_view text;
  Procedure call;
};
// clang-format off
constexpr Entry kEntries[] = {
    {9,  5, "Personal Information", SHOWPER},   {9,  37, "Log Book Printout",       PRTLOG},
    {11, 5, "Bicycle Information",  SHOWBIKE},  {11, 37, "Component Printout",      PRTBIKE},
    {13, 5, "Ride Information",     SHOWRIDE},  {13, 37, "Name of Riders Printout", PRTNAME},
    {15, 5, "Gearing Calculator",   SHOWGEAR},  {15, 37, "Registration Form",       PRTREG},
    {17, 5, "Target Heart Rate",    SHOWHEART}, {17, 37, "Print Empty Logbook ",    PRTEMPTY},
    {19, 5, "Calorie Consumption",  SHOWCAL},   {19, 37, "End Program",             nullptr},
};
// clang-format on
constexpr int kEndProgram = static_cast<int>(std::size(kEntries));
static_assert(kEntries[kEndProgram - 1].call == nullptr);

constexpr Item kFrameItems[] = {
    // Light red on blue behind the title, the version, the column headings
    // and the two lines at the bottom.
    paint(2, 19, 1, 26, 0x1C),
    paint(5, 25, 1, 13, 0x1C),
    paint(7, 5, 1, 22, 0x1C),
    paint(7, 37, 1, 10, 0x1C),
    paint(22, 2, 1, 59, 0x1C),
    paint(24, 4, 1, 57, 0x1C),
    text(1, 1, "╔╦══════════════╦═══════════════════════════╦══════════════╦╗"),
    text(2, 1, "║║"),
    text(2, 17, "║"),
    text(2, 45, "║"),
    text(2, 60, "║║"),
    text(3, 1, "║║"),
    text(3, 17, "║"),
    text(3, 45, "║"),
    text(3, 60, "║║"),
    text(4, 1, "╠╬══════════════╩═══════════════════════════╩══════════════╬╣"),
    text(5, 1, "║║"),
    text(5, 60, "║║"),
    text(6, 1, "╠╬═════════════════════════════════════════════════════════╬╣"),
    text(7, 1, "║║"),
    text(7, 60, "║║"),
    text(8, 1, "╠╬════════════════════════════╦╦═══════════════════════════╬╣"),
    group(12, 1, 1, 0, 3),  // rows 9-20: the same vertical lines
    text(9, 1, "║║"),
    text(9, 31, "║║"),
    text(9, 60, "║║"),
    text(21, 1, "╠╩════════════════════════════╩╩═══════════════════════════╩╣"),
    text(22, 1, "║"),
    text(22, 61, "║"),
    text(23, 1, "╠═══════════════════════════════════════════════════════════╣"),
    text(24, 1, "║"),
    text(24, 61, "║"),
    text(25, 1, "╚═══════════════════════════════════════════════════════════╝"),
    text(2, 19, "Bicycle Logbook Main Menu"),
    display(3, 28, Picture::D1()).named(kDate),
    text(5, 26, "Version 1.6"),
    text(7, 5, "Enter or Update Info."),
    text(7, 37, "Printouts"),
    text(22, 2, "Use The Arrow Keys or First Letter To Select Then Hit ENTER"),
    text(24, 5, "Ctrl-J works as Ctrl-Enter, Ctrl-C works as Ctrl-Esc."),
    catcher(3, 36).field(kEscCatcher),  // catches Esc when the user leaves the menu backwards
    catcher(3, 36).field(kToMenu),      // passes control on to the menu
    menu(3, 36, kEndProgram, local(0)).field(kMenu),  // its variable: the menu text
};

// The frame, then the menu's entries, which follow their menu field.
constexpr auto kMainItems = [] {
  std::array<Item, std::size(kFrameItems) + std::size(kEntries)> items{};
  std::size_t n = 0;
  for (const Item& item : kFrameItems) items[n++] = item;
  for (const Entry& e : kEntries) items[n++] = menu_item(e.row, e.col, e.text).select_colour(0x70);
  return items;
}();
static_assert(fields_named(kMainItems));
const ScreenDesc kMainScreen{25, 61, 1, 11, 0x1E, kMainItems};

}  // namespace

void MAIN() {
  Str<32> menu_text;
  Screen screen = open_screen(kMainScreen, {var(menu_text)});
  cursor_off();
  menu_text = "";
  for (;;) {
    set_display(kDate, today());
    RunEnd run = run_fields();
    if (run == RunEnd::kHelp) {
      take_fields(current_field());
      show_help_keeping_request();
      select(current_field());
      continue;
    }
    if (run == RunEnd::kLeave) return;
    if (run == RunEnd::kCompleting) continue;  // the menu then acts as if Enter had been pressed
    switch (current_field()) {
      case kEscCatcher:
        if (last_key() == key::Esc) return;
        break;
      case kToMenu:
        select(last_key() == key::Esc ? kEscCatcher : kMenu);
        break;
      case kMenu: {
        // The run ends in the menu only when an entry was chosen.
        const int chosen = choice();
        assert(chosen >= 1 && chosen <= kEndProgram);
        if (chosen == kEndProgram) return;
        kEntries[chosen - 1].call();
        break;
      }
    }
  }
}

}  // namespace cz
