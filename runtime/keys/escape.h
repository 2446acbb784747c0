// Escape sequences at the front of the bytes, for runtime/keys/decode.cpp.
//
// Each function is given bytes that start with ESC and the introducer byte
// named below and answers as decode_key does, without knowing about the
// timeout: kNeedMore while the sequence may still grow (never past
// kMaxSequenceBytes or kMaxStringBytes), kKey, kIgnore or a paste's bracket
// (kPasteStart, kPasteEnd) for the whole sequence once it has ended, kIgnore
// up to the first byte that cannot belong to it when it breaks off. kIgnore
// with used 2 thus means that the introducer stands alone: the caller reads
// the pair as Alt with that byte.
#pragma once

#include <string_view>

#include "runtime/keys/decoded.h"

namespace cz::keydecode {

// ESC [ : CSI, with the Linux console's "ESC [ [ A" and X10 mouse reports.
Decoded csi_sequence(std::string_view bytes);

// ESC O : SS3, the application cursor keys, keypad and F1-F4.
Decoded ss3_sequence(std::string_view bytes);

// ESC ] (OSC), ESC P (DCS), ESC _ (APC), ESC ^ (PM): strings a terminal
// sends only as answers; they end with ST (ESC \) or BEL.
Decoded control_string(std::string_view bytes);

}  // namespace cz::keydecode
