// Driving procedures in-process: a memory display that keeps what was last
// shown, and a keyboard that types a script. When the script runs out the
// keyboard throws KeysRanOut; the display then still holds the screen exactly
// as the user saw it while the program waited for the next key.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <source_location>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/display.h"

namespace cz::testkit {

struct KeysRanOut {};

class MemoryDisplay : public Display {
 public:
  void present(const CellGrid& cells, const Cursor& cursor) override {
    shown = cells;
    this->cursor = cursor;
    ++presents;
    if (on_present) on_present(cells);
  }
  void beep() override { ++beeps; }

  CellGrid shown;
  Cursor cursor;
  int presents = 0;
  int beeps = 0;
  // Called with every screen shown, for tests that follow what the user saw
  // while the program worked.
  std::function<void(const CellGrid&)> on_present;
};

class ScriptedKeyboard : public Keyboard {
 public:
  void type(std::initializer_list<int> keys) {
    for (int k : keys) type(k);
  }
  void type(int key) { keys_.push_back({key, {}}); }
  // Each byte of the text as a typed character.
  void type_text(std::string_view cp437);
  // Runs `action` when the program asks for the key after those typed so far,
  // before it gets that key: another program changing a file while the
  // screen waits, say.
  void then(std::function<void()> action) { keys_.push_back({0, std::move(action)}); }
  bool empty() const { return keys_.empty(); }
  std::size_t left() const { return keys_.size(); }

  int read_key() override;
  std::optional<int> poll_key() override;

 private:
  struct Step {
    int key;
    std::function<void()> action;  // when set, run instead of a key
  };
  std::optional<int> next();
  std::deque<Step> keys_;
};

// How a procedure run by ScreenHarness::run ended.
struct Ending {
  enum Kind { kReturned, kKeysRanOut, kProgramEnded } kind;
  int exit_code = 0;
  std::string report;
};

class ScreenHarness {
 public:
  ScreenHarness();   // a fresh screen state with these devices installed
  ~ScreenHarness();  // uninstalls them

  Ending run(const std::function<void()>& procedure);

  // The shown screen, as UTF-8 text: a whole row, or n cells from a column.
  std::string row(int r) const;
  std::string text(int r, int c, int n) const;
  int attr(int r, int c) const { return display.shown.at(r, c).attr; }
  unsigned char ch(int r, int c) const { return display.shown.at(r, c).ch; }

  MemoryDisplay display;
  ScriptedKeyboard keys;
};

// A key, or a text typed character by character.
using Stroke = std::variant<int, const char*>;
void type(ScreenHarness& h, const std::vector<Stroke>& strokes);

// Texts typed afresh into the fields one after another, each completed with
// Enter: Ctrl-Home first blanks what the field showed ("0.00", the slashes of
// no date, a name read), so that the text stands alone and fits in insert mode.
std::vector<Stroke> typed(const std::vector<const char*>& texts);

// How many rows of the shown screen hold `text` (UTF-8), whether any does,
// and the last that does ("" when none does).
int rows_with(const ScreenHarness& h, std::string_view text);
bool on_screen(const ScreenHarness& h, std::string_view text);
std::string row_with(const ScreenHarness& h, std::string_view text);

// The top-left corner of the help window (its yellow on magenta ╔) on the
// shown screen; {0, 0} when the help is not there.
struct Corner {
  int row, col;
  friend bool operator==(const Corner&, const Corner&) = default;
};
std::ostream& operator<<(std::ostream& o, const Corner& c);
Corner help_corner(const ScreenHarness& h);

// ---- the shown screen against what it must be --------------------------------

// A row the screen must show: `text` (UTF-8), in row `row` or, with
// `through`, in each row from `row` to `through`.
struct ScreenRow {
  int row;
  std::string text;
  int through = 0;
};

// The attribute a cell must have.
struct ScreenColour {
  int row, col, attr;
};

// Where the rows' texts stand: from column `col`; with `blank_around`,
// every other cell of their rows must be blank, without it only the cells
// under the texts are compared.
struct RowsAt {
  int col = 1;
  bool blank_around = true;
};

// Compares the shown screen with `rows` and `colours`. Each row and each
// colour that differs fails the test where expect_screen was called; a row's
// failure shows both rows, one above the other, and marks the first cell in
// which they differ.
void expect_screen(const ScreenHarness& h, const std::vector<ScreenRow>& rows,
                   const std::vector<ScreenColour>& colours, RowsAt at = {},
                   std::source_location where = std::source_location::current());

}  // namespace cz::testkit
