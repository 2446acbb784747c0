// The screen and field services the procedures call.
//
// Every procedure with a screen opens it with open_screen() and keeps the
// returned Screen for its whole run; when the Screen goes (the procedure
// returns) the window closes and the cells it covered come back. Windows
// stack: the services below always act on the most recently opened screen.
//
// The field loop (field_loop()) is one run of the user working in the fields
// of that screen: it starts at the field to come, waits for keys in entry,
// point, pause and menu fields, and ends when a field completes or an alerted
// key is pressed. The procedure then looks at current_field() and last_key()
// and decides what comes next (select(), select_all(), take_fields() ...).
//
//   where a run starts              which field
//   after open_screen               field 1
//   after select(n)                 field n
//   during a completion pass        the field after the one the last run ended in
//   otherwise                       the field after the one the last run ended in,
//                                   the last field again after the last field
//
// Fields are numbered 1, 2, 3 ... (runtime/screen/description.h). Rows and
// columns are 1-based screen positions unless a name says otherwise. The
// devices the services draw on and read from are installed through
// runtime/screen/console.h, which this header brings.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "runtime/screen/console.h"
#include "runtime/screen/description.h"

namespace cz {

// An open screen; closing it (destruction) restores the cells under its window.
class Screen {
 public:
  Screen() = default;
  Screen(Screen&& other) noexcept : open_(other.open_) { other.open_ = false; }
  Screen& operator=(Screen&&) = delete;
  ~Screen();

 private:
  friend Screen open_screen(const ScreenDesc&, std::initializer_list<VarRef>);
  explicit Screen(bool open) : open_(open) {}
  bool open_ = false;
};

// Saves the cells under the window, places it (runtime/screen/placement.h),
// draws it and registers its fields; `locals` bind the description's local(i)
// variables in order. The last key becomes 0.
[[nodiscard]] Screen open_screen(const ScreenDesc& desc, std::initializer_list<VarRef> locals = {});

// ---- drawing ---------------------------------------------------------------

void cursor_off();
// Sets the colour every later show_text() and blank uses, until reset_colour().
void set_colour(int foreground, int background);
void reset_colour();
// Writes text (code page 437 bytes) at a screen position, in the set colour or,
// without one, keeping the colours already there. Text beyond column 80 is cut.
void show_text(int row, int col, std::string_view text);
// Writes blanks over the whole screen or a rectangle, keeping its colours
// (or in the set colour).
void blank();
void blank_area(int row, int col, int rows, int cols);
// Moves the rectangle's contents up by `count` rows (down when negative) and
// blanks the rows uncovered, keeping their colours. A count of 0 or beyond the
// screen's 25 rows either way counts as 1.
void scroll_area(int row, int col, int rows, int cols, int count);
void beep();
// What the screen holds reaches the user whenever the program waits for a
// key. A procedure that shows a line and then works for a while without
// reading keys (start-up's progress lines over an open or a rebuild) shows
// it at once with this.
void update_display();
// The text without its leading and trailing blanks, centred in `width`
// characters: (width - length + 1) / 2 blanks before it (rounded down), the
// rest after; a text longer than `width` is cut.
std::string centre_text(std::string_view text, int width);

// ---- screen strings and display fields, named by their tag ------------------

// Assigns text to a screen string (in a list: the cell of the group's index
// variable), writing it on the screen at once.
void set_string(int tag, std::string_view text);
// Assigns a value to a display field, shown through its picture.
void set_display(int tag, double value);

// ---- lists -------------------------------------------------------------------

// Which rows of the list of point field `field` hold something for the bar:
// rows 1 .. `count`, whatever they show (a record whose key is blank shows
// nothing, yet it is there to change or delete). Until the screen says so, or
// with a count below 0, a row holds something when it shows a character.
// Rows that hold nothing are passed over by the bar, and a list of none is
// passed over without a key. REQUIRES: `field` is a point field of the top
// screen.
void set_list_rows(int field, int count);

// ---- fields ----------------------------------------------------------------

int field_row(int field);
int field_col(int field);
int field_height(int field);
int field_width(int field);

// Shows each entry field's variable through its picture (all, or first..last).
void show_fields();
void show_fields(int first, int last);
// Stores what is on screen in the fields into their variables (all, one, or
// first..last); for the menu, the highlighted entry's text.
void take_fields();
void take_fields(int field);
void take_fields(int first, int last);

// The next run of the field loop starts at `field`. Ends a completion pass.
void select(int field);
// Starts a completion pass: the next runs complete one field each, from the
// selected field on, without reading keys, with last key 0.
void select_all();

// What Ctrl-Enter does in the forms, the menu and the help: take fields
// (all), select the current field and start a completion pass from it.
void complete_from_here();

// ---- the keys every screen treats alike ---------------------------------------
//
// Every browse, form, the main menu and the help screen give three keys the
// same roles. A procedure runs each pass of its loop through run_fields(),
// which alerts them, runs the field loop and does what is common; the
// procedure's own code then handles only what is its own: its help call
// (with whatever it saves around it), and its per-field steps.
//
//   key         alerted           run_fields() then         returns
//   F1          keys.help         nothing                   kHelp: call the help
//   Ctrl-Esc    always            nothing                   kLeave: leave the screen
//   Ctrl-Enter  always            keys.complete: complete_  kCompleting: go round
//                                 from_here()               (the pass has started)
//                                 otherwise nothing         kField (a list takes it as Enter)
//   any other   -                 nothing                   kField: act on current_field()
struct FixedKeys {
  bool help = true;      // F1 calls the help screen
  bool complete = true;  // Ctrl-Enter starts a completion pass
};
inline constexpr FixedKeys kFormKeys{true, true};     // forms and the main menu
inline constexpr FixedKeys kListKeys{true, false};    // browses: Ctrl-Enter chooses the row
inline constexpr FixedKeys kNoHelpKeys{false, true};  // the help screen itself, the calorie form

enum class RunEnd { kField, kHelp, kLeave, kCompleting };

// Clears the alerted keys, alerts Ctrl-Esc, Ctrl-Enter and (with keys.help)
// F1, runs the field loop once and acts as the table above says.
RunEnd run_fields(FixedKeys keys = kFormKeys);

// One run of the field loop.
void field_loop();
// The field the last run ended in (0 before the first run).
int current_field();
// The field the next run will start at.
int field_to_come();
// The menu entry the last run chose (1 ..), 0 when none.
int choice();

// ---- keys --------------------------------------------------------------------

// The code of the last key read, on any screen; 0 after a screen opened or a
// completion pass started and no key has been read since.
int last_key();
// Adds a key to the alerted keys (at most 16); alert() clears them. An alerted
// key ends the field loop at once in any field, with that key as last key.
void alert(int key);
void alert();

// Reads one key, waiting for it (the stop box, the printouts' prompt).
int read_key();
// A key that is already waiting, or 0; never waits.
int poll_key();

// ---- the stop box -------------------------------------------------------------

// The colour of the boxes that stop the program's work until the user
// answers: the stop box and the printer's critical-error box. White on red:
// nothing else on the screen looks like it.
inline constexpr int kStopColour = 0x4F;

// Shows the message and "Press Esc to quit program, Enter to continue" in a
// box over the screen and waits: Esc ends the program (exit code 1), Enter
// puts back what the box covered and returns. Other keys beep.
void stop(std::string_view message);

}  // namespace cz
