#include "runtime/output.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "runtime/output_place.h"
#include "runtime/output_signals.h"

namespace cz {
namespace {

using output_detail::directory_of;
using output_detail::OutputPlace;

int sync_directory(int fd) {
  return ::fsync(fd);
}

const OutputDisk kSystemDisk{::write, ::fdatasync, ::rename, sync_directory};
const OutputDisk* g_disk = &kSystemDisk;

// The mode a new file gets: what the umask leaves of read and write for all.
mode_t new_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// A socket is written by connecting to it; its path must fit the address.
int connect_to(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd || ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return -1;
  return fd.release();
}

// A device or FIFO opened for writing. A FIFO that is not to wait for a
// reader is opened without blocking (ENXIO when none is there), and its
// writes then block as any pipe's.
int open_direct(const std::string& path, mode_t mode, OutputFile::Fifo fifo) {
  if (S_ISSOCK(mode)) return connect_to(path);
  const bool no_wait = S_ISFIFO(mode) && fifo == OutputFile::Fifo::kNoWait;
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (no_wait ? O_NONBLOCK : 0));
  if (fd >= 0 && no_wait) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

const OutputDisk& system_output_disk() {
  return kSystemDisk;
}

void use_output_disk(const OutputDisk& disk) {
  g_disk = &disk;
}

OutputFile::OutputFile(const std::string& path, std::span<const ForbiddenOutput> forbidden,
                       Fifo fifo) {
  OutputPlace place;
  status_ = output_detail::place_output(path, &place);
  if (status_.ok()) open(place, forbidden, fifo);
}

OutputFile OutputFile::descriptor(int fd, std::span<const ForbiddenOutput> forbidden) {
  OutputFile out;
  const std::string name =
      fd == STDOUT_FILENO ? "standard output" : "descriptor " + std::to_string(fd);
  out.open({OutputPlace::Kind::kDescriptor, name, fd, {}}, forbidden, Fifo::kWaitForReader);
  return out;
}

OutputFile::OutputFile(OutputFile&& o) noexcept
    : path_(std::move(o.path_)),
      temporary_(std::exchange(o.temporary_, {})),
      fd_(std::move(o.fd_)),
      direct_fd_(o.direct_fd_),
      buffer_(std::move(o.buffer_)),
      status_(std::move(o.status_)),
      refused_(o.refused_),
      committed_(o.committed_),
      mode_(o.mode_),
      owner_(o.owner_),
      group_(o.group_) {}

OutputFile::~OutputFile() {
  if (temporary_.empty()) return;
  fd_.reset();
  ::unlink(temporary_.c_str());
  output_detail::keep_nothing_on_ending_signal();
}

void OutputFile::open(const OutputPlace& place, std::span<const ForbiddenOutput> forbidden,
                      Fifo fifo) {
  path_ = place.path;
  struct stat st = place.st;
  if (place.kind == OutputPlace::Kind::kDescriptor && ::fstat(place.fd, &st) != 0) {
    fail(errno, "write");
    return;
  }
  const bool regular = place.kind == OutputPlace::Kind::kRegular ||
                       (place.kind == OutputPlace::Kind::kDescriptor && S_ISREG(st.st_mode));
  status_ = output_detail::refusal_of(place, regular ? &st : nullptr, forbidden);
  refused_ = !status_.ok();
  if (refused_) return;
  switch (place.kind) {
    case OutputPlace::Kind::kDescriptor:
      direct_fd_ = place.fd;
      return;
    case OutputPlace::Kind::kDirect:
      fd_ = UniqueFd(open_direct(place.path, st.st_mode, fifo));
      if (!fd_) fail(errno, "open");
      return;
    case OutputPlace::Kind::kRegular:
      return open_beside(&st);
    case OutputPlace::Kind::kMissing:
    case OutputPlace::Kind::kDirectory:  // refused
      return open_beside(nullptr);
  }
}

void OutputFile::open_beside(const struct stat* old) {
  std::string name = path_ + ".XXXXXX";
  fd_ = UniqueFd(::mkostemp(name.data(), O_CLOEXEC));
  if (!fd_) {
    fail(errno, "open");
    return;
  }
  temporary_ = std::move(name);
  output_detail::remove_on_ending_signal(temporary_);
  mode_ = old ? old->st_mode & 0777 : new_file_mode();
  if (old) {
    owner_ = old->st_uid;
    group_ = old->st_gid;
  }
}

bool OutputFile::fail(int err, const char* step) {
  if (status_.ok()) status_ = Status::from_errno(err, std::string(step) + " " + path_);
  return false;
}

bool OutputFile::write(std::string_view bytes) {
  if (!status_.ok()) return false;
  if (buffer_.empty() && bytes.size() >= kWriteBytes) return write_out(bytes);
  buffer_.append(bytes);
  return buffer_.size() < kWriteBytes || flush();
}

bool OutputFile::flush() {
  const bool written = write_out(buffer_);
  buffer_.clear();
  return written;
}

bool OutputFile::write_out(std::string_view bytes) {
  const int fd = direct_fd_ >= 0 ? direct_fd_ : fd_.get();
  while (!bytes.empty()) {
    const ssize_t n = g_disk->write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(n == 0 ? EIO : errno, "write");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

const Status& OutputFile::commit() {
  if (!status_.ok() || committed_ || !flush()) return status_;
  if (replaces()) {
    committed_ = put_in_place();
  } else {
    const int err = fd_.close();  // a device may report a failed write only here
    committed_ = err == 0 || fail(err, "write");
  }
  return status_;
}

bool OutputFile::put_in_place() {
  // The old owner where this process may give it (root may; anyone may keep
  // a group they belong to), then the mode, which a change of owner can clear.
  if (::fchown(fd_.get(), owner_, group_) != 0) (void)::fchown(fd_.get(), -1, group_);
  if (::fchmod(fd_.get(), mode_) != 0) return fail(errno, "write");
  // On the disk before it takes the name: a crash after the rename must not
  // leave a file that lost what it held.
  if (g_disk->datasync(fd_.get()) != 0) return fail(errno, "write");
  if (const int err = fd_.close(); err != 0) return fail(err, "write");
  int renamed = -1;
  output_detail::with_all_signals_held([&] {
    renamed = g_disk->rename(temporary_.c_str(), path_.c_str()) == 0 ? 0 : errno;
    if (renamed != 0) return;
    temporary_.clear();
    output_detail::keep_nothing_on_ending_signal();
  });
  if (renamed != 0) return fail(renamed, "replace");
  // The rename itself on the disk; a directory that cannot be synced (some
  // file systems refuse) still holds the whole new file.
  const UniqueFd dir(::open(directory_of(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) (void)g_disk->sync_directory(dir.get());
  return true;
}

Status forbidden_output(const std::string& path, std::span<const ForbiddenOutput> forbidden) {
  OutputPlace place;
  if (!output_detail::place_output(path, &place).ok()) return {};  // the write will say
  if (place.kind == OutputPlace::Kind::kDirectory) return {};
  const bool regular = place.kind == OutputPlace::Kind::kRegular;
  return output_detail::refusal_of(place, regular ? &place.st : nullptr, forbidden);
}

}  // namespace cz
