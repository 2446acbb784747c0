#include "tests/testkit/files/fault_vfs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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

// --- the cache ---------------------------------------------------------------

using Held = FaultVfs::Held;
using Cache = FaultVfs::Cache;

bool overlap(const Held& a, const Held& b) {
  return a.offset < b.offset + std::int64_t(b.bytes.size()) &&
         b.offset < a.offset + std::int64_t(a.bytes.size());
}

std::int64_t end_of(const Held& w) {
  return w.offset + std::int64_t(w.bytes.size());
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

// A held truncation reaches the file.
void cut_through(const std::string& path, Cache& cache) {
  if (cache.cut < 0) return;
  auto it = g_open.find(path);
  if (it != g_open.end())
    (void)it->second->pMethods->xTruncate(it->second, cache.cut);
  else
    (void)!::truncate(path.c_str(), cache.cut);
  cache.cut = -1;
}

// Write `i` of `path` reaches the file, after the truncation and the older
// writes it covers.
void write_back(const std::string& path, std::size_t i) {
  Cache& cache = FaultVfs::instance().cache(path);
  cut_through(path, cache);
  std::vector<Held>& held = cache.writes;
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
  for (auto& [path, cache] : vfs.caches())
    if (!cache.writes.empty()) paths.push_back(path);
  if (paths.empty()) return;
  const std::string& path = paths[vfs.rng()() % paths.size()];
  write_back(path, vfs.rng()() % vfs.cache(path).writes.size());
}

void write_all_back(const std::string& path, Cache& cache) {
  cut_through(path, cache);
  for (const Held& w : cache.writes) write_through(path, w);
  cache.writes.clear();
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
  const Cache& cache = FaultVfs::instance().cache(path_of(f));
  if (cache.cut >= 0) *size = std::min<sqlite3_int64>(*size, cache.cut);
  for (const Held& w : cache.writes) *size = std::max<sqlite3_int64>(*size, end_of(w));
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
  const Cache& cache = FaultVfs::instance().cache(path_of(f));
  // What a held truncation cut off the file is gone from it already.
  if (cache.cut >= 0 && off + n > cache.cut) {
    const std::int64_t from = std::max<std::int64_t>(off, cache.cut);
    std::memset(out + (from - off), 0, std::size_t(off + n - from));
  }
  for (const Held& w : cache.writes) {
    std::int64_t from = std::max<std::int64_t>(off, w.offset);
    std::int64_t to = std::min<std::int64_t>(off + n, end_of(w));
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
  vfs.cache(path_of(f))
      .writes.push_back({off, std::string(static_cast<const char*>(p), std::size_t(n))});
  maybe_write_back();
  return SQLITE_OK;
}
// A journal truncated to nothing is a rollback-journal commit (journal_mode
// TRUNCATE): held, it is undone by a power loss unless the journal is synced.
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
  if (size == 0) exit_at_commit(path_of(f));
  FaultVfs& vfs = FaultVfs::instance();
  if (!vfs.holding()) return real(f)->pMethods->xTruncate(real(f), size);
  vfs.step();
  Cache& cache = vfs.cache(path_of(f));
  for (Held& w : cache.writes)
    if (end_of(w) > size) w.bytes.resize(std::size_t(std::max<sqlite3_int64>(0, size - w.offset)));
  cache.cut = cache.cut < 0 ? size : std::min<sqlite3_int64>(cache.cut, size);
  return SQLITE_OK;
}
// While writes are held, a power loss is the process's own: what a sync put on
// the disk is what it wrote back, and the disk's own sync would only cost time.
int xSync(sqlite3_file* f, int flags) {
  FaultVfs& vfs = FaultVfs::instance();
  write_all_back(path_of(f), vfs.cache(path_of(f)));
  if (!vfs.holding()) return real(f)->pMethods->xSync(real(f), flags);
  vfs.step();
  return SQLITE_OK;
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

// A deleted file's cache goes with it.
int xDelete(sqlite3_vfs*, const char* name, int sync_dir) {
  exit_at_commit(name);
  FaultVfs& vfs = FaultVfs::instance();
  if (vfs.holding()) vfs.step();
  vfs.caches().erase(name);
  return g_real->xDelete(g_real, name, sync_dir);
}

// --- the file services' own calls ----------------------------------------------

// A directory's path with every link resolved; `dir` itself when it cannot be.
std::string real_directory(const std::string& dir) {
  char* real = realpath(dir.empty() ? "/" : dir.c_str(), nullptr);
  if (!real) return dir;
  std::string out = real;
  std::free(real);
  return out;
}

// The path the VFS knows a file by: SQLite names files by their full path.
std::string full_path(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return real_directory(".") + "/" + path;
  return real_directory(path.substr(0, slash)) + path.substr(slash);
}

std::string directory_of(const std::string& full) {
  return full.substr(0, full.rfind('/'));
}

// A rename is held: the file it replaces is kept under another name, and a
// power loss puts both back. The cache goes with the file it holds for.
int fault_rename(const char* from, const char* to) {
  FaultVfs& vfs = FaultVfs::instance();
  if (!vfs.holding()) return ::rename(from, to);
  vfs.step();
  static int renamed = 0;  // names each replaced file apart
  FaultVfs::Rename r{full_path(from), full_path(to), ""};
  if (access(to, F_OK) == 0) {
    r.replaced = r.to + ".replaced-" + std::to_string(++renamed);
    if (link(to, r.replaced.c_str()) != 0) return -1;
  }
  if (::rename(from, to) != 0) {
    const int err = errno;
    if (!r.replaced.empty()) unlink(r.replaced.c_str());
    errno = err;
    return -1;
  }
  Cache moved = std::move(vfs.cache(r.from));
  vfs.caches().erase(r.from);
  vfs.caches()[r.to] = std::move(moved);
  vfs.renames().push_back(std::move(r));
  return 0;
}

// The renames into a directory are on the disk once it is synced.
void keep_renames_into(const std::string& dir) {
  std::vector<FaultVfs::Rename>& renames = FaultVfs::instance().renames();
  std::erase_if(renames, [&](const FaultVfs::Rename& r) {
    if (directory_of(r.to) != dir) return false;
    if (!r.replaced.empty()) unlink(r.replaced.c_str());
    return true;
  });
}

// As xSync: the renames into a synced directory, or the cache of a synced
// file, are on the disk.
int fault_fsync(const char* path, int fd) {
  FaultVfs& vfs = FaultVfs::instance();
  if (!vfs.holding()) return ::fsync(fd);
  vfs.step();
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    keep_renames_into(real_directory(path));
  } else {
    const std::string full = full_path(path);
    write_all_back(full, vfs.cache(full));
  }
  return 0;
}

const files_testing::FileSystemCalls kFaultCalls{fault_rename, fault_fsync};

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
  for (auto& [path, cache] : caches_) write_all_back(path, cache);
  caches_.clear();
  for (const Rename& r : renames_)
    if (!r.replaced.empty()) unlink(r.replaced.c_str());
  renames_.clear();
  holding_ = false;
  steps_ = 0;
  power_lost_at_ = -1;
  files_testing::use_file_system_calls(nullptr);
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
  files_testing::use_file_system_calls(&kFaultCalls);
}

void FaultVfs::lose_power_at(int step) {
  power_lost_at_ = step;
}

void FaultVfs::step() {
  if (steps_++ == power_lost_at_) lose_power(kPowerLost);
}

void FaultVfs::lose_power(int code) {
  for (auto r = renames_.rbegin(); r != renames_.rend(); ++r) {
    (void)::rename(r->to.c_str(), r->from.c_str());
    if (!r->replaced.empty()) (void)::rename(r->replaced.c_str(), r->to.c_str());
  }
  _exit(code);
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
