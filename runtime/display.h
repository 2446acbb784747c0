// The PC text display and keyboard as the runtime sees them: an 80 x 25 grid of
// cells (a code page 437 byte and an attribute byte each), a cursor, a beep,
// and a source of key codes. The runtime owns the authoritative cell grid; a
// Display only mirrors it onto a device. Two implementations stand behind
// these interfaces: the terminal (runtime/terminal/terminal.h) and the memory display
// with a scripted keyboard that tests use (tests/testkit).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace cz {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

// Whether a 1-based position lies on the 80 x 25 screen.
constexpr bool on_screen(int row, int col) {
  return row >= 1 && row <= kRows && col >= 1 && col <= kCols;
}

// Attribute byte: bits 0-3 foreground (0-15), bits 4-6 background (0-7), bit 7 blink.
constexpr std::uint8_t attr(int fg, int bg, bool blink = false) {
  return static_cast<std::uint8_t>((fg & 0x0F) | (bg & 0x07) << 4 | (blink ? 0x80 : 0));
}

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Rows and columns are 1-based everywhere outside this type: cell(r, c).
struct CellGrid {
  std::array<Cell, kRows * kCols> cells{};
  Cell& at(int row, int col) { return cells[(row - 1) * kCols + (col - 1)]; }
  const Cell& at(int row, int col) const { return cells[(row - 1) * kCols + (col - 1)]; }
  friend bool operator==(const CellGrid&, const CellGrid&) = default;
};

struct Cursor {
  bool visible = false;
  int row = 1;  // 1-based
  int col = 1;
  friend bool operator==(const Cursor&, const Cursor&) = default;
};

class Display {
 public:
  virtual ~Display() = default;
  // Makes the device show exactly these cells and this cursor. Called before
  // every wait for a key, so a device may defer its output until then.
  virtual void present(const CellGrid& cells, const Cursor& cursor) = 0;
  // Sounds the speaker briefly.
  virtual void beep() = 0;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Waits for the next key and returns its code (runtime/keys/keys.h); never 0.
  virtual int read_key() = 0;
  // Returns a key that is already waiting, without waiting for one.
  virtual std::optional<int> poll_key() = 0;
};

}  // namespace cz
