/*
 * Packs bytes held in memory into a gzip string with zlib, or into a zip file on disk with
 * libarchive, and throws std::runtime_error when a library call fails.
 */
#include "tests/companion/rides/kit/export_kit.h"

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <stdexcept>

namespace cz::testkit {

std::string gzip(std::string_view bytes) {
  z_stream z{};
  // Adding 16 to MAX_WBITS makes zlib write a gzip header and trailer instead of its own.
  if (deflateInit2(&z, 6, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  // deflateBound gives room for the whole result, so one deflate call with Z_FINISH can reach
  // Z_STREAM_END.
  std::string out(deflateBound(&z, bytes.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int r = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (r != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

void write_zip(const std::string& path, const std::vector<ZipMember>& members, bool store) {
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_set_options(a, "hdrcharset=UTF-8");
  if (store) archive_write_set_options(a, "zip:compression=store");
  bool ok = archive_write_open_filename(a, path.c_str()) == ARCHIVE_OK;
  for (const ZipMember& m : members) {
    // A failure ends the loop but not the function, so the archive is still closed and freed
    // before the throw.
    if (!ok) break;
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname_utf8(e, m.name.c_str());
    archive_entry_set_filetype(e, m.folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, static_cast<la_int64_t>(m.bytes.size()));
    ok = archive_write_header(a, e) == ARCHIVE_OK &&
         (m.bytes.empty() || archive_write_data(a, m.bytes.data(), m.bytes.size()) ==
                                 static_cast<la_ssize_t>(m.bytes.size()));
    archive_entry_free(e);
  }
  // The text belongs to the archive, so it is copied before archive_write_free.
  const std::string why = archive_error_string(a) ? archive_error_string(a) : "";
  if (archive_write_close(a) != ARCHIVE_OK) ok = false;
  archive_write_free(a);
  if (!ok) throw std::runtime_error("zip " + path + ": " + why);
}

}  // namespace cz::testkit
