// The data directory lock: one cadenzo per data directory.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runtime/files/files.h"
#include "runtime/owned.h"

namespace cz {

DirectoryLockResult lock_data_directory(const std::string& dir) {
  // flock() on the directory itself: nothing is written into it, and the
  // lock goes with the process however it ends. Locks of two descriptors of
  // one process exclude each other, so a directory this process already
  // holds is not locked twice.
  static std::vector<std::pair<dev_t, ino_t>> held;
  UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  auto unusable = [&dir](int err, const char* what) {
    return DirectoryLockResult{DirectoryLock::kUnusable,
                               what + (" the data directory " + dir + ": ") + std::strerror(err)};
  };
  if (!fd) return unusable(errno, "cannot open");
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return unusable(errno, "cannot read");
  for (const auto& h : held) {
    if (h.first == st.st_dev && h.second == st.st_ino) return {DirectoryLock::kTaken, {}};
  }
  if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) return unusable(errno, "cannot lock");
    return {DirectoryLock::kInUse, "the data files in " + dir + " are in use by another cadenzo"};
  }
  held.emplace_back(st.st_dev, st.st_ino);
  fd.release();  // open for the process's life: the lock is its
  return {DirectoryLock::kTaken, {}};
}

}  // namespace cz
