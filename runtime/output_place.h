// Where an output's path leads (runtime/output.h has what each kind gets):
// the path resolved by the file system as it is now, links followed one by
// one, and what the output may not be.
#pragma once

#include <sys/stat.h>

#include <span>
#include <string>

#include "runtime/output.h"
#include "runtime/status.h"

namespace cz::output_detail {

struct OutputPlace {
  enum class Kind {
    kMissing,     // nothing there: a new file is made
    kRegular,     // a regular file, replaced
    kDirect,      // a device, FIFO or socket
    kDescriptor,  // /proc/self/fd/N and its names (/dev/stdout, /dev/fd/N)
    kDirectory,
  };
  Kind kind = Kind::kMissing;
  std::string path;   // every link followed: the file's own directory and name
  int fd = -1;        // kDescriptor
  struct stat st {};  // kRegular, kDirect, kDirectory
};

// The directory of `path`: "." for a bare name, "/" for "/b".
std::string directory_of(const std::string& path);

// Follows `path` (absolute, or from the current directory) to what it names.
// Fails when a directory on the way cannot be searched or is missing, or
// after 40 links ("open PATH: ..." with the errno).
Status place_output(const std::string& path, OutputPlace* place);

// The refusal for `place`: a directory (EISDIR, "replace PATH: Is a
// directory"), or the regular file or missing name of a forbidden file
// ("it is WHAT"); ok otherwise. `st` is the regular file the output would
// write, when there is one (a descriptor's file too); null for none.
Status refusal_of(const OutputPlace& place, const struct stat* st,
                  std::span<const ForbiddenOutput> forbidden);

}  // namespace cz::output_detail
