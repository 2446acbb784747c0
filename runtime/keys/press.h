// The last step of key decoding, shared by runtime/keys/decode.cpp and
// runtime/keys/escape.cpp: a key that a sequence names, together with
// the modifiers held, becomes a key code of runtime/keys/keys.h, or no key.
//
// The modifiers follow the PC keyboard the program was made for: Shift with a
// cursor key, Enter or Backspace is the key itself; Ctrl gives the codes the
// key-code table has (Ctrl-Left, Ctrl-Home, Ctrl-Enter, Ctrl-Esc ...); every
// combination the table lacks (Ctrl-Up, Alt-Left, Shift-F1, Ctrl-Alt-A, any
// Super, Hyper or Meta) is no key, so it cannot pass for another key.
#pragma once

#include <cstddef>

#include "runtime/keys/codes.h"
#include "runtime/keys/decoded.h"

namespace cz::keydecode {

// Modifier bits as xterm and kitty report them: the parameter is 1 + bits.
inline constexpr unsigned kShift = 1;
inline constexpr unsigned kAlt = 2;
inline constexpr unsigned kCtrl = 4;
inline constexpr unsigned kCapsLock = 64;  // lock states, not modifiers
inline constexpr unsigned kNumLock = 128;

// The modifier bits of a parameter value; absent (0) means none.
constexpr unsigned modifier_bits(unsigned parameter) {
  return parameter > 1 ? parameter - 1 : 0;
}

// Keys a terminal may not deliver get a second binding on Ctrl and a letter:
// Ctrl-C for Ctrl-Esc (desktops often take Ctrl-Esc), Ctrl-J for Ctrl-Enter
// (several terminals send LF, which is Ctrl-J, for Ctrl-Enter).
struct SecondBinding {
  char letter;
  int key;
};
inline constexpr SecondBinding kSecondBindings[] = {
    {'C', key::CtrlEsc},
    {'J', key::CtrlEnter},
};

// Ctrl with an ASCII letter of either case.
constexpr int ctrl_letter(char letter) {
  const char capital = letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 32) : letter;
  for (const auto& binding : kSecondBindings) {
    if (binding.letter == capital) return binding.key;
  }
  return key::Ctrl(capital);
}

inline Decoded need_more() {
  return {};
}
inline Decoded key_result(int code, std::size_t used) {
  return {Decoded::kKey, code, used};
}
inline Decoded ignore(std::size_t used) {
  return {Decoded::kIgnore, 0, used};
}

// A typed character: its code page 437 byte; kUnmapped when the code page
// lacks it or has it only among the control codes (the glyphs 0x01-0x1F are
// no keys); kIgnore for a control code point.
Decoded typed(char32_t code_point, std::size_t used);

// A key with a code of its own (cursor keys, Enter, Esc, Tab, Backspace,
// F1-F10, the keypad's star, minus and plus) or a keypad key that types a
// fixed character ('0'-'9', '.', ...), with the modifier bits held.
Decoded named_key(int code, unsigned modifiers, std::size_t used);

// A key reported by its Unicode code point, as the kitty keyboard protocol
// ("CSI key:shifted:base ; modifiers ; text u") and xterm's modifyOtherKeys
// ("CSI 27 ; modifiers ; key ~") do. 0 marks an absent field.
struct CodePointKey {
  char32_t key = 0;          // the unshifted key; kitty's function and keypad numbers too
  char32_t shifted = 0;      // the key with Shift, when reported
  char32_t base_layout = 0;  // the key on a US layout, when reported (a Cyrillic С is c)
  char32_t text = 0;         // the first character the key types, when reported
};
Decoded code_point_key(const CodePointKey& key, unsigned modifiers, std::size_t used);

}  // namespace cz::keydecode
