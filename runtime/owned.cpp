#include "runtime/owned.h"

#include <unistd.h>

#include <cerrno>

namespace cz {

int close_handle(int fd) {
  // A close interrupted by a signal has still released the descriptor on
  // Linux: it is never closed twice.
  return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

int close_handle(std::FILE* f) {
  return std::fclose(f) == 0 ? 0 : errno;
}

}  // namespace cz
