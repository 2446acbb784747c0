#include "companion/rides/activity_paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "entry/messages.h"
#include "runtime/text.h"

namespace cz::companion {
namespace {

constexpr std::string_view kNotActivities[] = {
    ".csv",  ".json", ".txt", ".md",   ".html", ".htm",  ".pdf", ".jpg",
    ".jpeg", ".png",  ".gif", ".heic", ".heif", ".webp", ".bmp", ".tif",
    ".tiff", ".mp4",  ".mov", ".m4v",  ".avi",  ".3gp",  ".mkv", ".webm",
};

constexpr std::string_view kZipLocalHeader = "PK\x03\x04";
constexpr std::string_view kZipEnd = "PK\x05\x06";  // the end of the central directory
constexpr std::size_t kZipEndSize = 22;             // without its comment
constexpr std::size_t kZipCommentLengthAt = 20;
constexpr std::size_t kZipCommentMax = 0xFFFF;

bool read_at(int fd, char* buffer, std::size_t n, off_t at) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, buffer + got, n - got, at + static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<std::size_t>(r);
  }
  return true;
}

}  // namespace

bool maybe_activity(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string name = ascii_lower(slash == path.npos ? path : path.substr(slash + 1));
  if (name.empty() || name.starts_with('.')) return false;
  std::string_view stem = name;
  if (stem.ends_with(".gz")) stem.remove_suffix(3);
  for (std::string_view ext : kNotActivities) {
    if (stem.ends_with(ext)) return false;
  }
  return true;
}

bool zip_name(std::string_view path) {
  return ascii_lower(path).ends_with(".zip");
}

bool is_zip(int fd, off_t size) {
  char head[4];
  if (size >= 4 && read_at(fd, head, sizeof head, 0)) {
    const std::string_view h(head, sizeof head);
    if (h == kZipLocalHeader || h == kZipEnd) return true;
  }
  if (size < static_cast<off_t>(kZipEndSize)) return false;
  const std::size_t n = static_cast<std::size_t>(
      std::min<off_t>(size, static_cast<off_t>(kZipEndSize + kZipCommentMax)));
  std::string tail(n, '\0');
  if (!read_at(fd, tail.data(), n, size - static_cast<off_t>(n))) return false;
  for (std::size_t at = n - kZipEndSize + 1; at-- > 0;) {
    if (tail.compare(at, kZipEnd.size(), kZipEnd) != 0) continue;
    const auto* p = reinterpret_cast<const unsigned char*>(tail.data() + at + kZipCommentLengthAt);
    if (at + kZipEndSize + (p[0] | p[1] << 8) == n) return true;
  }
  return false;
}

Status read_all(ByteStream& bytes, std::uint64_t limit, std::string* out) {
  Unpacked unpacked(bytes, limit);
  out->clear();
  for (std::string_view piece; !(piece = unpacked.read()).empty();) out->append(piece);
  return unpacked.status();
}

Status spool(Unpacked& from, UniqueFd* out) {
  const char* dir = std::getenv("TMPDIR");
  UniqueFd file(::open(dir && *dir ? dir : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (!file) return Status::from_errno(errno, "cannot be unpacked: no temporary file");
  for (std::string_view piece; !(piece = from.read()).empty();) {
    while (!piece.empty()) {
      const ssize_t n = ::write(file.get(), piece.data(), piece.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Status::from_errno(errno, "cannot be unpacked");
      piece.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  if (!from.status().ok()) return from.status();
  *out = std::move(file);
  return {};
}

std::size_t count_activities(ZipMembers& zip) {
  std::size_t n = 0;
  std::string member;
  std::optional<std::uint64_t> size;
  for (bool found = false; zip.next(&found, &member, &size).ok() && found;) {
    n += maybe_activity(member) ? 1 : 0;
  }
  return n;
}

Status shown(const Status& status) {
  return status.ok() ? status : Status::failure(cz::shown(status.reason()), status.err());
}

}  // namespace cz::companion
