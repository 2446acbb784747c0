// decode_key against what real terminals send: one table of bytes -> result
// rows per terminal form, then the timeout, split input, UTF-8 and garbage.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/keys/keys.h"
#include "tests/testkit/testkit.h"

namespace cz {
namespace {

using namespace std::literals;
using testkit::escaped;

// Rows give `used` only where it is not the whole input.
constexpr std::size_t kAll = 0;

struct Row {
  std::string_view bytes;
  Decoded want;
};

constexpr Decoded Key(int code, std::size_t used = kAll) {
  return {Decoded::kKey, code, used};
}
constexpr Decoded Ignore(std::size_t used = kAll) {
  return {Decoded::kIgnore, 0, used};
}
constexpr Decoded Unmapped(std::size_t used = kAll) {
  return {Decoded::kUnmapped, 0, used};
}
constexpr Decoded kMore{};
constexpr Decoded PasteStart(std::size_t used = kAll) {
  return {Decoded::kPasteStart, 0, used};
}
constexpr Decoded PasteEnd(std::size_t used = kAll) {
  return {Decoded::kPasteEnd, 0, used};
}

std::string key_name(int code) {
  static const std::pair<int, const char*> kNames[] = {
      {key::Esc, "Esc"},
      {key::Enter, "Enter"},
      {key::Backspace, "Backspace"},
      {key::Tab, "Tab"},
      {key::KeypadStar, "Keypad*"},
      {key::Home, "Home"},
      {key::Up, "Up"},
      {key::PgUp, "PgUp"},
      {key::KeypadMinus, "Keypad-"},
      {key::Left, "Left"},
      {key::Right, "Right"},
      {key::KeypadPlus, "Keypad+"},
      {key::End, "End"},
      {key::Down, "Down"},
      {key::PgDn, "PgDn"},
      {key::Ins, "Ins"},
      {key::Del, "Del"},
      {key::ShiftEsc, "Shift-Esc"},
      {key::ShiftTab, "Shift-Tab"},
      {key::CtrlEsc, "Ctrl-Esc"},
      {key::CtrlEnter, "Ctrl-Enter"},
      {key::CtrlHome, "Ctrl-Home"},
      {key::CtrlPgUp, "Ctrl-PgUp"},
      {key::CtrlLeft, "Ctrl-Left"},
      {key::CtrlRight, "Ctrl-Right"},
      {key::CtrlEnd, "Ctrl-End"},
      {key::CtrlPgDn, "Ctrl-PgDn"},
  };
  for (const auto& [c, name] : kNames) {
    if (c == code) return name;
  }
  // Appended, not "F" + text: GCC 12 at -O3 takes that for an overlapping
  // copy (-Wrestrict), which fails a Release build with -Werror.
  std::string name = "F";
  if (code >= key::F1 && code <= key::F10) return name += std::to_string(code - key::F1 + 1);
  if (code >= key::Ctrl('A') && code <= key::Ctrl('Z')) return "Ctrl-" + std::string(1, code - 512);
  if (code >= key::Alt('A') && code <= key::Alt('Z')) return "Alt-" + std::string(1, code - 1024);
  if (code > 0x20 && code < 0x7f) return "'" + std::string(1, static_cast<char>(code)) + "'";
  return "char";
}

std::string describe(const Decoded& d, std::size_t input_size) {
  const std::size_t used = d.kind != Decoded::kNeedMore && d.used == kAll ? input_size : d.used;
  const std::string bytes = ", " + std::to_string(used) + " bytes";
  switch (d.kind) {
    case Decoded::kNeedMore:
      return "need more" + (used != 0 ? bytes : "");
    case Decoded::kKey:
      return key_name(d.key) + " (" + std::to_string(d.key) + ")" + bytes;
    case Decoded::kIgnore:
      return "ignore" + bytes;
    case Decoded::kUnmapped:
      return "unmapped" + bytes;
    case Decoded::kPasteStart:
      return "paste start" + bytes;
    case Decoded::kPasteEnd:
      return "paste end" + bytes;
  }
  return "?";
}

void expect_rows(std::span<const Row> rows, bool timed_out = false,
                 Source source = Source::kTyped) {
  for (const Row& row : rows) {
    EXPECT_EQ(describe(decode_key(row.bytes, timed_out, source), row.bytes.size()),
              describe(row.want, row.bytes.size()))
        << "input \"" << escaped(row.bytes) << "\"" << (timed_out ? " after the timeout" : "")
        << (source == Source::kPasted ? " in a paste" : "");
  }
}

// xterm and the many terminals that copy it (VTE, Konsole, foot, Alacritty,
// WezTerm, kitty's legacy mode), normal cursor key mode.
const Row kXterm[] = {
    {"\033[A", Key(key::Up)},     {"\033[B", Key(key::Down)},    {"\033[C", Key(key::Right)},
    {"\033[D", Key(key::Left)},   {"\033[H", Key(key::Home)},    {"\033[F", Key(key::End)},
    {"\033[2~", Key(key::Ins)},   {"\033[3~", Key(key::Del)},    {"\033[5~", Key(key::PgUp)},
    {"\033[6~", Key(key::PgDn)},  {"\033OP", Key(key::F(1))},    {"\033OQ", Key(key::F(2))},
    {"\033OR", Key(key::F(3))},   {"\033OS", Key(key::F(4))},    {"\033[15~", Key(key::F(5))},
    {"\033[17~", Key(key::F(6))}, {"\033[18~", Key(key::F(7))},  {"\033[19~", Key(key::F(8))},
    {"\033[20~", Key(key::F(9))}, {"\033[21~", Key(key::F(10))}, {"\033[Z", Key(key::ShiftTab)},
    {"\033[23~", Ignore()},  // F11
    {"\033[24~", Ignore()},  // F12
};

// xterm with modifiers: CSI 1;m X and CSI n;m ~ (m = 1 + Shift 1, Alt 2, Ctrl 4).
const Row kXtermModifiers[] = {
    {"\033[1;5D", Key(key::CtrlLeft)}, {"\033[1;5C", Key(key::CtrlRight)},
    {"\033[1;5H", Key(key::CtrlHome)}, {"\033[1;5F", Key(key::CtrlEnd)},
    {"\033[5;5~", Key(key::CtrlPgUp)}, {"\033[6;5~", Key(key::CtrlPgDn)},
    {"\033[1;6D", Key(key::CtrlLeft)},  // Ctrl-Shift
    {"\033[1;2A", Key(key::Up)},        // Shift leaves a cursor key as it is
    {"\033[1;2F", Key(key::End)},      {"\033[2;2~", Key(key::Ins)},
    {"\033[1;5A", Ignore()},                                     // Ctrl-Up: no code
    {"\033[1;3D", Ignore()},                                     // Alt-Left
    {"\033[1;9D", Ignore()},                                     // Meta-Left
    {"\033[3;5~", Ignore()},                                     // Ctrl-Del
    {"\033[1;2P", Ignore()},                                     // Shift-F1
    {"\033[15;5~", Ignore()},                                    // Ctrl-F5
    {"\033[1;2Z", Key(key::ShiftTab)}, {"\033[1;5Z", Ignore()},  // Ctrl-Shift-Tab
    {"\033O5D", Key(key::CtrlLeft)},  // older forms with the modifier alone
    {"\033[5D", Key(key::CtrlLeft)},
};

// xterm application cursor and keypad mode (smkx), and PuTTY's keypad.
const Row kXtermApplication[] = {
    {"\033OA", Key(key::Up)},
    {"\033OB", Key(key::Down)},
    {"\033OC", Key(key::Right)},
    {"\033OD", Key(key::Left)},
    {"\033OH", Key(key::Home)},
    {"\033OF", Key(key::End)},
    {"\033OM", Key(key::Enter)},
    {"\033Oj", Key(key::KeypadStar)},
    {"\033Ok", Key(key::KeypadPlus)},
    {"\033Om", Key(key::KeypadMinus)},
    {"\033Ol", Key(key::KeypadPlus)},
    {"\033On", Key('.')},
    {"\033Oo", Key('/')},
    {"\033OX", Key('=')},
    {"\033Op", Key('0')},
    {"\033Ot", Key('4')},
    {"\033Oy", Key('9')},
    {"\033O2j", Key(key::KeypadStar)},
    {"\033O5j", Ignore()},
    {"\033OE", Ignore()},  // keypad 5
};

// xterm modifyOtherKeys at level 2 (CSI >4;2m), as xterm 379 sends it: the
// key as typed with the modifiers but Ctrl and Alt, so Shift is already in it.
const Row kXtermModifyOtherKeys[] = {
    {"\033[27;5;13~", Key(key::CtrlEnter)},
    {"\033[27;5;27~", Key(key::CtrlEsc)},
    {"\033[27;2;27~", Key(key::ShiftEsc)},
    {"\033[27;6;27~", Key(key::CtrlEsc)},
    {"\033[27;2;9~", Key(key::ShiftTab)},
    {"\033[27;2;13~", Key(key::Enter)},
    {"\033[27;2;127~", Key(key::Backspace)},  // Shift-Backspace
    {"\033[27;2;65~", Key('A')},              // Shift-A
    {"\033[27;2;90~", Key('Z')},
    {"\033[27;2;97~", Key('a')},  // Shift-A with Caps Lock on
    {"\033[27;2;64~", Key('@')},
    {"\033[27;2;123~", Key('{')},
    {"\033[27;2;126~", Key('~')},
    {"\033[27;2;32~", Key(' ')},      // Shift-Space
    {"\033[27;2;209~", Key(165)},     // Shift with n tilde: N tilde
    {"\033[27;2;8364~", Unmapped()},  // a euro sign typed with Shift
    {"\033[27;5;97~", Key(key::Ctrl('A'))},
    {"\033[27;5;65~", Key(key::Ctrl('A'))},   // Caps Lock on
    {"\033[27;6;65~", Key(key::Ctrl('A'))},   // Ctrl-Shift
    {"\033[27;5;99~", Key(key::CtrlEsc)},     // Ctrl-C
    {"\033[27;6;67~", Key(key::CtrlEsc)},     // Ctrl-Shift-C
    {"\033[27;5;106~", Key(key::CtrlEnter)},  // Ctrl-J
    {"\033[27;5;74~", Key(key::CtrlEnter)},   // Ctrl-J with Caps Lock on
    {"\033[27;5;109~", Key(key::Ctrl('M'))},  // Ctrl-M, Ctrl-I, Ctrl-H: their own
    {"\033[27;5;105~", Key(key::Ctrl('I'))},  // codes, as on the PC, not Enter,
    {"\033[27;5;104~", Key(key::Ctrl('H'))},  // Tab and Backspace
    {"\033[27;3;97~", Key(key::Alt('A'))},
    {"\033[27;4;65~", Key(key::Alt('A'))},  // Alt-Shift
    {"\033[27;3;120~", Key(key::Alt('X'))},
    {"\033[27;5;9~", Ignore()},    // Ctrl-Tab
    {"\033[27;5;8~", Ignore()},    // Ctrl-Backspace
    {"\033[27;5;49~", Ignore()},   // Ctrl-1
    {"\033[27;3;49~", Ignore()},   // Alt-1
    {"\033[27;5;32~", Ignore()},   // Ctrl-Space
    {"\033[27;5;91~", Ignore()},   // Ctrl-[
    {"\033[27;7;97~", Ignore()},   // Ctrl-Alt-A
    {"\033[27;9;97~", Ignore()},   // Meta-A
    {"\033[27;5;233~", Ignore()},  // Ctrl with e acute
    {"\033[27;5~", Ignore()},      // no key number
};

// The same keys in xterm's formatOtherKeys form (CSI key;m u), which tmux
// also sends once the terminal outside it reports them so.
const Row kXtermFormatOtherKeys[] = {
    {"\033[13;5u", Key(key::CtrlEnter)},
    {"\033[27;5u", Key(key::CtrlEsc)},
    {"\033[27;2u", Key(key::ShiftEsc)},
    {"\033[13;2u", Key(key::Enter)},
    {"\033[127;2u", Key(key::Backspace)},
    {"\033[65;2u", Key('A')},
    {"\033[97;2u", Key('a')},  // Shift-A with Caps Lock on
    {"\033[64;2u", Key('@')},
    {"\033[123;2u", Key('{')},
    {"\033[32;2u", Key(' ')},
    {"\033[49;2u", Key('1')},  // a layout with a shifted 1
    {"\033[97;5u", Key(key::Ctrl('A'))},
    {"\033[65;5u", Key(key::Ctrl('A'))},
    {"\033[65;6u", Key(key::Ctrl('A'))},
    {"\033[99;5u", Key(key::CtrlEsc)},
    {"\033[106;5u", Key(key::CtrlEnter)},
    {"\033[97;3u", Key(key::Alt('A'))},
    {"\033[9;5u", Ignore()},
    {"\033[49;5u", Ignore()},
};

// kitty keyboard protocol, disambiguate (CSI >1u), and what its further
// flags add: events, alternate keys, text.
const Row kKitty[] = {
    {"\033[27u", Key(key::Esc)},
    {"\033[13u", Key(key::Enter)},
    {"\033[9u", Key(key::Tab)},
    {"\033[127u", Key(key::Backspace)},
    {"\033[13;5u", Key(key::CtrlEnter)},
    {"\033[13;2u", Key(key::Enter)},
    {"\033[27;5u", Key(key::CtrlEsc)},
    {"\033[27;2u", Key(key::ShiftEsc)},
    {"\033[27;6u", Key(key::CtrlEsc)},
    {"\033[27;3u", Ignore()},  // Alt-Esc
    {"\033[9;2u", Key(key::ShiftTab)},
    {"\033[9;5u", Ignore()},    // Ctrl-Tab
    {"\033[127;5u", Ignore()},  // Ctrl-Backspace
    {"\033[97;5u", Key(key::Ctrl('A'))},
    {"\033[122;5u", Key(key::Ctrl('Z'))},
    {"\033[97;6u", Key(key::Ctrl('A'))},
    {"\033[97;3u", Key(key::Alt('A'))},
    {"\033[97;4u", Key(key::Alt('A'))},
    {"\033[99;5u", Key(key::CtrlEsc)},        // Ctrl-C
    {"\033[106;5u", Key(key::CtrlEnter)},     // Ctrl-J
    {"\033[105;5u", Key(key::Ctrl('I'))},     // told from Tab, as on the PC
    {"\033[1089::99;5u", Key(key::CtrlEsc)},  // Ctrl with Cyrillic es on the C key
    {"\033[97;69u", Key(key::Ctrl('A'))},     // Caps Lock on
    {"\033[97;133u", Key(key::Ctrl('A'))},    // Num Lock on
    {"\033[97;7u", Ignore()},                 // Ctrl-Alt-A
    {"\033[97;9u", Ignore()},                 // Super-A
    {"\033[49;5u", Ignore()},                 // Ctrl-1
    {"\033[P", Key(key::F(1))},
    {"\033[Q", Key(key::F(2))},
    {"\033[13~", Key(key::F(3))},
    {"\033[R", Key(key::F(3))},
    {"\033[S", Key(key::F(4))},
    {"\033[1;5P", Ignore()},
    {"\033[57376u", Ignore()},    // F13
    {"\033[57441;2u", Ignore()},  // left Shift alone
    {"\033[57399u", Key('0')},
    {"\033[57408u", Key('9')},
    {"\033[57409u", Key('.')},
    {"\033[57411u", Key(key::KeypadStar)},
    {"\033[57412u", Key(key::KeypadMinus)},
    {"\033[57413u", Key(key::KeypadPlus)},
    {"\033[57414u", Key(key::Enter)},
    {"\033[57414;5u", Key(key::CtrlEnter)},
    {"\033[57417;5u", Key(key::CtrlLeft)},
    {"\033[57423u", Key(key::Home)},
    {"\033[57426u", Key(key::Del)},
    {"\033[57427~", Ignore()},  // keypad 5
    {"\033[E", Ignore()},
    {"\033[97;5:1u", Key(key::Ctrl('A'))},
    {"\033[97;5:2u", Key(key::Ctrl('A'))},  // repeat
    {"\033[97;5:3u", Ignore()},             // release
    {"\033[1;1:3A", Ignore()},
    {"\033[1;5:2D", Key(key::CtrlLeft)},
    {"\033[5;5:3~", Ignore()},
    {"\033[97u", Key('a')},
    {"\033[97;65u", Key('A')},  // Caps Lock
    {"\033[97;66u", Key('a')},  // Shift with Caps Lock
    {"\033[97:65;2u", Key('A')},
    {"\033[49:33;2u", Key('!')},
    {"\033[49;130u", Ignore()},     // Shift-1 without its shifted character (Num Lock on)
    {"\033[233u", Key(130)},        // e acute
    {"\033[97;;229u", Key(134)},    // Option-A types a ring
    {"\033[0;;8364u", Unmapped()},  // a euro sign
};

// VT220, and what screen and tmux send (TERM=screen, screen-256color, tmux-256color).
const Row kVt220ScreenTmux[] = {
    {"\033[1~", Key(key::Home)},
    {"\033[4~", Key(key::End)},
    {"\033[2~", Key(key::Ins)},
    {"\033[3~", Key(key::Del)},
    {"\033[5~", Key(key::PgUp)},
    {"\033[6~", Key(key::PgDn)},
    {"\033OP", Key(key::F(1))},
    {"\033OS", Key(key::F(4))},
    {"\033[11~", Key(key::F(1))},
    {"\033[12~", Key(key::F(2))},
    {"\033[13~", Key(key::F(3))},
    {"\033[14~", Key(key::F(4))},
    {"\033[21~", Key(key::F(10))},
    {"\033[25~", Ignore()},             // VT220 F13
    {"\033[1;5~", Key(key::CtrlHome)},  // Ctrl-Find
    {"\033[1;5H", Key(key::CtrlHome)},
    {"\033[4;5~", Key(key::CtrlEnd)},
    {"\033[1;5D", Key(key::CtrlLeft)},
    {"\033[5;5~", Key(key::CtrlPgUp)},
    {"\033[27;5;13~", Key(key::CtrlEnter)},  // tmux extended-keys
    {"\033[13;5u", Key(key::CtrlEnter)},     // tmux extended-keys-format csi-u
    {"\033[Z", Key(key::ShiftTab)},
};

// rxvt and urxvt: $ Shift, ^ Ctrl, @ Ctrl-Shift.
const Row kRxvt[] = {
    {"\033[7~", Key(key::Home)},
    {"\033[8~", Key(key::End)},
    {"\033[7^", Key(key::CtrlHome)},
    {"\033[8^", Key(key::CtrlEnd)},
    {"\033[5^", Key(key::CtrlPgUp)},
    {"\033[6^", Key(key::CtrlPgDn)},
    {"\033[7@", Key(key::CtrlHome)},
    {"\033[7$", Key(key::Home)},
    {"\033[5$", Key(key::PgUp)},
    {"\033Od", Key(key::CtrlLeft)},
    {"\033Oc", Key(key::CtrlRight)},
    {"\033Oa", Ignore()},  // Ctrl-Up
    {"\033Ob", Ignore()},  // Ctrl-Down
    {"\033[a", Key(key::Up)},
    {"\033[b", Key(key::Down)},
    {"\033[c", Key(key::Right)},
    {"\033[d", Key(key::Left)},
    {"\033[11~", Key(key::F(1))},
    {"\033[15~", Key(key::F(5))},
    {"\033[2^", Ignore()},   // Ctrl-Ins
    {"\033[11^", Ignore()},  // Ctrl-F1
    {"\033[23~", Ignore()},  // Shift-F1
    {"\033[23$", Ignore()},
};

// The Linux console (TERM=linux).
const Row kLinuxConsole[] = {
    {"\033[[A", Key(key::F(1))},   {"\033[[B", Key(key::F(2))}, {"\033[[C", Key(key::F(3))},
    {"\033[[D", Key(key::F(4))},   {"\033[[E", Key(key::F(5))}, {"\033[17~", Key(key::F(6))},
    {"\033[21~", Key(key::F(10))}, {"\033[1~", Key(key::Home)}, {"\033[4~", Key(key::End)},
    {"\033[G", Ignore()},    // keypad 5
    {"\033[25~", Ignore()},  // Shift-F3
    {"\033[[Z", Ignore()},
};

// Bytes that are a key on their own, and the second bindings.
const Row kPlainBytes[] = {
    {"\r", Key(key::Enter)},
    {"\n", Key(key::CtrlEnter)},  // second binding
    {"\x03", Key(key::CtrlEsc)},  // second binding
    {"\t", Key(key::Tab)},
    {"\x7f", Key(key::Backspace)},
    {"\b", Key(key::Backspace)},
    {"\x01", Key(key::Ctrl('A'))},
    {"\x0b", Key(key::Ctrl('K'))},
    {"\x1a", Key(key::Ctrl('Z'))},
    {"\0"sv, Ignore()},
    {"\x1c", Ignore()},
    {"\x1f", Ignore()},
    {" ", Key(' ')},
    {"a", Key('a')},
    {"~", Key('~')},
    {"\r\n", Key(key::Enter, 1)},
};

// Alt as ESC in front of the key ("meta sends escape").
const Row kMetaSendsEscape[] = {
    {"\033a", Key(key::Alt('A'))},
    {"\033A", Key(key::Alt('A'))},
    {"\033z", Key(key::Alt('Z'))},
    {"\0331", Ignore()},     // Alt-1: no code
    {"\033\r", Ignore()},    // Alt-Enter
    {"\033\x7f", Ignore()},  // Alt-Backspace
    {"\033\033", Key(key::Esc, 1)},
    {"\033\033[A", Key(key::Esc, 1)},
    {"\033é", Key(key::Esc, 1)},
    {"\033O\r", Key(key::Alt('O'), 2)},
    {"\033P\033[A", Key(key::Alt('P'), 2)},
};

const Row kUtf8[] = {
    {"é", Key(130)},
    {"ñ", Key(164)},
    {"Ñ", Key(165)},
    {"ü", Key(129)},
    {"£", Key(156)},
    {"ß", Key(225)},
    {"½", Key(171)},
    {"░", Key(176)},
    {"█", Key(219)},
    {"α", Key(224)},
    {"⌂", Key(127)},
    {"\xc2\xa0", Key(255)},  // no-break space
    {"€", Unmapped()},
    {"😀", Unmapped()},
    {"☺", Unmapped()},       // the glyph of 0x01, a control code, not a key
    {"\xc2\x85", Ignore()},  // a C1 control code
    {"é!", Key(130, 2)},
    {"\x80", Ignore()},
    {"\xff", Ignore()},
    {"\xf5", Ignore()},
    {"\xc0\x80", Ignore(1)},          // overlong
    {"\xe0\x80\x80", Ignore(1)},      // overlong
    {"\xed\xa0\x80", Ignore(1)},      // surrogate
    {"\xf4\x90\x80\x80", Ignore(1)},  // past U+10FFFF
    {"\xc3"
     "A",
     Ignore(1)},
    {"\xe2\x82"
     "A",
     Ignore(2)},
    {"\xc3", kMore},
    {"\xf0\x9f\x98", kMore},
};

// Reports, replies and broken sequences: skipped whole, never a stray key.
const Row kGarbage[] = {
    {"\033[<0;10;5M", Ignore()},  // SGR mouse
    {"\033[<0;10;5m", Ignore()},
    {"\033[M !!", Ignore()},  // X10 mouse
    {"\033[M \xff\xff", Ignore()},
    {"\033[32;10;5M", Ignore()},  // urxvt mouse
    {"\033[I", Ignore()},         // focus in
    {"\033[O", Ignore()},         // focus out
    {"\033[12;40R", Ignore()},    // cursor position
    {"\033[1;5R", Ignore()},      // cursor position, or Ctrl-F3
    {"\033[?62;22c", Ignore()},   // device attributes
    {"\033[?1u", Ignore()},       // kitty flags
    {"\033[?2026;2$y", Ignore()},
    {"\033[4;2$y", Ignore()},
    {"\033[200;5~", Ignore()},  // no paste bracket
    {"\033]11;rgb:ffff/ffff/ffff\033\\", Ignore()},
    {"\033]11;rgb:0000/0000/0000\a", Ignore()},
    {"\033P>|XTerm(380)\033\\", Ignore()},
    {"\033_Gi=1;OK\033\\", Ignore()},
    {"\033]0;title\033[A", Ignore(9)},
    {"\033[1;\033[A", Ignore(4)},
    {"\033[12\x80", Ignore(4)},
    {"\033[1 q", Ignore()},
    {"\033[$1~", Ignore(3)},
    {"\033[1;2;3;4;5u", Ignore()},
    {"\033[99999999999999999999~", Ignore()},
    {"\033[4294967297u", Ignore()},
    {"\033[2000000u", Ignore()},
    {"\033[[x", Ignore()},
    {"\033[[\r", Ignore(3)},
};

// Bracketed paste (CSI ?2004h): the brackets, whatever the bytes are read as.
const Row kPasteBrackets[] = {
    {"\033[200~", PasteStart()},
    {"\033[201~", PasteEnd()},
    {"\033[200~a", PasteStart(6)},
    {"\033[201~\n", PasteEnd(6)},
};

// Inside a paste's brackets: text, its line breaks Enter (a typed LF is
// Ctrl-Enter, which would store a form at a paste's first line).
const Row kPasted[] = {
    {"\n", Key(key::Enter)},
    {"\r\n", Key(key::Enter)},
    {"\r", kMore},  // the start of CR LF
    {"\rx", Key(key::Enter, 1)},
    {"\r\r\n", Key(key::Enter, 1)},
    {"\n\r", Key(key::Enter, 1)},
    {"\t", Key(key::Tab)},
    {"a", Key('a')},
    {" ", Key(' ')},
    {"é", Key(130)},
    {"€", Unmapped()},
    {"\x03", Ignore()},  // not Ctrl-Esc: no control byte of a text abandons a screen
    {"\x7f", Ignore()},
    {"\b", Ignore()},
    {"\x01", Ignore()},
    {"\x1c", Ignore()},
    {"\033[201~", PasteEnd()},
    {"\033[200~", PasteStart()},
    // Terminals drop ESC from what they paste: a sequence is a key pressed.
    {"\033[A", Key(key::Up)},
    {"\033[27;5u", Key(key::CtrlEsc)},
    {"\033", kMore},
};

TEST(DecodeKey, PasteBrackets) {
  expect_rows(kPasteBrackets);
  expect_rows(kPasteBrackets, false, Source::kPasted);
}

TEST(DecodeKey, PastedTextTypesAndItsLineBreaksAreEnter) {
  expect_rows(kPasted, false, Source::kPasted);
  const Row timed_out[] = {
      {"\r", Key(key::Enter)},
      {"\033", Key(key::Esc)},  // pressed during a paste, or after one whose end was lost
  };
  expect_rows(timed_out, true, Source::kPasted);
}

TEST(DecodeKey, Xterm) {
  expect_rows(kXterm);
}
TEST(DecodeKey, XtermModifiers) {
  expect_rows(kXtermModifiers);
}
TEST(DecodeKey, XtermApplicationMode) {
  expect_rows(kXtermApplication);
}
TEST(DecodeKey, XtermModifyOtherKeys) {
  expect_rows(kXtermModifyOtherKeys);
}
TEST(DecodeKey, XtermFormatOtherKeys) {
  expect_rows(kXtermFormatOtherKeys);
}

// Every printable ASCII character types itself in each form a terminal may
// send it in: the plain byte, and with Shift held, modifyOtherKeys' and
// formatOtherKeys' forms.
TEST(DecodeKey, EveryPrintableTypesItselfWithAndWithoutShift) {
  for (int c = 0x20; c < 0x7f; ++c) {
    const std::string n = std::to_string(c);
    const std::string forms[] = {std::string(1, static_cast<char>(c)), "\033[27;2;" + n + "~",
                                 "\033[" + n + ";2u"};
    for (const std::string& bytes : forms) {
      EXPECT_EQ(describe(decode_key(bytes, false), bytes.size()), describe(Key(c), bytes.size()))
          << "input \"" << escaped(bytes) << "\"";
    }
  }
}
TEST(DecodeKey, Kitty) {
  expect_rows(kKitty);
}
TEST(DecodeKey, Vt220ScreenTmux) {
  expect_rows(kVt220ScreenTmux);
}
TEST(DecodeKey, Rxvt) {
  expect_rows(kRxvt);
}
TEST(DecodeKey, LinuxConsole) {
  expect_rows(kLinuxConsole);
}
TEST(DecodeKey, PlainBytesAndSecondBindings) {
  expect_rows(kPlainBytes);
}
TEST(DecodeKey, MetaSendsEscape) {
  expect_rows(kMetaSendsEscape);
}
TEST(DecodeKey, Utf8) {
  expect_rows(kUtf8);
}
TEST(DecodeKey, UnknownAndBrokenSequences) {
  expect_rows(kGarbage);
}

TEST(DecodeKey, LongSequencesAreCutAtTheirBound) {
  const std::string csi = "\033[" + std::string(100, '1') + "~";
  const std::string osc = "\033]" + std::string(400, 'x') + "\a";
  const std::string osc_at_bound = "\033]" + std::string(kMaxStringBytes - 3, 'x') + "\033\\";
  const Row rows[] = {
      {csi, Ignore(kMaxSequenceBytes)},
      {std::string_view(csi).substr(0, kMaxSequenceBytes - 1), kMore},
      {osc, Ignore(kMaxStringBytes)},
      {std::string_view(osc).substr(0, kMaxStringBytes - 1), kMore},
      {osc_at_bound, Ignore(kMaxStringBytes - 1)},  // no room for the ST: the ESC is read anew
  };
  expect_rows(rows);
}

TEST(DecodeKey, WaitsForTheRestBeforeTheTimeout) {
  const Row rows[] = {
      {"\033", kMore},     {"\033[", kMore},    {"\033[1;5", kMore}, {"\033O", kMore},
      {"\033O5", kMore},   {"\033P", kMore},    {"\033]11;", kMore}, {"\033[[", kMore},
      {"\033[M a", kMore}, {"\xe2\x82", kMore},
  };
  expect_rows(rows);
}

TEST(DecodeKey, TimeoutSettlesWhatWaits) {
  const Row rows[] = {
      {"\033", Key(key::Esc)},
      {"\033O", Key(key::Alt('O'))},  // the pair alone is Alt with the letter
      {"\033P", Key(key::Alt('P'))},
      {"\033[", Ignore()},             // Alt-[
      {"\033[1;5", Key(key::Esc, 1)},  // unfinished: Esc, the rest read anew
      {"\033O5", Key(key::Esc, 1)},
      {"\033[[", Key(key::Esc, 1)},
      {"\033]11;rgb", Key(key::Esc, 1)},
      {"\033[M a", Key(key::Esc, 1)},
      {"\xc3", Ignore()},
      {"\xe2\x82", Ignore()},
      {"\033[A", Key(key::Up)},  // complete results stay as they are
      {"\033a", Key(key::Alt('A'))},
      {"\033\033", Key(key::Esc, 1)},
  };
  expect_rows(rows, true);
}

void expect_prefixes_wait(std::span<const Row> table, Source source) {
  for (const Row& row : table) {
    if (row.want.kind == Decoded::kNeedMore || row.want.used != kAll) continue;
    for (std::size_t n = 1; n < row.bytes.size(); ++n) {
      const std::string_view prefix = row.bytes.substr(0, n);
      EXPECT_EQ(describe(decode_key(prefix, false, source), n), describe(kMore, n))
          << "prefix \"" << escaped(prefix) << "\" of \"" << escaped(row.bytes) << "\""
          << (source == Source::kPasted ? " in a paste" : "");
    }
  }
}

// A sequence arriving byte by byte waits until its last byte.
TEST(DecodeKey, SplitInputWaitsUntilComplete) {
  const std::span<const Row> tables[] = {kXterm,
                                         kXtermModifiers,
                                         kXtermApplication,
                                         kXtermModifyOtherKeys,
                                         kXtermFormatOtherKeys,
                                         kKitty,
                                         kVt220ScreenTmux,
                                         kRxvt,
                                         kLinuxConsole,
                                         kMetaSendsEscape,
                                         kUtf8,
                                         kGarbage};
  for (const auto& table : tables) expect_prefixes_wait(table, Source::kTyped);
  expect_prefixes_wait(kPasteBrackets, Source::kTyped);
  expect_prefixes_wait(kPasteBrackets, Source::kPasted);
  expect_prefixes_wait(kPasted, Source::kPasted);
}

// The terminal's reading loop over one burst of input: what it hands on, the
// paste's brackets moving the source of the bytes after them.
std::vector<std::string> read_all(std::string_view bytes) {
  std::vector<std::string> out;
  Source source = Source::kTyped;
  while (!bytes.empty()) {
    Decoded d = decode_key(bytes, false, source);
    if (d.kind == Decoded::kNeedMore) d = decode_key(bytes, true, source);
    if (d.kind == Decoded::kPasteStart) source = Source::kPasted;
    if (d.kind == Decoded::kPasteEnd) source = Source::kTyped;
    if (d.kind == Decoded::kKey || d.kind == Decoded::kUnmapped) {
      out.push_back(describe(d, bytes.size()));
    }
    bytes.remove_prefix(d.used);
  }
  return out;
}

TEST(DecodeKey, ReadsABurstKeyByKey) {
  const std::vector<std::string> want = {
      "'h' (104), 1 bytes",       "char (130), 2 bytes",  "unmapped, 3 bytes",
      "Ctrl-Left (285), 6 bytes", "Enter (257), 1 bytes", "Esc (256), 1 bytes",
      "'[' (91), 1 bytes",        "'1' (49), 1 bytes",
  };
  EXPECT_EQ(read_all("\033[200~hé€\033[201~\033[<0;3;4M\033[1;5D\r\033[1"), want);
}

// Lines pasted with any line break become Enter; LF typed after the paste
// is Ctrl-Enter again.
TEST(DecodeKey, ReadsAPasteAsTextAndEnter) {
  const std::vector<std::string> want = {
      "'a' (97), 1 bytes",         "Enter (257), 1 bytes", "'b' (98), 1 bytes",
      "Enter (257), 2 bytes",      "'c' (99), 1 bytes",    "Enter (257), 1 bytes",
      "Tab (259), 1 bytes",        "'d' (100), 1 bytes",   "Enter (257), 1 bytes",
      "Ctrl-Enter (280), 1 bytes",
  };
  EXPECT_EQ(read_all("\033[200~a\nb\r\nc\r\td\x03\r\033[201~\n"), want);
}

}  // namespace
}  // namespace cz
