#include "runtime/keys/press.h"

#include "runtime/cp437.h"

namespace cz::keydecode {
namespace {

// What a key becomes with Shift and with Ctrl (Ctrl-Shift counts as Ctrl); 0
// where the key-code table has no such key. A key missing here keeps its code
// with Shift and has none with Ctrl: the keypad's characters and operators.
struct ModifiedKey {
  int key;
  int shifted;
  int ctrl;
};
constexpr ModifiedKey kModifiedKeys[] = {
    {key::Up, key::Up, 0},
    {key::Down, key::Down, 0},
    {key::Left, key::Left, key::CtrlLeft},
    {key::Right, key::Right, key::CtrlRight},
    {key::Home, key::Home, key::CtrlHome},
    {key::End, key::End, key::CtrlEnd},
    {key::PgUp, key::PgUp, key::CtrlPgUp},
    {key::PgDn, key::PgDn, key::CtrlPgDn},
    {key::Ins, key::Ins, 0},
    {key::Del, key::Del, 0},
    {key::Enter, key::Enter, key::CtrlEnter},
    {key::Esc, key::ShiftEsc, key::CtrlEsc},
    {key::Tab, key::ShiftTab, 0},
    {key::Backspace, key::Backspace, 0},
    {key::F(1), 0, 0},
    {key::F(2), 0, 0},
    {key::F(3), 0, 0},
    {key::F(4), 0, 0},
    {key::F(5), 0, 0},
    {key::F(6), 0, 0},
    {key::F(7), 0, 0},
    {key::F(8), 0, 0},
    {key::F(9), 0, 0},
    {key::F(10), 0, 0},
};

// Code points that stand for keys rather than characters: the C0 codes kitty
// and modifyOtherKeys use for Backspace, Tab, Enter and Esc, and kitty's
// keypad numbers. Other numbers of the private use area are keys the
// program has no code for (F13, media keys, a lone Shift ...).
struct FunctionalCodePoint {
  char32_t code_point;
  int key;
};
constexpr FunctionalCodePoint kFunctionalCodePoints[] = {
    {8, key::Backspace},  // modifyOtherKeys, where Backspace sends BS
    {9, key::Tab},
    {13, key::Enter},
    {27, key::Esc},
    {127, key::Backspace},
    {57399, '0'},
    {57400, '1'},
    {57401, '2'},
    {57402, '3'},
    {57403, '4'},
    {57404, '5'},
    {57405, '6'},
    {57406, '7'},
    {57407, '8'},
    {57408, '9'},
    {57409, '.'},
    {57410, '/'},
    {57411, key::KeypadStar},
    {57412, key::KeypadMinus},
    {57413, key::KeypadPlus},
    {57414, key::Enter},
    {57415, '='},
    {57416, ','},
    {57417, key::Left},
    {57418, key::Right},
    {57419, key::Up},
    {57420, key::Down},
    {57421, key::PgUp},
    {57422, key::PgDn},
    {57423, key::Home},
    {57424, key::End},
    {57425, key::Ins},
    {57426, key::Del},
};

constexpr unsigned kKnownModifiers = kShift | kAlt | kCtrl;

constexpr bool is_ascii_letter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool is_small_letter(char32_t c) {
  return c >= 'a' && c <= 'z';
}

bool is_private_use(char32_t c) {
  return c >= 0xE000 && c <= 0xF8FF;
}
bool is_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}
bool is_code_point(char32_t c) {
  return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

// Ctrl or Alt with a letter; the base-layout key lets Ctrl-C work on a
// Cyrillic layout too.
Decoded letter_chord(const CodePointKey& k, unsigned modifiers, std::size_t used) {
  if ((modifiers & kCtrl) && (modifiers & kAlt)) return ignore(used);
  const char32_t letter = is_ascii_letter(k.key)           ? k.key
                          : is_ascii_letter(k.base_layout) ? k.base_layout
                                                           : 0;
  if (letter == 0) return ignore(used);
  const char c = static_cast<char>(letter);
  return key_result(modifiers & kCtrl ? ctrl_letter(c) : key::Alt(c), used);
}

// The character a text key types with at most Shift and Caps Lock.
Decoded typed_by(const CodePointKey& k, bool shift, bool caps_lock, std::size_t used) {
  if (k.text != 0) return typed(k.text, used);
  if (shift && k.shifted != 0) return typed(k.shifted, used);
  if (is_small_letter(k.key)) return typed(shift != caps_lock ? k.key - 32 : k.key, used);
  // A shifted key whose shifted character was not reported: guessing it
  // would need the keyboard layout.
  if (shift) return ignore(used);
  return typed(k.key, used);
}

}  // namespace

Decoded typed(char32_t code_point, std::size_t used) {
  if (is_control(code_point)) return ignore(used);
  const auto byte = unicode_to_cp437(code_point);
  if (!byte || *byte < 0x20) return {Decoded::kUnmapped, 0, used};
  return key_result(*byte, used);
}

Decoded named_key(int code, unsigned modifiers, std::size_t used) {
  modifiers &= ~(kCapsLock | kNumLock);
  if (modifiers & ~(kShift | kCtrl)) return ignore(used);
  ModifiedKey row{code, code, 0};
  for (const auto& m : kModifiedKeys) {
    if (m.key == code) row = m;
  }
  const int result = modifiers & kCtrl ? row.ctrl : modifiers & kShift ? row.shifted : row.key;
  return result != 0 ? key_result(result, used) : ignore(used);
}

Decoded code_point_key(const CodePointKey& k, unsigned modifiers, std::size_t used) {
  for (const auto& f : kFunctionalCodePoints) {
    if (f.code_point == k.key) return named_key(f.key, modifiers, used);
  }
  // kitty reports text that belongs to no key with key number 0.
  if (k.key == 0 && k.text == 0) return ignore(used);
  if (k.key != 0 && (is_control(k.key) || is_private_use(k.key) || !is_code_point(k.key))) {
    return ignore(used);
  }
  const bool caps_lock = modifiers & kCapsLock;
  modifiers &= ~(kCapsLock | kNumLock);
  if (modifiers & ~kKnownModifiers) return ignore(used);
  if (modifiers & (kCtrl | kAlt)) return letter_chord(k, modifiers, used);
  if (!is_code_point(k.text) || !is_code_point(k.shifted)) return ignore(used);
  return typed_by(k, modifiers & kShift, caps_lock, used);
}

}  // namespace cz::keydecode
