#include "tests/testkit/files/fault_vfs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "runtime/files/testing.h"
#include "runtime/owned.h"

namespace cz::testkit {
namespace {

// A fault file is our header followed by the real file of the default VFS.
struct FaultFile {
  sqlite3_file base;
  sqlite3_file* real;
  char path[512];
};

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;
// The open real file of each path, through which held writes reach it.
std::map<std::string, sqlite3_file*> g_open;

sqlite3_file* real(sqlite3_file* f) {
  return reinterpret_cast<FaultFile*>(f)->real;
}
const char* path_of(sqlite3_file* f) {
  return reinterpret_cast<FaultFile*>(f)->path;
}

// --- held writes -------------------------------------------------------------

using Held = FaultVfs::Held;

bool overlap(const Held& a, const Held& b) {
  return a.offset < b.offset + std::int64_t(b.bytes.size()) &&
         b.offset < a.offset + std::int64_t(a.bytes.size());
}

void write_through(const std::string& path, const Held& w) {
  auto it = g_open.find(path);
  if (it != g_open.end()) {
    (void)it->second->pMethods->xWrite(it->second, w.bytes.data(), int(w.bytes.size()), w.offset);
    return;
  }
  const UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  if (!fd) return;
  (void)!pwrite(fd.get(), w.bytes.data(), w.bytes.size(), w.offset);
}

// Write `i` of `path` reaches the file, after the older ones it covers.
void write_back(const std::string& path, std::size_t i) {
  std::vector<Held>& held = FaultVfs::instance().held(path);
  std::vector<Held> keep;
  for (std::size_t j = 0; j < held.size(); ++j) {
    if (j < i && overlap(held[j], held[i]))
      write_through(path, held[j]);
    else if (j != i)
      keep.push_back(std::move(held[j]));
  }
  write_through(path, held[i]);
  held = std::move(keep);
}

// Now and then the cache writes one held write back on its own.
void maybe_write_back() {
  FaultVfs& vfs = FaultVfs::instance();
  if (vfs.rng()() % 4 != 0) return;
  std::vector<std::string> paths;
  for (auto& [path, held] : vfs.all_held())
    if (!held.empty()) paths.push_back(path);
  if (paths.empty()) return;
  const std::string& path = paths[vfs.rng()() % paths.size()];
  write_back(path, vfs.rng()() % vfs.held(path).size());
}

void write_all_back(const std::string& path) {
  std::vector<Held>& held = FaultVfs::instance().held(path);
  for (const Held& w : held) write_through(path, w);
  held.clear();
}

// A journal emptied or deleted ends a commit.
void exit_at_commit(std::string_view journal) {
  const std::string& suffix = FaultVfs::instance().exit_suffix();
  if (!suffix.empty() && journal.size() >= suffix.size() &&
      journal.substr(journal.size() - suffix.size()) == suffix)
    _exit(0);
}

// --- the methods ---------------------------------------------------------------

int xClose(sqlite3_file* f) {
  g_open.erase(path_of(f));
  return real(f)->pMethods->xClose(real(f));
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
  int rc = real(f)->pMethods->xFileSize(real(f), size);
  for (const Held& w : FaultVfs::instance().held(path_of(f)))
    *size = std::max<sqlite3_int64>(*size, w.offset + std::int64_t(w.bytes.size()));
  return rc;
}
int xRead(sqlite3_file* f, void* p, int n, sqlite3_int64 off) {
  if (FaultVfs::instance().read_fails(path_of(f))) {
    errno = EIO;
    return SQLITE_IOERR_READ;
  }
  int rc = real(f)->pMethods->xRead(real(f), p, n, off);
  if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return rc;
  auto* out = static_cast<char*>(p);
  for (const Held& w : FaultVfs::instance().held(path_of(f))) {
    std::int64_t from = std::max<std::int64_t>(off, w.offset);
    std::int64_t to = std::min<std::int64_t>(off + n, w.offset + std::int64_t(w.bytes.size()));
    if (from < to) std::memcpy(out + (from - off), w.bytes.data() + (from - w.offset), to - from);
  }
  sqlite3_int64 size = 0;
  xFileSize(f, &size);
  return off + n > size ? SQLITE_IOERR_SHORT_READ : SQLITE_OK;
}
int xWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 off) {
  FaultVfs& vfs = FaultVfs::instance();
  sqlite3_int64 size = 0;
  xFileSize(f, &size);
  sqlite3_int64 growth = off + n > size ? off + n - size : 0;
  if (growth > 0 && !vfs.growth_allowed(growth)) {
    int code = vfs.growth_code();
    errno = code == SQLITE_FULL ? ENOSPC : EIO;
    return code;
  }
  if (!vfs.holding()) return real(f)->pMethods->xWrite(real(f), p, n, off);
  vfs.held(path_of(f)).push_back({off, std::string(static_cast<const char*>(p), std::size_t(n))});
  maybe_write_back();
  return SQLITE_OK;
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
  if (size == 0) exit_at_commit(path_of(f));
  for (Held& w : FaultVfs::instance().held(path_of(f)))
    if (w.offset + std::int64_t(w.bytes.size()) > size)
      w.bytes.resize(std::size_t(std::max<sqlite3_int64>(0, size - w.offset)));
  return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file* f, int flags) {
  write_all_back(path_of(f));
  return real(f)->pMethods->xSync(real(f), flags);
}
int xLock(sqlite3_file* f, int l) {
  return real(f)->pMethods->xLock(real(f), l);
}
int xUnlock(sqlite3_file* f, int l) {
  return real(f)->pMethods->xUnlock(real(f), l);
}
int xCheckReservedLock(sqlite3_file* f, int* out) {
  return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg) {
  return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file* f) {
  return real(f)->pMethods->xSectorSize(real(f));
}
int xDeviceCharacteristics(sqlite3_file* f) {
  return real(f)->pMethods->xDeviceCharacteristics(real(f));
}

// Version 1: no shared memory (no WAL) and no memory mapping, which the file
// services use neither of.
const sqlite3_io_methods kMethods = {1,
                                     xClose,
                                     xRead,
                                     xWrite,
                                     xTruncate,
                                     xSync,
                                     xFileSize,
                                     xLock,
                                     xUnlock,
                                     xCheckReservedLock,
                                     xFileControl,
                                     xSectorSize,
                                     xDeviceCharacteristics,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr};

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags) {
  auto* ff = reinterpret_cast<FaultFile*>(f);
  ff->real = reinterpret_cast<sqlite3_file*>(ff + 1);
  std::memset(ff->path, 0, sizeof ff->path);
  if (name) std::strncpy(ff->path, name, sizeof ff->path - 1);
  int rc = g_real->xOpen(g_real, name, ff->real, flags, out_flags);
  ff->base.pMethods = ff->real->pMethods ? &kMethods : nullptr;
  if (rc == SQLITE_OK && name) g_open[ff->path] = ff->real;
  return rc;
}

// A deleted file's held writes go with it.
int xDelete(sqlite3_vfs*, const char* name, int sync_dir) {
  exit_at_commit(name);
  FaultVfs::instance().all_held().erase(name);
  return g_real->xDelete(g_real, name, sync_dir);
}

}  // namespace

FaultVfs& FaultVfs::instance() {
  static FaultVfs* vfs = [] {
    g_real = sqlite3_vfs_find(nullptr);
    g_vfs = *g_real;
    g_vfs.zName = kName;
    g_vfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + g_real->szOsFile;
    g_vfs.xOpen = xOpen;
    g_vfs.xDelete = xDelete;
    g_vfs.pNext = nullptr;
    sqlite3_vfs_register(&g_vfs, 0);
    return new FaultVfs;
  }();
  return *vfs;
}

void FaultVfs::reset() {
  budget_ = -1;
  grown_ = 0;
  growth_code_ = 0;
  read_suffix_.clear();
  exit_suffix_.clear();
  for (auto& [path, held] : held_) write_all_back(path);
  held_.clear();
  holding_ = false;
}

void FaultVfs::fail_growth_after(std::int64_t bytes, int code) {
  budget_ = bytes;
  grown_ = 0;
  growth_code_ = code;
}

void FaultVfs::fail_reads_of(std::string suffix) {
  read_suffix_ = std::move(suffix);
}

void FaultVfs::exit_at_commit_of(std::string journal_suffix) {
  exit_suffix_ = std::move(journal_suffix);
}

void FaultVfs::hold_writes(unsigned seed) {
  holding_ = true;
  rng_.seed(seed);
}

bool FaultVfs::growth_allowed(std::int64_t bytes) {
  if (budget_ >= 0 && grown_ + bytes > budget_) return false;
  grown_ += bytes;
  return true;
}

bool FaultVfs::read_fails(const std::string& path) const {
  return !read_suffix_.empty() && path.size() >= read_suffix_.size() &&
         path.compare(path.size() - read_suffix_.size(), read_suffix_.size(), read_suffix_) == 0;
}

FaultVfsInUse::FaultVfsInUse(bool in_use) : in_use_(in_use) {
  if (!in_use_) return;
  FaultVfs::instance().reset();
  files_testing::use_vfs(FaultVfs::kName);
}

FaultVfsInUse::~FaultVfsInUse() {
  if (!in_use_) return;
  FaultVfs::instance().reset();
  files_testing::use_vfs("");
}

}  // namespace cz::testkit
