#include "tests/runtime/files/fault_vfs.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

namespace cz::testing {
namespace {

// A fault file is our header followed by the real file of the default VFS.
struct FaultFile {
  sqlite3_file base;
  sqlite3_file* real;
  char path[512];
};

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;

sqlite3_file* real(sqlite3_file* f) {
  return reinterpret_cast<FaultFile*>(f)->real;
}

int xClose(sqlite3_file* f) {
  return real(f)->pMethods->xClose(real(f));
}
int xRead(sqlite3_file* f, void* p, int n, sqlite3_int64 off) {
  if (FaultVfs::instance().read_fails(reinterpret_cast<FaultFile*>(f)->path)) {
    errno = EIO;
    return SQLITE_IOERR_READ;
  }
  return real(f)->pMethods->xRead(real(f), p, n, off);
}
int xWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 off) {
  sqlite3_int64 size = 0;
  real(f)->pMethods->xFileSize(real(f), &size);
  sqlite3_int64 growth = off + n > size ? off + n - size : 0;
  if (growth > 0 && !FaultVfs::instance().growth_allowed(growth)) {
    int code = FaultVfs::instance().growth_code();
    errno = code == SQLITE_FULL ? ENOSPC : EIO;
    return code;
  }
  return real(f)->pMethods->xWrite(real(f), p, n, off);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
  return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file* f, int flags) {
  return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
  return real(f)->pMethods->xFileSize(real(f), size);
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
  return rc;
}

}  // namespace

FaultVfs& FaultVfs::instance() {
  static FaultVfs* vfs = [] {
    g_real = sqlite3_vfs_find(nullptr);
    g_vfs = *g_real;
    g_vfs.zName = kName;
    g_vfs.szOsFile = static_cast<int>(sizeof(FaultFile)) + g_real->szOsFile;
    g_vfs.xOpen = xOpen;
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
}

void FaultVfs::fail_growth_after(std::int64_t bytes, int code) {
  budget_ = bytes;
  grown_ = 0;
  growth_code_ = code;
}

void FaultVfs::fail_reads_of(std::string suffix) {
  read_suffix_ = std::move(suffix);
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

}  // namespace cz::testing
