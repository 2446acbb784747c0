/*
 * Runs a procedure against an in-memory display and a scripted keyboard, then examines the grid
 * last presented. A harness installs both devices when made, type() queues strokes, and run()
 * turns a return, a ProgramEnd or a read past the script's end into an Ending. The lookups and
 * expect_screen read only display.shown. Rows and columns count from 1, and cells hold CP437 bytes
 * that are compared as UTF-8 text.
 */
#include "tests/testkit/screen_kit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "runtime/cp437.h"
#include "runtime/keys/keys.h"
#include "runtime/program.h"
#include "runtime/screen/screen.h"

namespace cz::testkit {

void ScriptedKeyboard::type_text(std::string_view cp437) {
  for (char c : cp437) type(static_cast<unsigned char>(c));
}

// Actions queued ahead of a key run on the way to it, so one call may run several. A step leaves
// the queue before its action runs, so an action may itself type keys, which go behind those still
// queued.
std::optional<int> ScriptedKeyboard::next() {
  while (!keys_.empty()) {
    Step step = std::move(keys_.front());
    keys_.pop_front();
    if (!step.action) return step.key;
    step.action();
  }
  return std::nullopt;
}

int ScriptedKeyboard::read_key() {
  if (auto k = next()) return *k;
  throw KeysRanOut{};
}

// An empty script means no key here, where read_key() throws.
std::optional<int> ScriptedKeyboard::poll_key() {
  return next();
}

ScreenHarness::ScreenHarness() {
  reset_screen_state();
  install_devices(&display, &keys);
}

ScreenHarness::~ScreenHarness() {
  // The devices are members and are destroyed after this body, so they must be uninstalled first.
  install_devices(nullptr, nullptr);
  reset_screen_state();
}

Ending ScreenHarness::run(const std::function<void()>& procedure) {
  try {
    procedure();
    return {Ending::kReturned, 0, ""};
  } catch (const KeysRanOut&) {
    return {Ending::kKeysRanOut, 0, ""};
  } catch (const ProgramEnd& end) {
    return {Ending::kProgramEnded, end.code, end.report};
  }
}

std::string ScreenHarness::text(int r, int c, int n) const {
  std::string out;
  // Clips at the right edge: from column kCols with n = 5, one cell comes back.
  for (int i = 0; i < n && c + i <= kCols; ++i) {
    unsigned char b = display.shown.at(r, c + i).ch;
    append_utf8(out, b == 0 ? U' ' : cp437_to_unicode(b));
  }
  return out;
}

std::string ScreenHarness::row(int r) const {
  return text(r, 1, kCols);
}

void type(ScreenHarness& h, const std::vector<Stroke>& strokes) {
  for (const Stroke& s : strokes) {
    if (const int* code = std::get_if<int>(&s)) {
      h.keys.type(*code);
    } else {
      h.keys.type_text(std::get<const char*>(s));
    }
  }
}

std::vector<Stroke> typed(const std::vector<const char*>& texts) {
  std::vector<Stroke> keys;
  for (const char* t : texts) keys.insert(keys.end(), {key::CtrlHome, t, key::Enter});
  return keys;
}

int rows_with(const ScreenHarness& h, std::string_view text) {
  int n = 0;
  for (int r = 1; r <= kRows; ++r)
    if (h.row(r).find(text) != std::string::npos) ++n;
  return n;
}

bool on_screen(const ScreenHarness& h, std::string_view text) {
  return rows_with(h, text) > 0;
}

std::string row_with(const ScreenHarness& h, std::string_view text) {
  std::string found;
  for (int r = 1; r <= kRows; ++r)
    if (std::string row = h.row(r); row.find(text) != std::string::npos) found = row;
  return found;
}

std::ostream& operator<<(std::ostream& o, const Corner& c) {
  return o << c.row << "," << c.col;
}

Corner help_corner(const ScreenHarness& h) {
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c)
      if (h.attr(r, c) == 0x5E && h.ch(r, c) == 0xC9) return {r, c};  // yellow on magenta, ╔
  return {0, 0};
}

namespace {

// The characters of a UTF-8 text, one a cell.
std::vector<std::string_view> cells_of(std::string_view utf8) {
  std::vector<std::string_view> cells;
  for (std::size_t i = 0; i < utf8.size();) {
    // A byte of the form 10xxxxxx continues its character: ╔ is E2 95 94, three bytes but one
    // cell.
    std::size_t n = 1;
    while (i + n < utf8.size() && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80) ++n;
    cells.push_back(utf8.substr(i, n));
    i += n;
  }
  return cells;
}

// The cells of a row from column `col` as shown and as wanted, one above
// the other, a caret under the first in which they differ.
std::string row_difference(int row, int col, const std::string& shown, const std::string& wanted) {
  const std::vector<std::string_view> a = cells_of(shown), b = cells_of(wanted);
  // Counts cells, not bytes, and stops at the end of the shorter text. With col 10, ABC against
  // ABD gives at = 2, reported as column 12.
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  std::string out = "row " + std::to_string(row) + " differs from column ";
  out += std::to_string(col + static_cast<int>(at)) + " on:\n  shown: " + shown;
  out += "\n  wants: " + wanted + "\n         " + std::string(at, ' ') + "^";
  return out;
}

std::string hex(int attr) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", attr);
  return text;
}

}  // namespace

void expect_screen(const ScreenHarness& h, const std::vector<ScreenRow>& rows,
                   const std::vector<ScreenColour>& colours, RowsAt at,
                   std::source_location where) {
  for (const ScreenRow& want : rows) {
    const int cells = static_cast<int>(cells_of(want.text).size());
    std::string wanted = want.text;
    // Padding is counted in cells: 5 cells at column 10 get 9 blanks before and kCols - 14 after.
    // The max keeps an overlong text from turning a negative count into a huge size_t.
    if (at.blank_around) {
      wanted.insert(0, static_cast<std::size_t>(at.col - 1), ' ');
      wanted.append(static_cast<std::size_t>(std::max(0, kCols - (at.col - 1) - cells)), ' ');
    }
    // Without `through` (0) the max leaves just want.row; row 5 through 7 checks 5, 6 and 7.
    for (int r = want.row; r <= std::max(want.row, want.through); ++r) {
      const std::string shown = at.blank_around ? h.row(r) : h.text(r, at.col, cells);
      if (shown != wanted) {
        // Records the failure at the caller's line and goes on, so one call can report several
        // differences.
        ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
            << row_difference(r, at.blank_around ? 1 : at.col, shown, wanted);
      }
    }
  }
  for (const ScreenColour& c : colours) {
    if (h.attr(c.row, c.col) != c.attr) {
      ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line()))
          << "cell " << c.row << "," << c.col << " has the attribute " << hex(h.attr(c.row, c.col))
          << ", wants " << hex(c.attr);
    }
  }
}

}  // namespace cz::testkit
