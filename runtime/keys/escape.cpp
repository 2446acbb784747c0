#include "runtime/keys/escape.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "runtime/keys/codes.h"
#include "runtime/keys/press.h"

namespace cz::keydecode {
namespace {

constexpr char kEsc = 0x1b;
constexpr char kBel = 0x07;

// ---------------------------------------------------------------------------
// The keys, by the final byte or the number that names them.

struct FinalKey {
  char final;
  int key;
  unsigned modifiers = 0;  // held by the form itself
  bool bare_only = false;  // only without parameters
};

// CSI [1;m] X: xterm and its followers (kitty, tmux, VTE, ...); rxvt's
// shifted cursor keys.
constexpr FinalKey kCsiFinals[] = {
    {'A', key::Up},
    {'B', key::Down},
    {'C', key::Right},
    {'D', key::Left},
    {'H', key::Home},
    {'F', key::End},
    {'P', key::F(1)},
    {'Q', key::F(2)},
    {'R', key::F(3), 0, true},  // "CSI 1;m R" reads exactly like a cursor position report
    {'S', key::F(4)},
    {'Z', key::Tab, kShift},    // back tab
    {'a', key::Up, kShift},     // rxvt
    {'b', key::Down, kShift},   // rxvt
    {'c', key::Right, kShift},  // rxvt
    {'d', key::Left, kShift},   // rxvt
};

// SS3 X: application cursor keys and keypad, F1-F4 (VT100 PF1-PF4), rxvt's
// Ctrl cursor keys. The keypad's "," of the VT100 (l) sits where the PC
// keypad has "+", and the Linux console sends l for that "+".
constexpr FinalKey kSs3Finals[] = {
    {'A', key::Up},
    {'B', key::Down},
    {'C', key::Right},
    {'D', key::Left},
    {'H', key::Home},
    {'F', key::End},
    {'P', key::F(1)},
    {'Q', key::F(2)},
    {'R', key::F(3)},
    {'S', key::F(4)},
    {'M', key::Enter},
    {'j', key::KeypadStar},
    {'k', key::KeypadPlus},
    {'l', key::KeypadPlus},
    {'m', key::KeypadMinus},
    {'n', '.'},
    {'o', '/'},
    {'X', '='},
    {'p', '0'},
    {'q', '1'},
    {'r', '2'},
    {'s', '3'},
    {'t', '4'},
    {'u', '5'},
    {'v', '6'},
    {'w', '7'},
    {'x', '8'},
    {'y', '9'},
    {'a', key::Up, kCtrl},
    {'b', key::Down, kCtrl},
    {'c', key::Right, kCtrl},
    {'d', key::Left, kCtrl},
};

// CSI n ~ (and rxvt's CSI n ^, n @, n $): VT220 editing keys and function
// keys. 1/4 are VT220's Find/Select, 7/8 rxvt's Home/End. 23 and up (F11,
// F12, VT220 F13-F20, rxvt's shifted function keys) have no code; 27 is
// modifyOtherKeys, read apart.
struct NumberKey {
  std::uint32_t number;
  int key;
};
constexpr NumberKey kTildeKeys[] = {
    {1, key::Home},  {2, key::Ins},   {3, key::Del},    {4, key::End},   {5, key::PgUp},
    {6, key::PgDn},  {7, key::Home},  {8, key::End},    {11, key::F(1)}, {12, key::F(2)},
    {13, key::F(3)}, {14, key::F(4)}, {15, key::F(5)},  {17, key::F(6)}, {18, key::F(7)},
    {19, key::F(8)}, {20, key::F(9)}, {21, key::F(10)},
};
constexpr std::uint32_t kModifyOtherKeys = 27;
// Bracketed paste: CSI 200~ before the pasted text, CSI 201~ after it.
constexpr std::uint32_t kPasteStart = 200;
constexpr std::uint32_t kPasteEnd = 201;

// Linux console: ESC [ [ A .. E are F1 .. F5.
constexpr char kLinuxFirstF = 'A';
constexpr char kLinuxLastF = 'E';

// X10 mouse report: ESC [ M and three raw bytes.
constexpr std::size_t kX10MouseBytes = 6;

// ---------------------------------------------------------------------------
// Parameters.

// Up to four fields split by ';', each with up to three sub-fields split by
// ':'; further ones are counted but not kept. Values saturate.
struct Params {
  static constexpr int kFields = 4;
  static constexpr int kSubs = 3;
  static constexpr std::uint32_t kCap = 99'999'999;
  int count = 0;  // fields present
  std::uint32_t value[kFields][kSubs] = {};
  bool present[kFields][kSubs] = {};

  // The value, or 0 when absent.
  std::uint32_t at(int field, int sub = 0) const {
    return field < std::min(count, kFields) ? value[field][sub] : 0;
  }
  bool has(int field, int sub = 0) const {
    return field < std::min(count, kFields) && present[field][sub];
  }
};

// Reads digits, ';' and ':'. Nothing when any other byte is among them: a
// private marker ("?", "<", ">", "=") opens replies and mouse reports.
std::optional<Params> parse_params(std::string_view text) {
  Params p;
  if (text.empty()) return p;
  p.count = 1;
  int sub = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      const int field = p.count - 1;
      if (field >= Params::kFields || sub >= Params::kSubs) continue;
      auto& v = p.value[field][sub];
      v = std::min<std::uint32_t>(v * 10 + static_cast<std::uint32_t>(c - '0'), Params::kCap);
      p.present[field][sub] = true;
    } else if (c == ';') {
      ++p.count;
      sub = 0;
    } else if (c == ':') {
      ++sub;
    } else {
      return std::nullopt;
    }
  }
  return p;
}

// kitty's event type, a sub-field of the modifiers: 1 press, 2 repeat, 3
// release. A repeat counts as a press.
bool is_release(const Params& p) {
  return p.at(1, 1) == 3;
}

template <std::size_t N>
const FinalKey* find_final(const FinalKey (&table)[N], char final) {
  for (const auto& row : table) {
    if (row.final == final) return &row;
  }
  return nullptr;
}

const NumberKey* find_number(std::uint32_t number) {
  for (const auto& row : kTildeKeys) {
    if (row.number == number) return &row;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// Forms.

// X with no parameter, "1;m X", or the older "m X" (ESC O 5 D, CSI 5 D).
Decoded final_key(const FinalKey& row, const Params& p, std::size_t used) {
  if (row.bare_only && p.count != 0) return ignore(used);
  unsigned modifiers = 0;
  if (p.count == 1) {
    modifiers = modifier_bits(p.at(0));
  } else if (p.count == 2) {
    if (p.has(0) && p.at(0) != 1) return ignore(used);
    modifiers = modifier_bits(p.at(1));
  } else if (p.count > 2) {
    return ignore(used);
  }
  return named_key(row.key, row.modifiers | modifiers, used);
}

// xterm modifyOtherKeys: CSI 27 ; m ; key ~, the key as it types with the
// modifiers but Ctrl and Alt (so Shift is already in it).
Decoded modify_other_keys(const Params& p, std::size_t used) {
  CodePointKey k;
  k.key = p.at(2);
  k.shifted = k.key;
  return code_point_key(k, modifier_bits(p.at(1)), used);
}

// CSI n ; m ~
Decoded tilde_key(const Params& p, std::size_t used) {
  if (p.at(0) == kModifyOtherKeys && p.count == 3) return modify_other_keys(p, used);
  if (p.count == 1 && p.at(0) == kPasteStart) return {Decoded::kPasteStart, 0, used};
  if (p.count == 1 && p.at(0) == kPasteEnd) return {Decoded::kPasteEnd, 0, used};
  if (p.count > 2) return ignore(used);
  const NumberKey* row = find_number(p.at(0));
  if (row == nullptr) return ignore(used);
  return named_key(row->key, modifier_bits(p.at(1)), used);
}

// kitty and xterm's formatOtherKeys: CSI key:shifted:base ; m:event ; text u
//
// The two differ for a key typed with Shift. xterm's form (and tmux's, which
// sends it for xterm's modifyOtherKeys keys) gives the key as typed:
// "CSI 65;2u" is A, and with Caps Lock on "CSI 97;2u" is a. kitty gives the
// unshifted key, but only in modes beyond disambiguation, which the program
// never asks for (there a typed key is sent as text), and then it reports Caps
// Lock and Num Lock with the modifiers, which xterm and tmux never do. So a
// shifted key that comes with no lock state, no alternate key and no text is
// read as typed.
Decoded unicode_key(const Params& p, std::size_t used) {
  if (p.count > 3) return ignore(used);
  CodePointKey k;
  k.key = p.at(0);
  k.shifted = p.at(0, 1);
  k.base_layout = p.at(0, 2);
  k.text = p.at(2);
  const unsigned modifiers = modifier_bits(p.at(1));
  const bool kitty_form =
      (modifiers & (kCapsLock | kNumLock)) || p.has(0, 1) || p.has(0, 2) || p.has(2);
  if (!kitty_form) k.shifted = k.key;
  return code_point_key(k, modifiers, used);
}

// rxvt: CSI n ^ (Ctrl), CSI n @ (Ctrl-Shift), CSI n $ (Shift).
Decoded rxvt_key(const Params& p, char final, std::size_t used) {
  if (p.count != 1 || p.has(0, 1)) return ignore(used);
  const NumberKey* row = find_number(p.at(0));
  if (row == nullptr) return ignore(used);
  const unsigned modifiers = final == '^' ? kCtrl : final == '@' ? kCtrl | kShift : kShift;
  return named_key(row->key, modifiers, used);
}

Decoded csi_key(std::string_view params, char final, std::size_t used) {
  const auto p = parse_params(params);
  if (!p || is_release(*p)) return ignore(used);
  switch (final) {
    case '~':
      return tilde_key(*p, used);
    case 'u':
      return unicode_key(*p, used);
    case '^':
    case '@':
    case '$':
      return rxvt_key(*p, final, used);
    default:
      break;
  }
  const FinalKey* row = find_final(kCsiFinals, final);
  return row != nullptr ? final_key(*row, *p, used) : ignore(used);
}

// ---------------------------------------------------------------------------
// Extents: where a sequence ends.

bool is_final(unsigned char c) {
  return c >= 0x40 && c <= 0x7E;
}
bool is_parameter(unsigned char c) {
  return c >= 0x30 && c <= 0x3F;
}
bool is_intermediate(unsigned char c) {
  return c >= 0x20 && c <= 0x2F;
}
bool is_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A sequence that has not ended: skipped once it has run to its bound.
Decoded too_long_or_more(std::string_view b, std::size_t bound) {
  return b.size() >= bound ? ignore(bound) : need_more();
}

Decoded linux_function_key(std::string_view b) {
  if (b.size() < 4) return need_more();
  const char c = b[3];
  if (c >= kLinuxFirstF && c <= kLinuxLastF) return key_result(key::F(c - kLinuxFirstF + 1), 4);
  // "CSI [" alone is a complete, unknown sequence; what follows is read anew
  // unless it ends the sequence as a final byte would.
  return ignore(is_final(static_cast<unsigned char>(c)) ? 4 : 3);
}

}  // namespace

Decoded csi_sequence(std::string_view b) {
  if (b.size() < 3) return need_more();
  if (b[2] == '[') return linux_function_key(b);
  if (b[2] == 'M') return b.size() < kX10MouseBytes ? need_more() : ignore(kX10MouseBytes);
  std::size_t params_end = 0;  // where the intermediates begin
  for (std::size_t i = 2; i < std::min(b.size(), kMaxSequenceBytes); ++i) {
    const auto c = static_cast<unsigned char>(b[i]);
    if (params_end == 0 && is_parameter(c)) continue;
    if (params_end == 0) params_end = i;
    const std::string_view params = b.substr(2, params_end - 2);
    if (is_final(c)) {
      // An intermediate byte makes it no key we know.
      if (params_end != i) return ignore(i + 1);
      return csi_key(params, b[i], i + 1);
    }
    if (!is_intermediate(c)) return ignore(i);
    // rxvt's Shift form ends with "$", an intermediate byte by the rules,
    // right after the key number: "CSI 5 $". A reply such as "CSI 4;2$y"
    // has more than a number before its "$".
    if (c == '$' && params_end == i && is_digits(params)) return csi_key(params, '$', i + 1);
  }
  return too_long_or_more(b, kMaxSequenceBytes);
}

Decoded ss3_sequence(std::string_view b) {
  for (std::size_t i = 2; i < std::min(b.size(), kMaxSequenceBytes); ++i) {
    const auto c = static_cast<unsigned char>(b[i]);
    if ((c >= '0' && c <= '9') || c == ';') continue;
    if (!is_final(c)) return ignore(i);
    const auto p = parse_params(b.substr(2, i - 2));
    const FinalKey* row = find_final(kSs3Finals, b[i]);
    if (!p || row == nullptr) return ignore(i + 1);
    return final_key(*row, *p, i + 1);
  }
  return too_long_or_more(b, kMaxSequenceBytes);
}

Decoded control_string(std::string_view b) {
  for (std::size_t i = 2; i < std::min(b.size(), kMaxStringBytes); ++i) {
    if (b[i] == kBel) return ignore(i + 1);
    if (b[i] != kEsc) continue;
    // No room left for ESC \: the string is skipped and the ESC read anew.
    if (i + 1 == kMaxStringBytes) return ignore(i);
    if (i + 1 == b.size()) return need_more();
    // ESC \ is the string terminator; any other ESC breaks the string off
    // and starts something new.
    return b[i + 1] == '\\' ? ignore(i + 2) : ignore(i);
  }
  return too_long_or_more(b, kMaxStringBytes);
}

}  // namespace cz::keydecode
