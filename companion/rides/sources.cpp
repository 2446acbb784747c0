#include "companion/rides/sources.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "companion/rides/export_index.h"
#include "companion/rides/unpack.h"
#include "companion/rides/zip_members.h"
#include "runtime/owned.h"

namespace cz::companion {
namespace {

namespace fs = std::filesystem;

// ---- which files are activities -------------------------------------------------------

constexpr std::string_view kNotActivities[] = {
    ".csv",  ".json", ".txt", ".md",   ".html", ".htm",  ".pdf", ".jpg",
    ".jpeg", ".png",  ".gif", ".heic", ".heif", ".webp", ".bmp", ".tif",
    ".tiff", ".mp4",  ".mov", ".m4v",  ".avi",  ".3gp",  ".mkv", ".webm",
};

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Whether the file at `path` (inside an export, folders split by "/") may
// be an activity.
bool maybe_activity(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string name = lower(slash == path.npos ? path : path.substr(slash + 1));
  if (name.empty() || name.starts_with('.')) return false;
  std::string_view stem = name;
  if (stem.ends_with(".gz")) stem.remove_suffix(3);
  for (std::string_view ext : kNotActivities) {
    if (stem.ends_with(ext)) return false;
  }
  return true;
}

// A name fit for a message: control characters shown as "?", so that a
// member's name cannot steer the terminal it is shown on.
std::string shown(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return text;
}

// ---- what the path is ---------------------------------------------------------------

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

// A zip begins with a member's local header, or (empty) with the end of its
// central directory; one after a self-extracting program ends with that
// record, its comment after it.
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

// Reads the whole of what `bytes` holds, unpacked, into *out.
Status read_all(ByteStream& bytes, std::uint64_t limit, std::string* out) {
  Unpacked unpacked(bytes, limit);
  out->clear();
  for (std::string_view piece; !(piece = unpacked.read()).empty();) out->append(piece);
  return unpacked.status();
}

// A status whose reason is fit for a message.
Status shown(const Status& status) {
  return status.ok() ? status : Status::failure(shown(status.reason()), status.err());
}

}  // namespace

// ---- the state ------------------------------------------------------------------------

struct ActivityFiles::State {
  enum class Kind { kFile, kZip, kFolder };
  Kind kind = Kind::kFile;
  std::string path;
  std::string called;  // the path as messages name it
  std::uint64_t limit;
  Status status;
  std::size_t total = 0;
  ExportIndex index;
  Status index_status;

  UniqueFd fd;                              // kFile: the file, until next() takes it
  std::vector<std::string> listed;          // kFolder: the files' paths below the folder
  std::vector<std::string> listing_errors;  // and the folders that cannot be read, beside them
  std::size_t listed_next = 0;
  std::unique_ptr<ZipMembers> zip;  // kZip: the pass that hands the members out

  // The current file.
  std::string name, member;
  const ExportEntry* entry = nullptr;
  std::unique_ptr<ByteStream> raw;  // a file's own stream; a member's is the zip's
  std::unique_ptr<Unpacked> unpacked;
  Status file_status;

  State(std::string p, std::uint64_t l, std::string c)
      : path(std::move(p)), called(c.empty() ? path : std::move(c)), limit(l) {}

  // The name of something inside the zip or folder, for messages.
  std::string inside(const std::string& what) const {
    if (kind == Kind::kZip) return shown(called + ":" + what);
    std::string folder = called;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return shown(what.empty() ? folder : folder + "/" + what);
  }

  void open();
  void count_zip();
  void list_folder(const fs::path& dir, const std::string& below);
  void read_folder_index();
  bool next_file();
  bool next_listed();
  bool next_member();
  void start(ByteStream& bytes);
};

void ActivityFiles::State::open() {
  fd.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    status = Status::from_errno(errno, "cannot be opened");
    return;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    status = Status::from_errno(errno, "cannot be read");
    return;
  }
  if (S_ISDIR(st.st_mode)) {
    kind = Kind::kFolder;
    fd.reset();
    list_folder(path, "");
    std::sort(listed.begin(), listed.end());
    total = listed.size() + listing_errors.size();
    read_folder_index();
  } else if (S_ISREG(st.st_mode) && is_zip(fd.get(), st.st_size)) {
    kind = Kind::kZip;
    fd.reset();
    count_zip();
  } else {
    kind = Kind::kFile;
    total = 1;
  }
}

void ActivityFiles::State::count_zip() {
  ZipMembers members(path);
  status = members.open();
  if (!status.ok()) return;
  // The index may be in the one folder that holds everything: whether the
  // members share one shows at the end.
  std::string top_csv, nested_csv, nested_folder, common;
  bool top_found = false, nested_found = false, one_folder = true;
  std::size_t seen = 0;
  std::string member;
  std::optional<std::uint64_t> size;
  bool found = false;
  // A damaged directory shows again, with the member it stops after, when
  // the members are handed out.
  while (members.next(&found, &member, &size).ok() && found) {
    const std::size_t slash = member.find('/');
    const std::string folder = slash == member.npos ? std::string() : member.substr(0, slash + 1);
    if (seen++ == 0) common = folder;
    if (folder.empty() || folder != common) one_folder = false;
    if (maybe_activity(member)) ++total;
    const bool at_top = member == kIndexName;
    // `folder` begins the member's path: the rest says whether it is the index.
    const bool one_down =
        !folder.empty() && std::string_view(member).substr(folder.size()) == kIndexName;
    if (!at_top && !one_down) continue;
    std::string text;
    if (const Status read = read_all(members.content(), limit, &text); !read.ok()) {
      index_status = Status::failure(member + ": " + read.reason());
    } else if (at_top) {
      top_csv = std::move(text);
      top_found = true;
    } else if (!nested_found) {
      nested_csv = std::move(text);
      nested_folder = folder;
      nested_found = true;
    }
  }
  if (top_found) {
    index_status = read_export_index(top_csv, "", &index);
  } else if (nested_found && one_folder && nested_folder == common) {
    index_status = read_export_index(nested_csv, nested_folder, &index);
  }
}

void ActivityFiles::State::list_folder(const fs::path& dir, const std::string& below) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) {
    listing_errors.push_back(below);
    return;
  }
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    const std::string inside = below.empty() ? name : below + "/" + name;
    std::error_code type_ec;
    if (it->is_directory(type_ec)) {
      // A linked folder is not followed: a link to a folder above would never end.
      if (!name.starts_with('.') && !it->is_symlink(type_ec)) list_folder(it->path(), inside);
    } else if (maybe_activity(inside)) {
      listed.push_back(inside);
    }
  }
  if (ec) listing_errors.push_back(below);
}

void ActivityFiles::State::read_folder_index() {
  const std::string csv = path + "/" + std::string(kIndexName);
  UniqueFd index_fd(::open(csv.c_str(), O_RDONLY | O_CLOEXEC));
  if (!index_fd) {
    if (errno != ENOENT) {
      index_status = Status::from_errno(errno, std::string(kIndexName) + ": cannot be opened");
    }
    return;
  }
  std::unique_ptr<ByteStream> bytes = file_stream(std::move(index_fd));
  std::string text;
  if (const Status read = read_all(*bytes, limit, &text); !read.ok()) {
    index_status = Status::failure(std::string(kIndexName) + ": " + read.reason());
    return;
  }
  index_status = read_export_index(text, "", &index);
}

void ActivityFiles::State::start(ByteStream& bytes) {
  unpacked = std::make_unique<Unpacked>(bytes, limit);
  const auto found = index.find(member);
  entry = found == index.end() ? nullptr : &found->second;
}

bool ActivityFiles::State::next_file() {
  if (!fd) return false;
  name = shown(called);
  member = path;
  raw = file_stream(std::move(fd));
  start(*raw);
  return true;
}

bool ActivityFiles::State::next_listed() {
  // The folders that cannot be read come first, each as a file that cannot be.
  if (!listing_errors.empty()) {
    member = listing_errors.back();
    listing_errors.pop_back();
    name = inside(member);
    file_status = Status::failure("cannot be read: the folder cannot be listed");
    return true;
  }
  if (listed_next == listed.size()) return false;
  member = listed[listed_next++];
  name = inside(member);
  const std::string full = path + "/" + member;
  UniqueFd file(::open(full.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) {
    file_status = Status::from_errno(errno, "cannot be opened");
    return true;
  }
  raw = file_stream(std::move(file));
  start(*raw);
  return true;
}

bool ActivityFiles::State::next_member() {
  if (!zip) {
    zip = std::make_unique<ZipMembers>(path);
    status = zip->open();
    if (!status.ok()) return false;
  }
  std::optional<std::uint64_t> size;
  for (bool found = false;;) {
    status = shown(zip->next(&found, &member, &size));
    if (!found) return false;
    if (maybe_activity(member)) break;
  }
  name = inside(member);
  if (size && *size > limit) {
    file_status = Status::failure(refused_text(limit));
    return true;
  }
  start(zip->content());
  return true;
}

// ---- the interface --------------------------------------------------------------------

ActivityFiles::ActivityFiles(const std::string& path, std::uint64_t limit,
                             const std::string& called)
    : state_(std::make_unique<State>(path, limit, called)) {
  state_->open();
}

ActivityFiles::~ActivityFiles() = default;

const Status& ActivityFiles::status() const {
  return state_->status;
}
bool ActivityFiles::from_export() const {
  return state_->kind != State::Kind::kFile;
}
std::size_t ActivityFiles::total() const {
  return state_->total;
}
const ExportIndex& ActivityFiles::index() const {
  return state_->index;
}
const Status& ActivityFiles::index_status() const {
  return state_->index_status;
}
const std::string& ActivityFiles::name() const {
  return state_->name;
}
const std::string& ActivityFiles::member() const {
  return state_->member;
}
const ExportEntry* ActivityFiles::entry() const {
  return state_->entry;
}
const Status& ActivityFiles::file_status() const {
  return state_->file_status;
}

bool ActivityFiles::next() {
  State& s = *state_;
  if (!s.status.ok()) return false;
  s.unpacked.reset();
  s.raw.reset();
  s.entry = nullptr;
  s.file_status = {};
  switch (s.kind) {
    case State::Kind::kFile:
      return s.next_file();
    case State::Kind::kFolder:
      return s.next_listed();
    case State::Kind::kZip:
      return s.next_member();
  }
  return false;
}

std::string_view ActivityFiles::read() {
  State& s = *state_;
  if (!s.unpacked) return {};
  const std::string_view piece = s.unpacked->read();
  if (piece.empty()) s.file_status = shown(s.unpacked->status());
  return piece;
}

}  // namespace cz::companion
