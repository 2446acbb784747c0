#include "runtime/output_place.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>

namespace cz::output_detail {
namespace {

// As many links as the kernel follows in one path (MAXSYMLINKS).
constexpr int kMaxLinks = 40;

struct DirAndName {
  std::string dir, name;
};

// "/a/b" is "/a" and "b", "b" is "." and "b", "/b" is "/" and "b".
DirAndName split(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string joined(const std::string& dir, const std::string& name) {
  return (dir == "/" ? "" : dir) + "/" + name;
}

// The directory with every link resolved; empty with errno set when it
// cannot be.
std::string real_directory(const std::string& dir) {
  const std::unique_ptr<char, decltype(&std::free)> real(realpath(dir.c_str(), nullptr),
                                                         &std::free);
  return real ? std::string(real.get()) : std::string();
}

// The descriptor that `name` in the directory `real_dir` stands for, when
// that is this process's (or this thread's) list of descriptors; -1
// otherwise. /dev/stdout and /dev/fd/N lead here.
int descriptor_named(const std::string& real_dir, const std::string& name) {
  if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  const std::string pid = std::to_string(getpid());
  const std::string tid = std::to_string(syscall(SYS_gettid));
  if (real_dir != "/proc/" + pid + "/fd" && real_dir != "/proc/" + pid + "/task/" + tid + "/fd")
    return -1;
  return std::atoi(name.c_str());
}

OutputPlace::Kind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return OutputPlace::Kind::kRegular;
  if (S_ISDIR(mode)) return OutputPlace::Kind::kDirectory;
  return OutputPlace::Kind::kDirect;
}

// What a forbidden file is, to compare an output with: its identity when it
// exists, and its directory's with its name for when it does not.
bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool is_forbidden_name(const OutputPlace& place, const ForbiddenOutput& f) {
  const DirAndName output = split(place.path);
  const DirAndName named = split(f.path);
  if (output.name != named.name) return false;
  struct stat a {
  }, b{};
  return stat(output.dir.c_str(), &a) == 0 && stat(named.dir.c_str(), &b) == 0 && same_file(a, b);
}

bool is_forbidden_file(const struct stat& st, const ForbiddenOutput& f) {
  struct stat named {};
  return stat(f.path.c_str(), &named) == 0 && S_ISREG(named.st_mode) && same_file(st, named);
}

}  // namespace

Status place_output(const std::string& path, OutputPlace* place) {
  std::string at = path;
  for (int links = 0; links <= kMaxLinks; ++links) {
    if (at.empty()) return Status::from_errno(ENOENT, "open " + path);
    const DirAndName parts = split(at);
    const std::string dir = real_directory(parts.dir);
    if (dir.empty()) return Status::from_errno(errno, "open " + path);
    if (const int fd = descriptor_named(dir, parts.name); fd >= 0) {
      *place = {OutputPlace::Kind::kDescriptor, at, fd, {}};
      return {};
    }
    // "out/": a directory, or else nothing an output can be.
    const std::string full = parts.name.empty() ? dir : joined(dir, parts.name);
    struct stat st {};
    if (lstat(full.c_str(), &st) != 0) {
      if (errno != ENOENT) return Status::from_errno(errno, "open " + path);
      *place = {OutputPlace::Kind::kMissing, full, -1, {}};
      return {};
    }
    if (!S_ISLNK(st.st_mode)) {
      *place = {kind_of(st.st_mode), full, -1, st};
      return {};
    }
    std::string target(PATH_MAX, '\0');
    const ssize_t n = readlink(full.c_str(), target.data(), target.size());
    if (n < 0) return Status::from_errno(errno, "open " + path);
    target.resize(static_cast<std::size_t>(n));
    at = target.starts_with('/') ? target : joined(dir, target);
  }
  return Status::from_errno(ELOOP, "open " + path);
}

Status refusal_of(const OutputPlace& place, const struct stat* st,
                  std::span<const ForbiddenOutput> forbidden) {
  if (place.kind == OutputPlace::Kind::kDirectory)
    return Status::from_errno(EISDIR, "replace " + place.path);
  for (const ForbiddenOutput& f : forbidden) {
    const bool is_it =
        st != nullptr ? is_forbidden_file(*st, f)
                      : place.kind == OutputPlace::Kind::kMissing && is_forbidden_name(place, f);
    if (is_it) return Status::failure("it is " + f.what);
  }
  return {};
}

std::string directory_of(const std::string& path) {
  return split(path).dir;
}

}  // namespace cz::output_detail
