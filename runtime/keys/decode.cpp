#include <array>
#include <cassert>

#include "runtime/keys/escape.h"
#include "runtime/keys/keys.h"
#include "runtime/keys/press.h"

namespace cz {
namespace {

using keydecode::ignore;
using keydecode::key_result;
using keydecode::need_more;

constexpr unsigned char kEsc = 0x1b;
constexpr unsigned char kDel = 0x7f;
constexpr unsigned char kTab = 0x09;
constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kCr = 0x0D;

// A control byte on its own: Ctrl with its letter (01 Ctrl-A .. 1A Ctrl-Z,
// the second bindings on Ctrl-C and Ctrl-J included), but for the bytes of
// the Backspace, Tab and Enter keys. 0 is no key: NUL (Ctrl-Space, Ctrl-@),
// ESC (read apart), and 1C-1F (Ctrl-Backslash, Ctrl-], Ctrl-^, Ctrl-_).
constexpr std::array<int, 0x20> kControlBytes = [] {
  std::array<int, 0x20> keys{};
  for (int b = 0x01; b <= 0x1A; ++b)
    keys[b] = keydecode::ctrl_letter(static_cast<char>('A' + b - 1));
  keys[0x08] = key::Backspace;  // BS: Backspace on some terminals, and Ctrl-H
  keys[0x09] = key::Tab;        // HT: Tab, and Ctrl-I
  keys[0x0D] = key::Enter;      // CR: Enter, and Ctrl-M
  return keys;
}();
static_assert(kControlBytes[0x03] == key::CtrlEsc && kControlBytes[0x0A] == key::CtrlEnter);
static_assert(kControlBytes[0x01] == key::Ctrl('A') && kControlBytes[0x1B] == 0);

Decoded control_byte(unsigned char byte) {
  const int code = kControlBytes[byte];
  return code != 0 ? key_result(code, 1) : ignore(1);
}

// A control byte inside a paste: the line breaks of the text (CR LF as one),
// and Tab; no other control byte is text.
Decoded pasted_control(std::string_view bytes, bool timed_out) {
  switch (static_cast<unsigned char>(bytes[0])) {
    case kCr:
      if (bytes.size() == 1) return timed_out ? key_result(key::Enter, 1) : need_more();
      return key_result(key::Enter, static_cast<unsigned char>(bytes[1]) == kLf ? 2 : 1);
    case kLf:
      return key_result(key::Enter, 1);
    case kTab:
      return key_result(key::Tab, 1);
    default:
      return ignore(1);
  }
}

// ESC and one ASCII byte, which opens no sequence: Alt with that key (the
// terminal's "meta sends escape"), which has a code only for a letter, as in
// the forms that report Alt as a modifier.
Decoded alt_with(unsigned char byte) {
  return keydecode::code_point_key({byte}, keydecode::kAlt, 2);
}

Decoded sequence(std::string_view bytes, unsigned char introducer) {
  switch (introducer) {
    case '[':
      return keydecode::csi_sequence(bytes);
    case 'O':
      return keydecode::ss3_sequence(bytes);
    case ']':
    case 'P':
    case '_':
    case '^':
      return keydecode::control_string(bytes);
    default:
      return alt_with(introducer);
  }
}

// States after ESC:
//   ESC alone            -> wait; after the timeout, Esc
//   ESC ESC, ESC + byte >= 0x80
//                        -> Esc for the first ESC (double Esc, or Esc typed
//                           ahead of a character)
//   ESC + introducer     -> the sequence; when it breaks off right after the
//                           introducer, or the timeout comes with nothing
//                           after the introducer, Alt with that byte
//   ESC + other ASCII    -> Alt with that byte
//   unfinished + timeout -> Esc for the ESC alone; the rest is read anew
Decoded escape(std::string_view bytes, bool timed_out) {
  if (bytes.size() == 1) return timed_out ? key_result(key::Esc, 1) : need_more();
  const auto next = static_cast<unsigned char>(bytes[1]);
  if (next == kEsc || next >= 0x80) return key_result(key::Esc, 1);
  const Decoded d = sequence(bytes, next);
  if (d.kind == Decoded::kNeedMore && timed_out) {
    return bytes.size() == 2 ? alt_with(next) : key_result(key::Esc, 1);
  }
  if (d.kind == Decoded::kIgnore && d.used == 2) return alt_with(next);
  return d;
}

// How many continuation bytes follow a UTF-8 lead byte, and the range the
// first of them must fall in: the narrow ranges rule out overlong forms,
// surrogates and code points past U+10FFFF. extra 0: not a lead byte.
struct Utf8Lead {
  int extra;
  unsigned char low;
  unsigned char high;
};

Utf8Lead utf8_lead(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return {1, 0x80, 0xBF};
  if (b == 0xE0) return {2, 0xA0, 0xBF};
  if (b == 0xED) return {2, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {2, 0x80, 0xBF};
  if (b == 0xF0) return {3, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {3, 0x80, 0xBF};
  if (b == 0xF4) return {3, 0x80, 0x8F};
  return {0, 0, 0};
}

// A character of two to four bytes. A broken one is skipped up to the byte
// that breaks it, which is read anew.
Decoded utf8_character(std::string_view bytes, bool timed_out) {
  const Utf8Lead lead = utf8_lead(static_cast<unsigned char>(bytes[0]));
  if (lead.extra == 0) return ignore(1);
  char32_t code_point = static_cast<unsigned char>(bytes[0]) & (0x3F >> lead.extra);
  const auto length = static_cast<std::size_t>(lead.extra) + 1;
  for (std::size_t i = 1; i < length; ++i) {
    if (i == bytes.size()) return timed_out ? ignore(i) : need_more();
    const auto c = static_cast<unsigned char>(bytes[i]);
    const unsigned char low = i == 1 ? lead.low : 0x80;
    const unsigned char high = i == 1 ? lead.high : 0xBF;
    if (c < low || c > high) return ignore(i);
    code_point = code_point << 6 | (c & 0x3F);
  }
  return keydecode::typed(code_point, length);
}

}  // namespace

Decoded decode_key(std::string_view bytes, bool timed_out, Source source) {
  assert(!bytes.empty());
  if (bytes.empty()) return need_more();
  const bool pasted = source == Source::kPasted;
  const auto first = static_cast<unsigned char>(bytes[0]);
  if (first == kEsc) return escape(bytes, timed_out);
  if (first < 0x20) return pasted ? pasted_control(bytes, timed_out) : control_byte(first);
  if (first < kDel) return key_result(first, 1);
  if (first == kDel) return pasted ? ignore(1) : key_result(key::Backspace, 1);
  return utf8_character(bytes, timed_out);
}

}  // namespace cz
