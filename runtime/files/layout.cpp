#include "runtime/files/layout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "runtime/errors.h"
#include "runtime/files/record.h"

namespace cz::files_detail {
namespace {

using store::quoted;

// The SQLite database header, as far as open reads it (all numbers big-endian):
//   offset  size  meaning
//        0    16  "SQLite format 3\0"
//       16     2  page size; 1 means 65536
//       18     1  file format write version: 1 rollback journal, 2 WAL
//       19     1  file format read version: the same
//       24     4  file change counter
//       28     4  database size in pages, valid when offset 92 equals offset 24
//       92     4  the change counter the size was valid for
constexpr std::size_t kHeaderSize = 100;
constexpr char kMagic[] = "SQLite format 3";  // with its NUL: 16 bytes
constexpr std::size_t kPageSizeOffset = 16;
constexpr std::size_t kWriteVersionOffset = 18;
constexpr std::size_t kReadVersionOffset = 19;
constexpr std::size_t kChangeCounterOffset = 24;
constexpr std::size_t kPageCountOffset = 28;
constexpr std::size_t kValidForOffset = 92;
constexpr unsigned kRollbackJournalFormat = 1;

std::uint32_t be32(const unsigned char* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::string base_name(const FileDecl& decl) {
  std::string name = decl.dos_name;
  std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string type_text(const FieldDecl& f) {
  char buf[32];
  switch (f.type) {
    case FieldType::String:
      std::snprintf(buf, sizeof buf, "S%u", unsigned(f.width));
      break;
    case FieldType::Long:
      std::snprintf(buf, sizeof buf, "L%u", unsigned(f.width));
      break;
    case FieldType::Decimal:
      std::snprintf(buf, sizeof buf, "D%u.%u", unsigned(f.digits), unsigned(f.decimals));
      break;
  }
  return buf;
}

// One field's column: typed, never NULL, and checked to hold only what the
// field can, so that another SQLite tool cannot store a value the record
// buffer could not take back.
std::string column_definition(const FieldDecl& f) {
  std::string c = quoted(f.name);
  if (f.type == FieldType::String) {
    c += " TEXT NOT NULL CHECK(length(" + quoted(f.name) + ") <= " + std::to_string(f.width) + ")";
    return c;
  }
  std::int64_t hi = f.type == FieldType::Long ? INT32_MAX : decimal_limit(f.digits);
  std::int64_t lo = f.type == FieldType::Long ? std::int64_t{INT32_MIN} : -hi;
  c += " INTEGER NOT NULL CHECK(" + quoted(f.name) + " BETWEEN " + std::to_string(lo) + " AND " +
       std::to_string(hi) + ")";
  return c;
}

std::string meta_table_sql() {
  return "CREATE TABLE " + quoted(kMetaTable) + "(\"ID\" INTEGER PRIMARY KEY CHECK(\"ID\" = 1), " +
         "\"FILE_ID\" BLOB NOT NULL, \"LAYOUT\" TEXT NOT NULL, \"GENERATION\" INTEGER NOT NULL) " +
         "STRICT";
}

// Every change to the records, by this program or any other SQLite tool,
// moves the generation on, so key files stamped with an older one are seen to
// be stale. The triggers also keep FREE in step: a deleted position becomes
// free, a used one is no longer.
std::string bump() {
  return "UPDATE " + quoted(kMetaTable) + " SET \"GENERATION\" = \"GENERATION\" + 1; ";
}
std::string unfree(const char* row) {
  return "DELETE FROM " + quoted(kFreeTable) + " WHERE " + quoted(kPosColumn) + " = " + row + "." +
         quoted(kPosColumn) + "; ";
}

}  // namespace

std::string data_path(const FileDecl& decl) {
  return decl.dos_name;
}

std::string key_path(const FileDecl& decl, std::size_t k) {
  char ext[16];
  std::snprintf(ext, sizeof ext, ".K%02u", unsigned(k + 1));
  return base_name(decl) + ext;
}

std::string key_schema(std::size_t k) {
  std::string name = "k";
  name += std::to_string(k + 1);
  return name;
}

std::string data_layout(const FileDecl& decl) {
  std::string s = std::string(decl.dos_name) + " " + std::to_string(decl.record_size) + ":";
  for (std::size_t i = 0; i < decl.fields.size(); ++i) {
    const FieldDecl& f = decl.fields[i];
    s += i == 0 ? " " : ", ";
    s += std::string(f.name) + " " + type_text(f) + "@" + std::to_string(f.offset);
  }
  return s;
}

std::string key_layout(const FileDecl& decl, std::size_t k) {
  const FieldDecl& f = decl.fields[decl.keys[k].field];
  return key_path(decl, k) + ": " + decl.prefix + ":" + decl.keys[k].name + " on " + f.name + " " +
         type_text(f) + (f.type == FieldType::String ? " upper-cased" : "");
}

std::vector<SchemaEntry> data_schema(const FileDecl& decl) {
  std::string record = "CREATE TABLE " + quoted(kRecordTable) + "(" + quoted(kPosColumn) +
                       " INTEGER PRIMARY KEY CHECK(" + quoted(kPosColumn) +
                       " BETWEEN 1 AND 2147483647)";
  for (const FieldDecl& f : decl.fields) record += ", " + column_definition(f);
  record += ") STRICT";
  std::string free = "CREATE TABLE " + quoted(kFreeTable) + "(" + quoted(kPosColumn) +
                     " INTEGER PRIMARY KEY) STRICT";
  std::string on = " ON " + quoted(kRecordTable) + " BEGIN ";
  std::string insert_free =
      "INSERT OR IGNORE INTO " + quoted(kFreeTable) + "(" + quoted(kPosColumn) + ") ";
  std::string old_pos = "OLD." + quoted(kPosColumn);
  std::vector<SchemaEntry> s = {
      {"table", kFreeTable, free},
      {"table", kMetaTable, meta_table_sql()},
      {"table", kRecordTable, record},
      {"trigger", "RECORD_ADDED",
       "CREATE TRIGGER \"RECORD_ADDED\" AFTER INSERT" + on + unfree("NEW") + bump() + "END"},
      {"trigger", "RECORD_CHANGED",
       "CREATE TRIGGER \"RECORD_CHANGED\" AFTER UPDATE" + on + unfree("NEW") + insert_free +
           "SELECT " + old_pos + " WHERE " + old_pos + " <> NEW." + quoted(kPosColumn) + "; " +
           bump() + "END"},
      {"trigger", "RECORD_DELETED",
       "CREATE TRIGGER \"RECORD_DELETED\" AFTER DELETE" + on + insert_free + "VALUES (" + old_pos +
           "); " + bump() + "END"},
  };
  std::sort(s.begin(), s.end());
  return s;
}

std::vector<SchemaEntry> key_file_schema(const FileDecl& decl, std::size_t k) {
  const FieldDecl& f = decl.fields[decl.keys[k].field];
  std::string key = "CREATE TABLE " + quoted(kKeyTable) + "(\"VALUE\" " +
                    (f.type == FieldType::String ? "BLOB" : "INTEGER") + " NOT NULL, " +
                    quoted(kPosColumn) + " INTEGER NOT NULL, PRIMARY KEY(\"VALUE\", " +
                    quoted(kPosColumn) + ")) WITHOUT ROWID, STRICT";
  std::vector<SchemaEntry> s = {{"table", kKeyTable, key}, {"table", kMetaTable, meta_table_sql()}};
  std::sort(s.begin(), s.end());
  return s;
}

std::string field_columns(const FileDecl& decl, const std::string& prefix) {
  std::string s;
  for (std::size_t i = 0; i < decl.fields.size(); ++i) {
    if (i > 0) s += ", ";
    s += prefix + quoted(decl.fields[i].name);
  }
  return s;
}

store::Status probe_database(const std::string& path, int damaged_code) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    if (err == EISDIR) return store::Status::error(damaged_code, path + " is a directory");
    return store::Status::error(store::code_from_errno(err), path + ": " + std::strerror(err));
  }
  struct stat st {};
  unsigned char h[kHeaderSize] = {};
  ssize_t got = -1;
  bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (regular) got = pread(fd, h, kHeaderSize, 0);
  int err = errno;
  ::close(fd);
  auto damaged = [&](const char* why) { return store::Status::error(damaged_code, path + why); };
  if (!regular) return damaged(" is not a regular file");
  if (got < 0) return store::Status::error(store::code_from_errno(err), path + ": read failed");
  if (static_cast<std::size_t>(got) < kHeaderSize) return damaged(" is shorter than a header");
  if (std::memcmp(h, kMagic, sizeof kMagic) != 0) return damaged(" is not an SQLite 3 database");
  unsigned page_size = unsigned(h[kPageSizeOffset]) << 8 | h[kPageSizeOffset + 1];
  if (page_size == 1) page_size = 65536;
  if (page_size < 512 || (page_size & (page_size - 1)) != 0) return damaged(": bad page size");
  if (h[kWriteVersionOffset] != kRollbackJournalFormat ||
      h[kReadVersionOffset] != kRollbackJournalFormat)
    return damaged(" is not in rollback-journal mode");

  struct stat journal {};
  bool hot = stat((path + "-journal").c_str(), &journal) == 0 && journal.st_size > 0;
  if (hot) return {};
  auto size = static_cast<std::uint64_t>(st.st_size);
  if (size % page_size != 0) return damaged(": size is not a whole number of pages");
  if (be32(h + kChangeCounterOffset) == be32(h + kValidForOffset) &&
      std::uint64_t{be32(h + kPageCountOffset)} * page_size > size)
    return damaged(" is truncated");
  return {};
}

store::Status sync_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return store::Status::error(store::code_from_errno(errno), path);
  int rc = fsync(fd);
  int err = errno;
  ::close(fd);
  return rc == 0 ? store::Status() : store::Status::error(store::code_from_errno(err), path);
}

store::Status sync_directory() {
  int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return store::Status::error(store::code_from_errno(errno), "data directory");
  int rc = fsync(fd);
  int err = errno;
  ::close(fd);
  return rc == 0 ? store::Status() : store::Status::error(store::code_from_errno(err), "fsync .");
}

}  // namespace cz::files_detail
