// The data directory lock: one cadenzo per data directory.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runtime/files/files.h"

namespace cz {

DirectoryLock lock_data_directory(const std::string& dir, std::string* why) {
  // flock() on the directory itself: nothing is written into it, and the
  // lock goes with the process however it ends. Locks of two descriptors of
  // one process exclude each other, so a directory this process already
  // holds is not locked twice.
  static std::vector<std::pair<dev_t, ino_t>> held;
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *why = "cannot open the data directory " + dir + ": " + std::strerror(errno);
    return DirectoryLock::kUnusable;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    *why = "cannot read the data directory " + dir + ": " + std::strerror(errno);
    ::close(fd);
    return DirectoryLock::kUnusable;
  }
  for (const auto& h : held) {
    if (h.first == st.st_dev && h.second == st.st_ino) {
      ::close(fd);
      return DirectoryLock::kTaken;
    }
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) {
      *why = "the data files in " + dir + " are in use by another cadenzo";
      return DirectoryLock::kInUse;
    }
    *why = "cannot lock the data directory " + dir + ": " + std::strerror(err);
    return DirectoryLock::kUnusable;
  }
  held.emplace_back(st.st_dev, st.st_ino);  // fd stays open for the process's life
  return DirectoryLock::kTaken;
}

}  // namespace cz
