#include "runtime/files/disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/errors.h"
#include "runtime/files/testing.h"
#include "runtime/owned.h"

namespace cz::files_detail {
namespace {

// The SQLite database header, as far as the checks read it (all numbers
// big-endian):
//   offset  size  meaning
//        0    16  "SQLite format 3\0"
//       16     2  page size; 1 means 65536
//       18     1  file format write version: 1 rollback journal, 2 write-ahead log
//       19     1  file format read version: the same
//       24     4  file change counter, moved on by every commit
//       28     4  database size in pages, valid when offset 92 equals offset 24
//       40     4  schema cookie, moved on by every change to the schema
//       92     4  the change counter the size was valid for
//      100        the first page's b-tree, the root of sqlite_schema
constexpr char kMagic[] = "SQLite format 3";  // with its NUL: 16 bytes
constexpr std::size_t kPageSizeOffset = 16;
constexpr std::size_t kWriteVersionOffset = 18;
constexpr std::size_t kReadVersionOffset = 19;
constexpr std::size_t kChangeCounterOffset = 24;
constexpr std::size_t kPageCountOffset = 28;
constexpr std::size_t kSchemaCookieOffset = 40;
constexpr std::size_t kSchemaFormatOffset = 44;  // from here to 92 a write never changes
constexpr std::size_t kValidForOffset = 92;

// The rollback journal (all numbers big-endian). It is made of segments, each
// a header padded to the sector size and then page records:
//   offset  size  meaning
//        0     8  magic d9 d5 05 f9 20 a1 63 d7
//        8     4  page records in the segment; 0xFFFFFFFF: as many as the file holds
//       12     4  checksum nonce
//       16     4  the database's size in pages when the transaction began
//       20     4  sector size: the header takes this many bytes
//       24     4  page size
// A page record is a 4-byte page number, the page as it was before the
// transaction, and a 4-byte checksum. A journal of a transaction over several
// files ends in the name of its super-journal:
//   4 marker, the name, 4 name length, 4 checksum, 8 magic
constexpr unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
constexpr std::size_t kJournalHeaderSize = 28;
constexpr std::size_t kRecordCountOffset = 8;
constexpr std::size_t kOriginalSizeOffset = 16;
constexpr std::size_t kSectorSizeOffset = 20;
constexpr std::size_t kJournalPageSizeOffset = 24;
constexpr std::uint32_t kRecordsToTheEnd = 0xFFFFFFFF;
constexpr std::size_t kSuperJournalTrailer = 16;  // name length, checksum, magic

std::uint32_t be32(const unsigned char* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

bool valid_page_size(unsigned size) {
  return size >= 512 && size <= 65536 && (size & (size - 1)) == 0;
}

// A database header's page size in bytes.
unsigned page_size_of(const unsigned char* header) {
  const unsigned size = unsigned(header[kPageSizeOffset]) << 8 | header[kPageSizeOffset + 1];
  return size == 1 ? 65536 : size;
}

// Whether a database header's page count holds: the commit that wrote the
// header set it.
bool page_count_valid(const unsigned char* header) {
  return be32(header + kChangeCounterOffset) == be32(header + kValidForOffset);
}

// A file opened for reading, closed with the object.
class Reader {
 public:
  explicit Reader(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat st {};
    if (fd_ && fstat(fd_.get(), &st) == 0) size_ = static_cast<std::uint64_t>(st.st_size);
  }

  bool ok() const { return static_cast<bool>(fd_); }
  std::uint64_t size() const { return size_; }
  // Exactly n bytes at `offset`, or false.
  bool read(std::uint64_t offset, void* out, std::size_t n) const {
    return offset + n <= size_ &&
           pread(fd_.get(), out, n, static_cast<off_t>(offset)) == static_cast<ssize_t>(n);
  }

 private:
  UniqueFd fd_;
  std::uint64_t size_ = 0;
};

std::uint64_t file_size(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// The super-journal a journal names, "" when it names none.
std::string super_journal(const Reader& j) {
  unsigned char trailer[kSuperJournalTrailer];
  if (j.size() < kSuperJournalTrailer + 4 ||
      !j.read(j.size() - sizeof trailer, trailer, sizeof trailer))
    return "";
  if (std::memcmp(trailer + 8, kJournalMagic, sizeof kJournalMagic) != 0) return "";
  std::uint32_t length = be32(trailer);
  if (length == 0 || length > PATH_MAX || length + sizeof trailer + 4 > j.size()) return "";
  std::string name(length, '\0');
  if (!j.read(j.size() - sizeof trailer - length, name.data(), length)) return "";
  return name.c_str();  // SQLite pads the name with NULs
}

// What the journal says of the transaction it would undo.
struct JournalFacts {
  unsigned page_size = 0;
  std::uint32_t original_pages = 0;
  std::uint64_t records = 0;
  std::vector<unsigned char> first_page;  // the first page as it was, when the journal holds it
  bool holds_id = false;                  // a page it holds bears the file id looked for
};

// Walks the journal's segments, looking for `id` in the pages; false when
// its first header is not one.
bool read_journal(const Reader& j, const std::string& id, JournalFacts* out) {
  std::vector<char> page;
  std::uint64_t offset = 0;
  for (bool first = true;; first = false) {
    unsigned char h[kJournalHeaderSize];
    if (!j.read(offset, h, sizeof h) || std::memcmp(h, kJournalMagic, sizeof kJournalMagic) != 0)
      return !first;
    unsigned sector = be32(h + kSectorSizeOffset), page_size = be32(h + kJournalPageSizeOffset);
    if (!valid_page_size(page_size) || sector < 32 || sector > 65536 ||
        (sector & (sector - 1)) != 0)
      return !first;
    if (first) {
      out->page_size = page_size;
      out->original_pages = be32(h + kOriginalSizeOffset);
    }
    std::uint64_t record_size = std::uint64_t{page_size} + 8, at = offset + sector;
    std::uint64_t n = be32(h + kRecordCountOffset);
    if (n == kRecordsToTheEnd) n = j.size() > at ? (j.size() - at) / record_size : 0;
    page.resize(std::size_t{page_size});
    for (std::uint64_t i = 0; i < n; ++i, at += record_size) {
      unsigned char number[4];
      if (!j.read(at, number, sizeof number) || !j.read(at + 4, page.data(), page.size()))
        return true;
      ++out->records;
      if (be32(number) == 1 && out->first_page.empty())
        out->first_page.assign(page.begin(), page.end());
      if (!id.empty() && std::search(page.begin(), page.end(), id.begin(), id.end()) != page.end())
        out->holds_id = true;
    }
    if (n == 0) return true;
    offset = (at + sector - 1) / sector * sector;
  }
}

// Whether the first page the journal holds can be the data file's first page
// before the transaction: the same in everything a write leaves alone, and
// the change counter where the transaction found it or one past it.
bool same_first_page(const std::vector<unsigned char>& was, const std::vector<unsigned char>& now) {
  auto equal = [&](std::size_t from, std::size_t to) {
    return std::memcmp(was.data() + from, now.data() + from, to - from) == 0;
  };
  std::uint32_t counter = be32(was.data() + kChangeCounterOffset);
  std::uint32_t now_counter = be32(now.data() + kChangeCounterOffset);
  if (!equal(0, kChangeCounterOffset) || !equal(kSchemaFormatOffset, kValidForOffset)) return false;
  if (now_counter != counter && now_counter != counter + 1) return false;
  std::uint32_t cookie = be32(was.data() + kSchemaCookieOffset);
  std::uint32_t now_cookie = be32(now.data() + kSchemaCookieOffset);
  // A transaction that changed the schema rewrote the rest of the page.
  if (now_cookie == cookie + 1) return true;
  return now_cookie == cookie && equal(kHeaderSize, was.size());
}

Status foreign(const std::string& journal, const std::string& path, const char* why) {
  return Status::posting(kForeignJournal,
                         journal + " cannot be the journal of " + path + ": " + why);
}

}  // namespace

std::string resolved(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string out = real;
  std::free(real);
  return out;
}

bool has_journal_content(const std::string& path) {
  std::string real = resolved(path);
  return file_size(real + "-journal") > 0 || file_size(real + "-wal") > 0;
}

Status probe_database(const std::string& path, int journal_format, int damaged_code,
                      bool journal_pending, OpenFor open_for) {
  struct stat link {};
  struct stat target {};
  if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
      stat(path.c_str(), &target) != 0 && errno == ENOENT)
    return Status::posting(kBrokenLink, path + " is a link to a file that does not exist");
  const int access = open_for == OpenFor::kWriting ? O_RDWR : O_RDONLY;
  UniqueFd fd(::open(path.c_str(), access | O_CLOEXEC));
  if (!fd) {
    int err = errno;
    if (err == EISDIR) return Status::posting(damaged_code, path + " is a directory");
    return Status::posting(store::code_from_errno(err), path + ": " + std::strerror(err));
  }
  struct stat st {};
  unsigned char h[kHeaderSize] = {};
  ssize_t got = -1;
  bool regular = fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);
  if (regular) got = pread(fd.get(), h, kHeaderSize, 0);
  int err = errno;
  auto damaged = [&](const char* why) { return Status::posting(damaged_code, path + why); };
  if (!regular) return damaged(" is not a regular file");
  if (got < 0) return Status::posting(store::code_from_errno(err), path + ": read failed");
  if (static_cast<std::size_t>(got) < kHeaderSize) return damaged(" is shorter than a header");
  if (std::memcmp(h, kMagic, sizeof kMagic) != 0) return damaged(" is not an SQLite 3 database");
  const unsigned page_size = page_size_of(h);
  if (!valid_page_size(page_size)) return damaged(": bad page size");
  if (h[kWriteVersionOffset] != journal_format || h[kReadVersionOffset] != journal_format)
    return damaged(" is not in rollback-journal mode");

  if (journal_pending) return {};
  return check_database_size(h, static_cast<std::uint64_t>(st.st_size), path, damaged_code);
}

Status check_database_size(const unsigned char* header, std::uint64_t size, const std::string& path,
                           int damaged_code) {
  const unsigned page_size = page_size_of(header);
  if (!valid_page_size(page_size)) return Status::posting(damaged_code, path + ": bad page size");
  if (size % page_size != 0)
    return Status::posting(damaged_code, path + ": size is not a whole number of pages");
  if (page_count_valid(header) && std::uint64_t{be32(header + kPageCountOffset)} * page_size > size)
    return Status::posting(damaged_code, path + " is truncated");
  return {};
}

Status check_write_ahead_log(const std::string& path) {
  if (file_size(resolved(path) + "-wal") > 0)
    return foreign(path + "-wal", path, "a write-ahead log");
  return {};
}

Status check_journal(const std::string& path, const std::string& file_id) {
  std::string real = resolved(path), journal = path + "-journal";
  if (Status s = check_write_ahead_log(path); !s.ok()) return s;
  Reader j(real + "-journal");
  if (!j.ok() || j.size() == 0) return {};
  std::string super = super_journal(j);
  // A journal whose super-journal is gone belongs to a transaction that
  // committed: SQLite deletes it unread.
  if (!super.empty() && access(super.c_str(), F_OK) != 0) return {};
  JournalFacts facts;
  if (!read_journal(j, file_id, &facts)) return {};  // no header SQLite would play back
  if (!file_id.empty() && facts.records > 0 && !facts.holds_id)
    return foreign(journal, path, "it holds no page of the file's");

  Reader db(real);
  std::vector<unsigned char> page(facts.page_size);
  if (!db.ok() || !db.read(0, page.data(), page.size()))
    return foreign(journal, path, "its pages are larger than the file");
  if (page_size_of(page.data()) != facts.page_size)
    return foreign(journal, path, "another page size");
  if (!facts.first_page.empty()) {
    if (!same_first_page(facts.first_page, page))
      return foreign(journal, path, "its first page is not the file's");
    return {};
  }
  // The first page was not written yet, so the file's header is the one the
  // transaction began with; until the journal was first synced (no records)
  // not a page of the file was written.
  std::uint64_t pages = db.size() / facts.page_size;
  if (facts.records == 0 && pages != facts.original_pages)
    return foreign(journal, path, "another size");
  if (facts.records > 0 && page_count_valid(page.data()) &&
      be32(page.data() + kPageCountOffset) != facts.original_pages)
    return foreign(journal, path, "another size");
  return {};
}

mode_t permissions(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

Status make_file(const std::string& path, mode_t mode, bool exact) {
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  if (!fd) return Status::posting(store::code_from_errno(errno), "cannot make " + path);
  if (exact && fchmod(fd.get(), mode) != 0)
    return Status::posting(store::code_from_errno(errno), "cannot set the mode of " + path);
  return {};
}

namespace {

int system_rename(const char* from, const char* to) {
  return ::rename(from, to);
}
int system_fsync(const char* /*path*/, int fd) {
  return ::fsync(fd);
}
constexpr files_testing::FileSystemCalls kSystemCalls{system_rename, system_fsync};
const files_testing::FileSystemCalls* g_calls = &kSystemCalls;

// fsync of what `path` names, opened with `flags`; `failed_sync` names it
// when the sync fails.
Status sync(const std::string& path, int flags, const std::string& failed_sync) {
  UniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC));
  if (!fd) return Status::posting(store::code_from_errno(errno), path);
  if (g_calls->fsync(path.c_str(), fd.get()) != 0)
    return Status::posting(store::code_from_errno(errno), failed_sync);
  return {};
}

}  // namespace

Status rename_file(const std::string& from, const std::string& to) {
  if (g_calls->rename(from.c_str(), to.c_str()) != 0)
    return Status::posting(store::code_from_errno(errno), "rename " + to);
  return {};
}

Status sync_file(const std::string& path) {
  return sync(path, O_RDONLY, path);
}

std::string directory_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

Status sync_directory(const std::string& dir) {
  return sync(dir, O_RDONLY | O_DIRECTORY, "fsync " + dir);
}

}  // namespace cz::files_detail

namespace cz::files_testing {

void use_file_system_calls(const FileSystemCalls* calls) {
  files_detail::g_calls = calls ? calls : &files_detail::kSystemCalls;
}

}  // namespace cz::files_testing
