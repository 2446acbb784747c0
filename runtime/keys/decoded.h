// The answer of the key decoder, shared by the decoder's pieces
// (runtime/keys/decode.cpp, escape.cpp, press.cpp) and its callers through
// runtime/keys/keys.h.
#pragma once

#include <cstddef>

namespace cz {

inline constexpr int kEscTimeoutMs = 25;

// An escape sequence (CSI, SS3) not ended within this many bytes is skipped:
// garbage cannot hold up the input.
inline constexpr std::size_t kMaxSequenceBytes = 64;
// The same bound for control strings (OSC, DCS, APC, PM), which carry text.
// No result needs more bytes than this: a reader that keeps this many unread
// bytes always gets an answer other than kNeedMore.
inline constexpr std::size_t kMaxStringBytes = 256;

// Where the bytes come from: typed on the keyboard, or pasted, between the
// brackets a terminal puts around a paste once it is asked to (CSI ?2004h).
enum class Source { kTyped, kPasted };

struct Decoded {
  enum Kind {
    kNeedMore,    // the bytes may be the start of a sequence: wait for more or the timeout
    kKey,         // `key` was decoded from the first `used` bytes
    kIgnore,      // the first `used` bytes mean no key (an unknown or unwanted sequence)
    kUnmapped,    // the first `used` bytes are a character code page 437 lacks: beep
    kPasteStart,  // the first `used` bytes open a paste (CSI 200~): what follows is pasted
    kPasteEnd,    // the first `used` bytes close it (CSI 201~): what follows is typed
  };
  Kind kind = kNeedMore;
  int key = 0;           // kKey only; 0 otherwise
  std::size_t used = 0;  // 0 for kNeedMore; otherwise 1 .. bytes.size()
};

}  // namespace cz
