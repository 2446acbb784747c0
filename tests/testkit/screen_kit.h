// Driving procedures in-process: a memory display that keeps what was last
// shown, and a keyboard that types a script. When the script runs out the
// keyboard throws KeysRanOut; the display then still holds the screen exactly
// as the user saw it while the program waited for the next key.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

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

}  // namespace cz::testkit
