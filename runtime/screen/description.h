// Screen descriptions: the static table each procedure's window is drawn from.
//
// A description gives the window's size, optional position and colour, and an
// ordered list of items. Item positions are inside the window (row 1, column
// 1 is its top-left cell). Constant texts are written in UTF-8 in the source
// and drawn as their code page 437 bytes.
//
//   item         builder                       drawn when the screen opens
//   text         text(r, c, "...")             its text, in its colour
//   painted area paint(r, c, h, w, colour)     sets the colours, keeps the characters
//   box          box(r, c, h, w)               the double-line frame of h rows by w
//                                              columns (╔═╗ ║ ║ ╚═╝), in its colour
//   repeat group group(rows, cols, rstep, cstep, members[, index])
//                                              lays out the next `members` items once per cell
//   screen string string(r, c, n)              n blanks; a procedure assigns text to it
//   display field display(r, c, picture)       blanks; a procedure assigns values to it
//   entry field  entry(r, c, picture, var)     blanks (show fields draws the value)
//   key catcher  catcher(r, c)                 nothing: a zero-width entry field
//   point field  point(r, c, h, w)             nothing until the field loop reaches it
//   pause field  pause(r, c, prompt)           nothing until the field loop reaches it
//   menu field   menu(r, c, count, var)        nothing; its `count` menu items follow it
//   menu item    menu_item(r, c, text)         its text
//
// Field numbers: entry fields (catchers included), point, pause and menu
// fields are numbered 1, 2, 3 ... in description order; other items have none.
// A procedure names its fields (enum Field { kEscCatcher = 1, ... }) and marks
// each field item with its name (catcher(3, 36).field(kEscCatcher)); then
//   static_assert(fields_named(kItems));
// holds only while every name is the number the table gives its field, so a
// field added or removed cannot silently renumber the procedure's cases.
//
// Repeat groups: a group of r rows and c columns with steps sr, sc has cells
// 1 .. r*c numbered column by column; an item placed at (Ri, Ci) in cell 1 is
// in cell k at row Ri + ((k-1) mod r)*sr, column Ci + ((k-1) div r)*sc. A
// group with an index variable is a list: its point field, screen strings and
// display fields refer to the cell the index variable names.
//
// Variables are named by a VarRef (runtime/variables.h): a global
// (var(PER.NAME)) or a procedure local that open_screen binds (local(0) is
// the first binding).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "runtime/picture.h"
#include "runtime/variables.h"

namespace cz {

// ---- items --------------------------------------------------------------------

inline constexpr int kInherit = -1;  // take the attribute found at the item's first cell
inline constexpr int kReverse = -2;  // selected colour: the reverse of the colour on screen

// Entry field options.
enum EntryOption : std::uint8_t {
  kRequired = 1,        // a blank value is refused
  kUpperCase = 2,       // letters typed as capitals
  kLeftJustify = 4,     // leading blanks removed on completion
  kNumericLock = 8,     // numeric keypad types digits (a terminal's keypad always does)
  kInsertMode = 16,     // the field starts in insert mode
  kOverwriteMode = 32,  // the field starts in overwrite mode
  kAutoAdvance = 64,    // typing the last position completes the field
};

enum class ItemKind : std::uint8_t {
  kText,
  kPaint,
  kGroup,
  kString,
  kDisplay,
  kEntry,
  kPoint,
  kPause,
  kMenu,
  kMenuItem,
  kBox
};

struct Item {
  ItemKind kind{};
  std::uint8_t row = 1, col = 1;
  int attr = kInherit;      // own colour, or kInherit
  int selected = kInherit;  // entry, point, menu item: selected colour, kReverse, or kInherit
  std::string_view text{};  // text, pause prompt, menu item text (UTF-8)
  Picture picture{};        // string (S n), display field, entry field
  std::uint8_t height = 0, width = 0;  // painted area, point field, box
  VarRef variable{};                   // entry field, menu field, group index
  std::uint8_t options = 0;            // entry field
  int escape = 0;  // point field: escape target relative to the field (-1: the one before)
  std::uint8_t rows = 0, cols = 0, row_step = 0, col_step = 0, members = 0;  // group
  std::uint8_t count = 0;   // menu field: number of menu items that follow
  std::uint8_t tag = 0;     // screen string, display field: how a procedure names it
  std::uint8_t number = 0;  // field: the number the procedure's name for it says (0 unnamed)

  constexpr Item colour(int a) const {
    Item i = *this;
    i.attr = a;
    return i;
  }
  constexpr Item select_colour(int a) const {
    Item i = *this;
    i.selected = a;
    return i;
  }
  constexpr Item named(int t) const {
    Item i = *this;
    i.tag = static_cast<std::uint8_t>(t);
    return i;
  }
  constexpr Item field(int n) const {
    Item i = *this;
    i.number = static_cast<std::uint8_t>(n);
    return i;
  }
};

constexpr Item at(ItemKind k, int r, int c) {
  Item i;
  i.kind = k;
  i.row = static_cast<std::uint8_t>(r);
  i.col = static_cast<std::uint8_t>(c);
  return i;
}
constexpr Item text(int r, int c, std::string_view t) {
  Item i = at(ItemKind::kText, r, c);
  i.text = t;
  return i;
}
constexpr Item paint(int r, int c, int h, int w, int colour) {
  Item i = at(ItemKind::kPaint, r, c);
  i.height = static_cast<std::uint8_t>(h);
  i.width = static_cast<std::uint8_t>(w);
  i.attr = colour;
  return i;
}
// REQUIRES: h >= 2, w >= 2.
constexpr Item box(int r, int c, int h, int w) {
  Item i = at(ItemKind::kBox, r, c);
  i.height = static_cast<std::uint8_t>(h);
  i.width = static_cast<std::uint8_t>(w);
  return i;
}
constexpr Item group(int rows, int cols, int row_step, int col_step, int members,
                     VarRef index = {}) {
  Item i = at(ItemKind::kGroup, 1, 1);
  i.rows = static_cast<std::uint8_t>(rows);
  i.cols = static_cast<std::uint8_t>(cols);
  i.row_step = static_cast<std::uint8_t>(row_step);
  i.col_step = static_cast<std::uint8_t>(col_step);
  i.members = static_cast<std::uint8_t>(members);
  i.variable = index;
  return i;
}
constexpr Item string(int r, int c, int n) {
  Item i = at(ItemKind::kString, r, c);
  i.picture = Picture::S(n);
  return i;
}
constexpr Item display(int r, int c, Picture p) {
  Item i = at(ItemKind::kDisplay, r, c);
  i.picture = p;
  return i;
}
constexpr Item entry(int r, int c, Picture p, VarRef v, std::uint8_t options = 0) {
  Item i = at(ItemKind::kEntry, r, c);
  i.picture = p;
  i.variable = v;
  i.options = options;
  i.selected = 0x70;  // black on light grey while edited, unless the screen says otherwise
  return i;
}
constexpr Item catcher(int r, int c) {
  return at(ItemKind::kEntry, r, c);
}
constexpr Item point(int r, int c, int h, int w) {
  Item i = at(ItemKind::kPoint, r, c);
  i.height = static_cast<std::uint8_t>(h);
  i.width = static_cast<std::uint8_t>(w);
  i.escape = -1;
  return i;
}
constexpr Item pause(int r, int c, std::string_view prompt) {
  Item i = at(ItemKind::kPause, r, c);
  i.text = prompt;
  return i;
}
constexpr Item menu(int r, int c, int count, VarRef v) {
  Item i = at(ItemKind::kMenu, r, c);
  i.count = static_cast<std::uint8_t>(count);
  i.variable = v;
  return i;
}
constexpr Item menu_item(int r, int c, std::string_view t) {
  Item i = at(ItemKind::kMenuItem, r, c);
  i.text = t;
  return i;
}

// ---- the table as a whole ------------------------------------------------------

// Whether items of this kind are fields (and so have a number).
constexpr bool is_field(ItemKind k) {
  return k == ItemKind::kEntry || k == ItemKind::kPoint || k == ItemKind::kPause ||
         k == ItemKind::kMenu;
}

// Whether an item is a key catcher: an entry field of no width, which takes
// nothing and only lets the procedure act on the key that reached it.
constexpr bool is_catcher(const Item& it) {
  return it.kind == ItemKind::kEntry && it.picture.width == 0;
}

// The number of cells a repeat group lays its members out in (1 for a group
// of no rows).
constexpr int cell_count(const Item& group) {
  return std::max(1, group.rows * std::max<int>(1, group.cols));
}

constexpr int field_count(std::span<const Item> items) {
  int n = 0;
  for (const Item& it : items) n += is_field(it.kind) ? 1 : 0;
  return n;
}

// The item index of field `field` (1 ..); -1 when the table has no such field.
constexpr int item_of_field(std::span<const Item> items, int field) {
  int n = 0;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (is_field(items[i].kind) && ++n == field) return static_cast<int>(i);
  return -1;
}

// The item index of the repeat group that item `item` belongs to (a group
// owns the `members` items that follow it); -1 when none.
constexpr int group_of(std::span<const Item> items, int item) {
  for (int g = item - 1; g >= 0; --g) {
    const Item& it = items[static_cast<std::size_t>(g)];
    if (it.kind == ItemKind::kGroup) return g + it.members >= item ? g : -1;
  }
  return -1;
}

// True when every field of the table is named (Item::field) by the number it
// has: the first field 1, the second 2, ...
constexpr bool fields_named(std::span<const Item> items) {
  int n = 0;
  for (const Item& it : items)
    if (is_field(it.kind) && it.number != ++n) return false;
  return true;
}

struct ScreenDesc {
  int height = 0;  // 0: the whole screen
  int width = 0;
  int row = 0;  // stated position of the top-left corner; 0: placed (runtime/screen/placement.h)
  int col = 0;
  int colour = 0x07;
  std::span<const Item> items;
};

}  // namespace cz
