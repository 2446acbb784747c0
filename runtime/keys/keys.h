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
// focus, cursor position, query answers) are skipped whole.
//
// A paste is text, not keys. Between the brackets of a paste (CSI 200~ and
// CSI 201~) the characters type themselves and Tab is Tab, as typed; a line
// break, CR, LF or CR LF, is Enter, never the Ctrl-Enter that LF is when
// typed (a form would be stored at the first line of a paste); any other
// control byte is no key, so that a pasted ETX does not abandon a screen.
// Escape sequences read as they do outside: terminals drop ESC from what
// they paste, so a sequence there is a key pressed, and Esc and the cursor
// keys work even when a paste's closing bracket never comes. Which of the
// two the bytes are is the caller's state, moved by kPasteStart and
// kPasteEnd; the decoder itself keeps none.
//
// The reading loop (the terminal layer):
//
//     Decoded d = decode_key(unread, timed_out, source);
//     kNeedMore: wait up to kEscTimeoutMs for more bytes; none came:
//                call again with timed_out = true (never kNeedMore then)
//     otherwise: drop the first d.used bytes; kKey gives d.key,
//                kUnmapped beeps, kIgnore does nothing, kPasteStart and
//                kPasteEnd set the source of the bytes after them
//
// Enter must arrive as CR: the terminal layer turns off ICRNL, or Enter would
// read as LF, which is Ctrl-Enter here.
#pragma once

#include <string_view>

#include "runtime/keys/codes.h"
#include "runtime/keys/decoded.h"

namespace cz {

// Decodes the key at the front of `bytes`, which come from `source`.
// kNeedMore only when !timed_out and the bytes are a proper prefix of a
// sequence (in a paste, a CR may be the start of CR LF); more bytes never
// change a result that was not kNeedMore, and timed_out only settles what
// would otherwise wait. With timed_out an unfinished sequence gives Esc for
// its ESC alone (used 1); an unfinished UTF-8 character is ignored; a pasted
// CR is Enter.
// REQUIRES: !bytes.empty().
Decoded decode_key(std::string_view bytes, bool timed_out, Source source = Source::kTyped);

}  // namespace cz
