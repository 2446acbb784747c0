#include "runtime/keys/press.h"

#include <iterator>

#include "runtime/cp437.h"

namespace cz::keydecode {
namespace {

// What a key becomes with Shift and with Ctrl (Ctrl-Shift counts as Ctrl); 0
// where the key-code table has no such key. A key missing here has none with
// Ctrl; with Shift a function key (F1 .. F10) has none either, and the
// keypad's characters and operators keep their codes.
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
};
constexpr bool function_key(int code) {
  return code >= key::F1 && code <= key::F10;
}

// Code points that stand for keys rather than characters: the C0 codes kitty
// and modifyOtherKeys use for Backspace, Tab, Enter and Esc, and kitty's
// keypad numbers. Other numbers of the private use area are keys the
// program has no code for (F13, media keys, a lone Shift ...).
struct FunctionalCodePoint {
  char32_t code_point;
  int key;
};
// clang-format off
constexpr FunctionalCodePoint kFunctionalCodePoints[] = {
    {8, key::Backspace},  // modifyOtherKeys, where Backspace sends BS
    {9, key::Tab},
    {13, key::Enter},
    {27, key::Esc},
    {127, key::Backspace},
};
// kitty's keypad keys, numbered on from kKeypadFirst (KP_0) in this order.
constexpr char32_t kKeypadFirst = 57399;
constexpr int kKeypadKeys[] = {
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9',                // KP_0 .. KP_9
    '.', '/', key::KeypadStar, key::KeypadMinus, key::KeypadPlus,    // KP_DECIMAL .. KP_ADD
    key::Enter, '=', ',',                                            // KP_ENTER .. KP_SEPARATOR
    key::Left, key::Right, key::Up, key::Down,                       // KP_LEFT .. KP_DOWN
    key::PgUp, key::PgDn, key::Home, key::End, key::Ins, key::Del,   // KP_PAGE_UP .. KP_DELETE
};
// clang-format on
static_assert(std::size(kKeypadKeys) == 57426 - kKeypadFirst + 1);  // KP_DELETE is 57426

// The key a functional code point stands for; 0 for none.
int functional_key(char32_t code_point) {
  for (const auto& f : kFunctionalCodePoints) {
    if (f.code_point == code_point) return f.key;
  }
  if (code_point >= kKeypadFirst && code_point - kKeypadFirst < std::size(kKeypadKeys))
    return kKeypadKeys[code_point - kKeypadFirst];
  return 0;
}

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
  ModifiedKey row{code, function_key(code) ? 0 : code, 0};
  for (const auto& m : kModifiedKeys) {
    if (m.key == code) row = m;
  }
  const int result = modifiers & kCtrl ? row.ctrl : modifiers & kShift ? row.shifted : row.key;
  return result != 0 ? key_result(result, used) : ignore(used);
}

Decoded code_point_key(const CodePointKey& k, unsigned modifiers, std::size_t used) {
  if (const int key = functional_key(k.key)) return named_key(key, modifiers, used);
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
