// Keys: the codes the field loop and the procedures compare
// (runtime/keys/codes.h), and decode_key, which turns the bytes a terminal
// sends into them.
//
// decode_key is a pure function: the bytes received so far and whether the
// short wait after them has run out go in; one key (or nothing yet) comes out.
// The caller keeps the unread bytes, calls again with more bytes, or, when no
// byte has arrived within kEscTimeoutMs, calls with timed_out = true so that a
// lone Esc is told from the start of a sequence.
//
// What is understood, all at once and whatever TERM says: plain bytes and
// UTF-8; the escape sequences of xterm (both cursor key modes, the application
// keypad, modifiers as "CSI 1;m X" and "CSI n;m ~", modifyOtherKeys), of the
// kitty keyboard protocol, VT220, rxvt, the Linux console, screen and tmux;
// Alt as ESC before a letter. Replies and reports that are no key (mouse,
// focus, cursor position, paste brackets, query answers) are skipped whole.
//
// The reading loop (the terminal layer):
//
//     Decoded d = decode_key(unread, timed_out);
//     kNeedMore: wait up to kEscTimeoutMs for more bytes; none came:
//                call again with timed_out = true (never kNeedMore then)
//     otherwise: drop the first d.used bytes; kKey gives d.key,
//                kUnmapped beeps, kIgnore does nothing
//
// Enter must arrive as CR: the terminal layer turns off ICRNL, or Enter would
// read as LF, which is Ctrl-Enter here.
#pragma once

#include <string_view>

#include "runtime/keys/codes.h"
#include "runtime/keys/decoded.h"

namespace cz {

// Decodes the key at the front of `bytes`.
// kNeedMore only when !timed_out and the bytes are a proper prefix of a
// sequence; more bytes never change a result that was not kNeedMore, and
// timed_out only settles what would otherwise wait. With timed_out an
// unfinished sequence gives Esc for its ESC alone (used 1); an unfinished
// UTF-8 character is ignored.
// REQUIRES: !bytes.empty().
Decoded decode_key(std::string_view bytes, bool timed_out);

}  // namespace cz
