// Helpers shared by the tests.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/owned.h"

namespace cz::testkit {

// The base of the kit's objects that stand for a state of the process (a
// directory, the current directory, devices or settings put in place): each
// has one owner and is never copied.
class Uncopyable {
 public:
  Uncopyable(const Uncopyable&) = delete;
  Uncopyable& operator=(const Uncopyable&) = delete;

 protected:
  Uncopyable() = default;
  ~Uncopyable() = default;
};

// For the object's life the file services wait only a moment for a lock
// another program holds before they post 32 (FILE IS LOCKED), so that a test
// of that error does not wait as long as a rider's program does. Make it
// before the files are opened: a connection keeps the wait it opened with.
class ShortLockWait {
 public:
  ShortLockWait();
  ~ShortLockWait();
  ShortLockWait(const ShortLockWait&) = delete;
  ShortLockWait& operator=(const ShortLockWait&) = delete;
};

// A fresh empty directory under the system's temporary directory, removed
// with everything in it when the object goes.
class TempDir : Uncopyable {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Makes `dir` the current directory for the object's life.
class ScopedCwd : Uncopyable {
 public:
  explicit ScopedCwd(const std::string& dir);
  ~ScopedCwd();

 private:
  std::string previous_;
};

// A child process that takes hold of something (a lock, say) and keeps it:
// `take` runs in the child, which tells this process whether it succeeded,
// then holds on until release(), the object's end or this process's end.
class HoldingChild : Uncopyable {
 public:
  explicit HoldingChild(const std::function<bool()>& take);
  ~HoldingChild() { release(); }
  // Whether `take` succeeded; waits for the child to say.
  bool took_hold();
  // Lets the child go and waits for its end.
  void release();

 private:
  pid_t pid_ = -1;
  UniqueFd told_;  // the child's answer
  UniqueFd hold_;  // closing it lets the child go
};

// When the tests run as root, makes this process the ordinary user and group
// nobody (65534) for good, so that file permissions count: a step for a
// child process. False when that fails.
bool become_nobody();

// The whole of the file at `path`, byte for byte; empty when it cannot be
// read (missing, a directory).
std::string file_bytes(const std::string& path);

// Every file of the directory `dir` (not of its subdirectories) by name,
// with its bytes: what a test compares to show that nothing in a directory
// was made, removed or changed.
std::map<std::string, std::string> directory_bytes(const std::string& dir);

// Makes the file at `path` hold exactly `bytes`.
void write_file(const std::string& path, std::string_view bytes);

// The names in a directory, sorted.
std::vector<std::string> file_names(const std::string& dir);

// A disk that is full past `bytes`, for this process: no file it writes may
// grow larger (RLIMIT_FSIZE), and a write that would fails with EFBIG.
class FileSizeLimit : Uncopyable {
 public:
  explicit FileSizeLimit(unsigned long bytes);
  ~FileSizeLimit();

 private:
  unsigned long saved_;
  void (*saved_handler_)(int);
};

// Bytes as a C string literal would spell them, with \e for ESC: terminal
// input and output in a failure message.
std::string escaped(std::string_view bytes);

// The rows a query gives on the SQLite database at `path` (opened read-only,
// as another tool would), each row's values joined by '|', NULL as "NULL";
// a failure gives one row "ERROR: <what SQLite said>".
// kRollingBack opens it for writing instead, as the file services do, so
// that SQLite first rolls back a journal a crash left beside it.
enum class Opening { kReadOnly, kRollingBack };
std::vector<std::string> query_rows(const std::string& path, const std::string& query,
                                    Opening opening = Opening::kReadOnly);

}  // namespace cz::testkit
