// The record buffer, the speed services and the error state.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "runtime/errors.h"
#include "runtime/files/files.h"
#include "runtime/files/internal.h"
#include "runtime/files/layout.h"
#include "runtime/files/record.h"
#include "runtime/files/testing.h"

namespace cz {

namespace files_detail {
namespace {

int g_code = kNoError;
std::string g_detail;

// The page cache sizes, in KiB, that buffer() and cache() choose from; the
// first is what a file has until asked for more. A pragma takes no bound
// parameters, so the statements are made from this table only.
constexpr int kCacheKiB[] = {kDefaultCacheKiB, 4096, 16384, 65536};

int cache_kib(double fraction_of_free_memory) {
  long pages = sysconf(_SC_AVPHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  double free_kib = pages > 0 && page > 0 ? double(pages) * double(page) / 1024.0 : 0.0;
  double wanted = fraction_of_free_memory * free_kib;
  int chosen = kDefaultCacheKiB;
  for (int kib : kCacheKiB)
    if (kib <= wanted) chosen = kib;
  return chosen;
}

Status set_cache(File& file, const std::string& schema, int kib) {
  return store::exec(file.state().db.get(), cache_setting(schema, kib));
}

Status release_caches(File& file) {
  Status s = set_cache(file, "main", kDefaultCacheKiB);
  if (!s.ok()) return s;
  for (std::size_t k = 0; k < file.decl().keys.size(); ++k) {
    if (!file.state().key_attached[k]) continue;
    s = set_cache(file, key_schema(k), kDefaultCacheKiB);
    if (!s.ok()) return s;
  }
  sqlite3_db_release_memory(file.state().db.get());
  return {};
}

}  // namespace

void post(int code) {
  g_code = code;
  g_detail.clear();
}
void post(const Status& s) {
  g_code = s.code();
  g_detail = s.reason();
}
void clear_error() {
  post(kNoError);
}

}  // namespace files_detail

using namespace files_detail;

void clear(File& file, int mode) {
  clear_record(file.decl(), file.record(), mode);
  clear_error();
}

std::int64_t field_number(const FieldDecl& f, const unsigned char* record) {
  return number_of(f, record);
}

bool set_field_number(const FieldDecl& f, unsigned char* record, std::int64_t v) {
  if (!number_range(f).holds(v)) return false;
  set_number(f, record + f.offset, v);
  return true;
}

void buffer(File& file, double fraction_of_free_memory) {
  ensure_open(file, "BUFFER");
  post(set_cache(file, "main", cache_kib(fraction_of_free_memory)));
}

void cache(Key key, double fraction_of_free_memory) {
  ensure_open(key.file, "CACHE");
  // A key read from the records has no file of its own to cache.
  if (!key.file.state().key_attached[static_cast<std::size_t>(key.index)]) return clear_error();
  post(set_cache(key.file, key_schema(static_cast<std::size_t>(key.index)),
                 cache_kib(fraction_of_free_memory)));
}

void flush(File& file) {
  if (!file.state().open) return clear_error();
  post(release_caches(file));
}

int errorcode() {
  return g_code;
}
std::string error() {
  return std::string(error_text(g_code));
}

namespace files_testing {
std::string error_detail() {
  return files_detail::g_detail;
}
}  // namespace files_testing

}  // namespace cz
