#include "runtime/owned.h"

#include <unistd.h>

#include <cerrno>

namespace cz {

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

int UniqueFd::close() {
  if (fd_ < 0) return 0;
  // A close interrupted by a signal has still released the descriptor on
  // Linux: it is never closed twice.
  const int rc = ::close(release());
  return rc == 0 || errno == EINTR ? 0 : errno;
}

void UniqueFile::reset(std::FILE* f) {
  if (f_) std::fclose(f_);
  f_ = f;
}

int UniqueFile::close() {
  if (!f_) return 0;
  return std::fclose(release()) == 0 ? 0 : errno;
}

}  // namespace cz
