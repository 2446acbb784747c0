// The terminal's key reader: bytes from the input file descriptor, cut into
// keys by decode_key (runtime/keys/keys.h). It owns the bytes received but not
// yet decoded and the time the last of them arrived, which tells a lone Esc
// from the start of a sequence: bytes that may still grow into a sequence are
// decoded as they stand once kEscTimeoutMs has passed without another byte.
// It also owns whether the bytes are inside a paste's brackets, which decide
// how a line break reads (Enter there, LF Ctrl-Enter when typed).
//
// The reader knows nothing of curses; the Terminal (runtime/terminal/terminal.h) beeps
// for unmapped characters, redraws on a wake-up and ends the program at the
// end of input.
#pragma once

#include <chrono>
#include <string>

#include "runtime/keys/keys.h"

namespace cz {

class KeyReader {
 public:
  struct Event {
    enum Kind {
      kKey,       // `key` holds the key code
      kUnmapped,  // a character code page 437 lacks was typed
      kWake,      // the wake-up descriptor became readable (the caller drains it)
      kEnd,       // the input ended (end of file or a read error: the terminal went away)
      kTimeout,   // no complete key within the time asked for
    };
    Kind kind = kTimeout;
    int key = 0;
  };

  // REQUIRES: `in_fd` stays open while the reader is used. `wake_fd` (or -1
  // for none) is watched beside it.
  KeyReader(int in_fd, int wake_fd);

  // Returns the next event, waiting at most `timeout_ms` milliseconds for
  // bytes (-1: as long as it takes; 0: only what has already arrived). A key
  // whose first bytes have arrived is always finished: it waits up to
  // kEscTimeoutMs after its last byte for the rest, even with timeout_ms 0.
  Event next(int timeout_ms);

  // Bytes received and not yet turned into keys.
  const std::string& pending() const { return pending_; }

 private:
  using Clock = std::chrono::steady_clock;

  // One event from the bytes already held, or kTimeout when they are (the
  // start of) an incomplete sequence that has not yet timed out.
  Event decode_pending(bool force_timeout);
  // Reads what the input holds; false at its end.
  bool read_input();

  int in_fd_;
  int wake_fd_;
  std::string pending_;
  Source source_ = Source::kTyped;  // kPasted between a paste's brackets
  Clock::time_point last_byte_{};
  bool ended_ = false;
};

}  // namespace cz
