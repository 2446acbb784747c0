#include "runtime/terminal/input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "runtime/keys/keys.h"

namespace cz {
namespace {

constexpr std::chrono::milliseconds kEscTimeout{kEscTimeoutMs};

// Milliseconds left of `limit` since `since`, rounded up so a wait never ends
// before the limit; 0 once it has passed.
int millis_left(std::chrono::steady_clock::duration limit,
                std::chrono::steady_clock::time_point since) {
  const auto left = limit - (std::chrono::steady_clock::now() - since);
  if (left <= std::chrono::steady_clock::duration::zero()) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

}  // namespace

KeyReader::KeyReader(int in_fd, int wake_fd) : in_fd_(in_fd), wake_fd_(wake_fd) {}

KeyReader::Event KeyReader::next(int timeout_ms) {
  const auto start = Clock::now();
  bool esc_wait_over = false;
  for (;;) {
    if (!pending_.empty()) {
      Event e = decode_pending(esc_wait_over);
      if (e.kind != Event::kTimeout) return e;
    } else if (ended_) {
      return {Event::kEnd};
    }
    esc_wait_over = false;

    // Wait for the caller's limit; but a key that has begun to arrive is
    // waited for until it is whole or its time is up, even past that limit,
    // since the time its first bytes arrived is not known when they were
    // waiting before this call.
    int wait = timeout_ms < 0 ? -1 : millis_left(std::chrono::milliseconds(timeout_ms), start);
    const bool esc_wait = !pending_.empty();
    if (esc_wait) wait = millis_left(kEscTimeout, last_byte_);

    pollfd fds[2] = {{in_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    const int n = poll(fds, wake_fd_ >= 0 ? 2 : 1, wait);
    if (n < 0) {
      if (errno == EINTR) continue;  // a signal; SIGWINCH also shows up on wake_fd
      ended_ = true;
      continue;
    }
    if (n == 0) {
      if (!esc_wait) return {Event::kTimeout};
      esc_wait_over = true;
      continue;
    }
    if (wake_fd_ >= 0 && fds[1].revents != 0) return {Event::kWake};
    if (fds[0].revents != 0 && !read_input()) ended_ = true;
  }
}

KeyReader::Event KeyReader::decode_pending(bool force_timeout) {
  while (!pending_.empty()) {
    const bool timed_out = force_timeout || ended_ || Clock::now() - last_byte_ >= kEscTimeout;
    Decoded d = decode_key(pending_, timed_out, source_);
    if (d.kind == Decoded::kNeedMore) {
      if (!timed_out) return {Event::kTimeout};
      // Once the wait is over the bytes must mean something; dropping one
      // keeps a decoder that still asks for more from stalling the reader.
      d = {Decoded::kIgnore, 0, 1};
    }
    pending_.erase(0, std::clamp<std::size_t>(d.used, 1, pending_.size()));
    if (d.kind == Decoded::kKey && d.key > 0) return {Event::kKey, d.key};
    if (d.kind == Decoded::kUnmapped) return {Event::kUnmapped};
    if (d.kind == Decoded::kPasteStart) source_ = Source::kPasted;
    if (d.kind == Decoded::kPasteEnd) source_ = Source::kTyped;
  }
  return {Event::kTimeout};
}

bool KeyReader::read_input() {
  char buf[4096];
  for (;;) {
    const ssize_t n = read(in_fd_, buf, sizeof buf);
    if (n > 0) {
      pending_.append(buf, static_cast<std::size_t>(n));
      last_byte_ = Clock::now();
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;  // end of file, or EIO from a terminal that hung up
  }
}

}  // namespace cz
