// Turning the bytes a terminal sends into key codes (runtime/keys.h).
//
// decode_key is a pure function: the bytes received so far and whether the
// short wait after them has run out go in; one key (or nothing yet) comes out.
// The caller keeps the unread bytes, calls again with more bytes, or, when no
// byte has arrived within kEscTimeoutMs, calls with timed_out = true so that a
// lone Esc is told from the start of a sequence.
#pragma once

#include <cstddef>
#include <string_view>

namespace cz {

inline constexpr int kEscTimeoutMs = 25;

struct Decoded {
  enum Kind {
    kNeedMore,  // the bytes may be the start of a sequence: wait for more or the timeout
    kKey,       // `key` was decoded from the first `used` bytes
    kIgnore,    // the first `used` bytes mean no key (an unknown or unwanted sequence)
    kUnmapped,  // the first `used` bytes are a character code page 437 lacks: beep
  };
  Kind kind = kNeedMore;
  int key = 0;
  std::size_t used = 0;
};

// REQUIRES: !bytes.empty().
Decoded decode_key(std::string_view bytes, bool timed_out);

}  // namespace cz
