// The runtime's screen state, shared by the screen services' source files:
// the authoritative cell grid, the installed devices, the program-wide last
// key and alerted keys, and the stack of open screens with each one's field
// loop state. Nothing outside runtime/ includes this.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/display.h"
#include "runtime/screen/description.h"
#include "runtime/screen/placement.h"

namespace cz::detail {

// One field of an open screen.
struct FieldSlot {
  int item = 0;    // index into the description's items
  int group = -1;  // index of the repeat group item it belongs to, or -1
  bool zero_width = false;
  bool worked_in = false;    // the loop waited in it since the screen opened
  bool passed_over = false;  // a point field with nothing to point at
  int held_rows = -1;        // a point field: set_list_rows(), or -1 (rows told by what they show)
};

struct OpenScreen {
  const ScreenDesc* desc = nullptr;
  Placement place{};
  std::vector<Cell> saved;        // the cells under the window, row by row
  std::vector<VarRef> locals;     // bindings of local(i)
  std::vector<int> item_group;    // per item: its repeat group item, or -1
  std::vector<FieldSlot> fields;  // field n is fields[n - 1]

  // Field loop state (the table in runtime/screen/screen.h).
  bool fresh = true;  // no run since the screen opened
  int selected = 0;   // chosen by select(); 0 none
  int current = 0;    // the field the last run ended in
  bool completion = false;
  int choice = 0;
  int menu_entry = 0;  // the highlighted menu entry (1 ..), 0 before the menu was drawn

  int field_count() const { return static_cast<int>(fields.size()); }
  const Item& item(int index) const { return desc->items[static_cast<std::size_t>(index)]; }
  const Item& field_item(int field) const {
    return item(fields[static_cast<std::size_t>(field - 1)].item);
  }
  FieldSlot& slot(int field) { return fields[static_cast<std::size_t>(field - 1)]; }
};

struct Console {
  CellGrid cells;
  Cursor cursor;
  Display* display = nullptr;
  Keyboard* keyboard = nullptr;
  int colour = -1;  // the set colour of show_text and blank, or -1
  int last_key = 0;
  std::vector<int> alerts;
  bool insert_mode = true;  // the typing mode, program-wide
  Area last_area{};         // the screen area a service used last (window placement)
  std::vector<std::unique_ptr<OpenScreen>> stack;
};

Console& console();
// REQUIRES: a screen is open.
OpenScreen& top();

// Shows the grid on the display (before a wait for a key).
void present();
// Reads a key for the field loop: presents, waits, records it as the last key.
int wait_key();
bool alerted(int key);

// ---- screen geometry: 1-based positions on the 80 x 25 screen ----------------
// (on_screen, whether a position is on it, is runtime/display.h's.)

// The cell at a position; nullptr off the screen.
Cell* cell_at(int row, int col);
// Calls f(cell) for every cell of the rectangle that is on the screen.
template <class F>
void for_each_cell(int row, int col, int height, int width, F&& f) {
  for (int r = row; r < row + height; ++r)
    for (int c = col; c < col + width; ++c)
      if (Cell* cell = cell_at(r, c)) f(*cell);
}
// The cells of a rectangle, row by row, and back again: what a window or a
// box covers, put back when it goes.
std::vector<Cell> save_cells(int row, int col, int height, int width);
// REQUIRES: `saved` is save_cells of the same rectangle.
void restore_cells(int row, int col, int height, int width, const std::vector<Cell>& saved);

// The reverse of a colour swaps the low three bits of foreground and
// background, keeping intensity and blink.
constexpr int reverse(int attr) {
  return (attr & 0x88) | (attr & 0x07) << 4 | (attr & 0x70) >> 4;
}
// The colour a field is drawn in while the field loop works in it, over a
// cell whose colour is `on_screen`: its own selected colour, the reverse of
// the colour on screen (kReverse), or the colour on screen (kInherit).
constexpr int selected_attr(const Item& it, int on_screen) {
  if (it.selected == kReverse) return reverse(on_screen);
  return it.selected >= 0 ? it.selected : on_screen;
}

// Cell access; positions off the screen are ignored.
void put_cell(int row, int col, unsigned char ch, int attr);  // attr < 0 keeps the colour
void put_text(int row, int col, std::string_view cp437, int attr, int max_col = kCols);
// The double-line frame of a rectangle (╔═╗ ║ ║ ╚═╝) in `attr`; the cells
// inside keep what they hold. Every box on the screen is drawn by it: a
// description's box item and the stop box. REQUIRES: height, width >= 2.
void draw_box(int row, int col, int height, int width, int attr);

// Positions and variables of items on an open screen.
struct Pos {
  int row, col;
};
// The item's screen position in group cell `cell` (1 ..); cell 0 means the
// cell the group's index variable names (cell 1 outside a group).
Pos item_pos(const OpenScreen& s, int item, int cell = 0);
int group_cell(const OpenScreen& s, int group_item);  // the index variable's cell
VarRef resolve(const OpenScreen& s, VarRef v);
// The colour an item draws in: its own, or the one at its first cell.
int item_attr(const OpenScreen& s, const Item& it, Pos at);
// An item's text (UTF-8 in the description) as code page 437 bytes.
std::string item_text(const Item& it);

// A variable's value through a picture, and back. store_text returns false
// (storing nothing) when the text does not read through the picture, or
// reads as a number that does not fit (number_fits).
std::string value_text(VarRef v, Picture p);
bool store_text(VarRef v, Picture p, std::string_view text);
// Whether a number typed for a numeric variable shown through `p` fits: the
// picture shows it (a string picture shows a number as N of its width) and
// the variable holds it (VarOps::holds: no negative number in a record's
// field). A number that does not fit is refused, never stored clamped.
bool number_fits(VarRef v, Picture p, double n);
// store_text, except that the variable's own text (what value_text shows)
// stores nothing: passing over a field keeps its value exactly, although a
// date beyond the century two-digit years name, or a number too wide for its
// picture, would not read back as it was.
bool store_changed_text(VarRef v, Picture p, std::string_view text);
// The text of the cells at a position.
std::string screen_text(int row, int col, int width);
// The text with its leading blanks moved to the end.
std::string left_justified(std::string_view text);

// The field loop's work in one field of each kind (fieldloop.cpp, entry.cpp):
// the field completed (the run ends in it), the user went back (the run goes
// on in an earlier field), or the run ends in it otherwise (an alerted key,
// Esc restoring a changed entry).
enum class Outcome { kComplete, kBack, kEnd };
Outcome work_entry(OpenScreen& s, int field);

}  // namespace cz::detail
