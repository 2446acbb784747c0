#include "companion/rides/zip_members.h"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace cz::companion {

namespace {

constexpr std::size_t kBlock = 64 * 1024;

// libarchive gives a member's name in the character set of the locale, and
// none at all for a name it cannot convert (the UTF-8 names of most zips in
// the "C" locale): while it reads, the thread's locale is a UTF-8 one,
// whatever the program's, so that every name comes out as UTF-8.
class Utf8Names {
 public:
  Utf8Names() {
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    if (utf8 != locale_t{}) previous_ = uselocale(utf8);
  }
  ~Utf8Names() {
    if (previous_ != locale_t{}) uselocale(previous_);
  }
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;

 private:
  locale_t previous_{};
};

std::string said(archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "libarchive gives no reason";
}

}  // namespace

class ZipMembers::Content : public ByteStream {
 public:
  explicit Content(archive*& a) : a_(a), buffer_(kUnpackChunk) {}

  Status read(std::string_view* piece) override {
    *piece = {};
    const la_ssize_t n = archive_read_data(a_, buffer_.data(), buffer_.size());
    if (n < 0) return Status::failure("damaged: " + said(a_));
    *piece = {buffer_.data(), static_cast<std::size_t>(n)};
    return {};
  }

 private:
  archive*& a_;
  std::vector<char> buffer_;
};

ZipMembers::ZipMembers(std::string path)
    : path_(std::move(path)), content_(std::make_unique<Content>(a_)) {}

ZipMembers::ZipMembers(UniqueFd file)
    : file_(std::move(file)), content_(std::make_unique<Content>(a_)) {}

ZipMembers::~ZipMembers() {
  if (a_) archive_read_free(a_);
}

ByteStream& ZipMembers::content() {
  return *content_;
}

Status ZipMembers::open() {
  const Utf8Names names;
  if (a_) archive_read_free(a_);
  a_ = archive_read_new();
  if (a_ == nullptr) return Status::failure("cannot be read: libarchive has no memory for it");
  archive_read_support_format_zip(a_);
  const int opened = file_ ? (::lseek(file_.get(), 0, SEEK_SET) == 0
                                  ? archive_read_open_fd(a_, file_.get(), kBlock)
                                  : ARCHIVE_FATAL)
                           : archive_read_open_filename(a_, path_.c_str(), kBlock);
  if (opened != ARCHIVE_OK) {
    return Status::failure("cannot be read as a zip: " + said(a_));
  }
  return {};
}

Status ZipMembers::next(bool* found, std::string* path, std::optional<std::uint64_t>* size) {
  const Utf8Names names;
  *found = false;
  for (;;) {
    archive_entry* entry = nullptr;
    const int r = archive_read_next_header(a_, &entry);
    if (r == ARCHIVE_EOF) return {};
    if (r < ARCHIVE_WARN) {
      return Status::failure("damaged: the zip cannot be read" +
                             (last_.empty() ? "" : " past " + last_) + ": " + said(a_));
    }
    ++entries_;
    const char* name = archive_entry_pathname_utf8(entry);
    if (name == nullptr) name = archive_entry_pathname(entry);
    const std::string member = name ? name : "(member " + std::to_string(entries_) + ")";
    const auto type = archive_entry_filetype(entry);
    if (type != AE_IFREG && !(type == 0 && !member.empty() && member.back() != '/')) continue;
    last_ = member;
    *path = member;
    *size = archive_entry_size_is_set(entry)
                ? std::optional<std::uint64_t>(archive_entry_size(entry))
                : std::nullopt;
    *found = true;
    return {};
  }
}

}  // namespace cz::companion
