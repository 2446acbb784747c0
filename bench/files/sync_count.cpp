// Counts fsync() and fdatasync() calls. Linked into files_bench it counts the
// benchmark's own; built as a library and preloaded (LD_PRELOAD) into the
// sqlite3 shell it counts the shell's, and writes the count, when the shell
// ends, to the file CADENZO_SYNC_COUNT_FILE names.
#include "bench/files/sync_count.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
std::atomic<long> g_syncs{0};
}  // namespace

extern "C" int fsync(int fd) {
  ++g_syncs;
  return static_cast<int>(syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd) {
  ++g_syncs;
  return static_cast<int>(syscall(SYS_fdatasync, fd));
}

long sync_count() {
  return g_syncs.load();
}

namespace {
struct Report {
  ~Report() {
    const char* path = std::getenv("CADENZO_SYNC_COUNT_FILE");
    if (!path) return;
    if (FILE* f = std::fopen(path, "w")) {
      std::fprintf(f, "%ld\n", g_syncs.load());
      std::fclose(f);
    }
  }
} g_report;
}  // namespace
