#include "runtime/status.h"

#include <cstring>

namespace cz {

Status Status::from_errno(int err, std::string_view what) {
  std::string reason(what);
  reason += ": ";
  reason += std::strerror(err);
  return Status(0, err, std::move(reason));
}

}  // namespace cz
