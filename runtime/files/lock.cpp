// The data directory lock: one cadenzo per data directory, and a mark a
// reader can see it by.
//
// The lock is flock() on the directory itself: nothing is written into it,
// and it goes with the process however it ends. flock() cannot be asked
// about without taking it, and a reader that took it for a moment could turn
// a starting program away; so the holder also puts an open file description
// lock (F_OFD_SETLK, shared, on the directory's first byte) on the same
// descriptor, which F_OFD_GETLK reports without taking anything. Both go
// with the descriptor, kept open for the process's life.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runtime/files/files.h"
#include "runtime/files/internal.h"
#include "runtime/owned.h"

namespace cz {

namespace files_detail {
namespace {

// The directories this process has taken, by device and inode. Locks of two
// descriptors of one process exclude each other, so a directory this
// process already holds is not locked twice.
std::vector<std::pair<dev_t, ino_t>>& held() {
  static std::vector<std::pair<dev_t, ino_t>> directories;
  return directories;
}

bool held_here(const struct stat& st) {
  for (const auto& h : held())
    if (h.first == st.st_dev && h.second == st.st_ino) return true;
  return false;
}

// The first byte of the directory, the range the mark covers.
struct flock mark_range(short type) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 1;
  return range;
}

}  // namespace

bool data_directory_in_use(const std::string& dir) {
  const UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat st {};
  if (!fd || fstat(fd.get(), &st) != 0 || held_here(st)) return false;
  struct flock asked = mark_range(F_WRLCK);
  return fcntl(fd.get(), F_OFD_GETLK, &asked) == 0 && asked.l_type != F_UNLCK;
}

}  // namespace files_detail

DirectoryLockResult lock_data_directory(const std::string& dir) {
  UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  auto unusable = [&dir](int err, const char* what) {
    return DirectoryLockResult{DirectoryLock::kUnusable,
                               what + (" the data directory " + dir + ": ") + std::strerror(err)};
  };
  if (!fd) return unusable(errno, "cannot open");
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return unusable(errno, "cannot read");
  if (files_detail::held_here(st)) return {DirectoryLock::kTaken, {}};
  if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return unusable(errno, "cannot lock");
    return {DirectoryLock::kInUse, "the data files in " + dir + " are in use by another cadenzo"};
  }
  // Without the mark a reader takes the directory for free, which costs it
  // no more than a needless report of key files not closed.
  struct flock mark = files_detail::mark_range(F_RDLCK);
  (void)fcntl(fd.get(), F_OFD_SETLK, &mark);
  files_detail::held().emplace_back(st.st_dev, st.st_ino);
  fd.release();  // open for the process's life: the lock is its
  return {DirectoryLock::kTaken, {}};
}

}  // namespace cz
