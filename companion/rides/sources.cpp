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

#include "companion/rides/activity_paths.h"
#include "companion/rides/export_index.h"
#include "companion/rides/unpack.h"
#include "companion/rides/zip_members.h"
#include "entry/messages.h"
#include "runtime/owned.h"

namespace cz::companion {

namespace fs = std::filesystem;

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
  // The zips inside the zip or folder being read, the innermost last, each
  // with the name of the file it is.
  struct Inner {
    std::unique_ptr<ZipMembers> zip;
    std::string name;
  };
  std::vector<Inner> inner;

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
    if (kind == Kind::kZip) return cz::shown(called + ":" + what);
    std::string folder = called;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return cz::shown(what.empty() ? folder : folder + "/" + what);
  }

  void open();
  void count_zip();
  void list_folder(const fs::path& dir, const std::string& below);
  void read_folder_index();
  bool next_file();
  bool next_listed();
  bool next_member();
  bool next_outer();
  bool next_inner();
  bool open_inner();
  void start(ByteStream& bytes, bool indexed = true);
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

void ActivityFiles::State::start(ByteStream& bytes, bool indexed) {
  unpacked = std::make_unique<Unpacked>(bytes, limit);
  const auto found = indexed ? index.find(member) : index.end();
  entry = found == index.end() ? nullptr : &found->second;
}

// The next file of the path itself, not of a zip inside it.
bool ActivityFiles::State::next_outer() {
  switch (kind) {
    case Kind::kFile:
      return next_file();
    case Kind::kFolder:
      return next_listed();
    case Kind::kZip:
      return next_member();
  }
  return false;
}

// The next member of the innermost zip inside; false when none is being
// read. A zip inside that is damaged past its last member is a file that
// cannot be read.
bool ActivityFiles::State::next_inner() {
  while (!inner.empty()) {
    Inner& in = inner.back();
    bool found = false;
    std::optional<std::uint64_t> size;
    const Status read = in.zip->next(&found, &member, &size);
    if (!found) {
      name = in.name;
      inner.pop_back();
      if (read.ok()) continue;
      file_status = shown(read);
      return true;
    }
    if (!maybe_activity(member)) continue;
    name = cz::shown(in.name + ":" + member);
    if (size && *size > limit) {
      file_status = Status::failure(refused_text(limit));
    } else {
      start(in.zip->content(), false);
    }
    return true;
  }
  return false;
}

// The current file is a zip inside: its members are read next, and counted
// among the files instead of it. False when it is read so; true when it
// cannot be, the current file then that which cannot be read.
bool ActivityFiles::State::open_inner() {
  UniqueFd spooled;
  if (kind != Kind::kFolder || !inner.empty()) {
    file_status = spool(*unpacked, &spooled);
    if (!file_status.ok()) return true;
  }
  unpacked.reset();
  raw.reset();
  // Read through once to count its activities, then again from the start.
  std::unique_ptr<ZipMembers> members = spooled ? std::make_unique<ZipMembers>(std::move(spooled))
                                                : std::make_unique<ZipMembers>(path + "/" + member);
  file_status = members->open();
  if (!file_status.ok()) return true;
  total += count_activities(*members);
  --total;
  file_status = members->open();
  if (!file_status.ok()) return true;
  inner.push_back({std::move(members), name});
  return false;
}

bool ActivityFiles::State::next_file() {
  if (!fd) return false;
  name = cz::shown(called);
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
  for (;;) {
    if (!s.status.ok()) return false;
    s.unpacked.reset();
    s.raw.reset();
    s.entry = nullptr;
    s.file_status = {};
    if (!s.next_inner() && !s.next_outer()) return false;
    const bool zip_inside = s.kind != State::Kind::kFile && s.file_status.ok() &&
                            zip_name(s.member) && s.inner.size() < kInnerZips;
    if (!zip_inside || s.open_inner()) return true;
  }
}

std::string_view ActivityFiles::read() {
  State& s = *state_;
  if (!s.unpacked) return {};
  const std::string_view piece = s.unpacked->read();
  if (piece.empty()) s.file_status = shown(s.unpacked->status());
  return piece;
}

}  // namespace cz::companion
