// Key codes: what the field loop and the procedures compare. Ordinary
// characters are their code page 437 byte, 32 to 255; every other key has a
// code of its own. The terminal decodes what it receives into these codes
// (runtime/keys/keys.h). Include runtime/keys/keys.h, not this file.
#pragma once

namespace cz::key {

inline constexpr int Esc = 256;
inline constexpr int Enter = 257;  // either Enter key
inline constexpr int Backspace = 258;
inline constexpr int Tab = 259;
inline constexpr int KeypadStar = 260;  // types a blank in an entry field
inline constexpr int Home = 261;
inline constexpr int Up = 262;
inline constexpr int PgUp = 263;
inline constexpr int KeypadMinus = 264;  // types "-"
inline constexpr int Left = 265;
inline constexpr int Right = 266;
inline constexpr int KeypadPlus = 267;  // types "+"
inline constexpr int End = 268;
inline constexpr int Down = 269;
inline constexpr int PgDn = 270;
inline constexpr int Ins = 271;
inline constexpr int Del = 272;
inline constexpr int ShiftEsc = 273;
inline constexpr int ShiftTab = 276;
inline constexpr int CtrlEsc = 279;
inline constexpr int CtrlEnter = 280;
inline constexpr int CtrlHome = 283;
inline constexpr int CtrlPgUp = 284;
inline constexpr int CtrlLeft = 285;
inline constexpr int CtrlRight = 286;
inline constexpr int CtrlEnd = 287;
inline constexpr int CtrlPgDn = 288;
inline constexpr int F1 = 2049;  // F1 .. F10 are 2049 .. 2058
inline constexpr int F10 = 2058;

constexpr int F(int n) {
  return F1 + n - 1;
}
// Ctrl or Alt with a letter: 512 or 1024 plus the capital letter's code.
constexpr int Ctrl(char letter) {
  return 512 + (letter >= 'a' && letter <= 'z' ? letter - 32 : letter);
}
constexpr int Alt(char letter) {
  return 1024 + (letter >= 'a' && letter <= 'z' ? letter - 32 : letter);
}

// A typed character (code page 437 byte) as opposed to a function key.
constexpr bool is_character(int code) {
  return code >= 32 && code <= 255;
}

}  // namespace cz::key
