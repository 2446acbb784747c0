// Owners of open files: a file descriptor and a stdio stream, each closed
// when its owner goes. Where the close itself can fail and the caller must
// know (the last write of an output file can surface there), close() says so.
#pragma once

#include <cstdio>
#include <utility>

namespace cz {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }
  // Closes what it holds (errors ignored) and takes `fd`.
  void reset(int fd = -1);
  // Closes it now: 0, or the errno of the failed close. The owner is empty
  // afterwards either way.
  int close();

 private:
  int fd_ = -1;
};

class UniqueFile {
 public:
  UniqueFile() = default;
  explicit UniqueFile(std::FILE* f) : f_(f) {}
  ~UniqueFile() { reset(); }
  UniqueFile(UniqueFile&& o) noexcept : f_(o.release()) {}
  UniqueFile& operator=(UniqueFile&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  UniqueFile(const UniqueFile&) = delete;
  UniqueFile& operator=(const UniqueFile&) = delete;

  std::FILE* get() const { return f_; }
  explicit operator bool() const { return f_ != nullptr; }
  std::FILE* release() { return std::exchange(f_, nullptr); }
  void reset(std::FILE* f = nullptr);
  // Flushes and closes it now: 0, or the errno of the failed flush or close.
  int close();

 private:
  std::FILE* f_ = nullptr;
};

}  // namespace cz
