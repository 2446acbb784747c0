// The owner of an open file: a file descriptor (UniqueFd) or a stdio stream
// (UniqueFile), closed when its owner goes. Where the close itself can fail
// and the caller must know (the last write of an output file can surface
// there), close() says so.
#pragma once

#include <cstdio>
#include <utility>

namespace cz {

// Closes the handle: 0, or the errno of the failed close (for a stream, of
// its last flush).
int close_handle(int fd);
int close_handle(std::FILE* f);

template <class Handle, Handle kNone>
class Unique {
 public:
  Unique() = default;
  explicit Unique(Handle h) : h_(h) {}
  ~Unique() { reset(); }
  Unique(Unique&& o) noexcept : h_(o.release()) {}
  Unique& operator=(Unique&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;

  Handle get() const { return h_; }
  explicit operator bool() const { return h_ != kNone; }
  // Gives the handle up without closing it.
  Handle release() { return std::exchange(h_, kNone); }
  // Closes what it holds (a failure ignored) and takes `h`.
  void reset(Handle h = kNone) {
    if (h_ != kNone) close_handle(h_);
    h_ = h;
  }
  // Closes it now: 0, or the errno of the failed close. Empty afterwards
  // either way.
  int close() { return h_ == kNone ? 0 : close_handle(release()); }

 private:
  Handle h_ = kNone;
};

using UniqueFd = Unique<int, -1>;
using UniqueFile = Unique<std::FILE*, nullptr>;

}  // namespace cz
