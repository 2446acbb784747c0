// Files as training sites hand them out, made for the tests and the
// benchmark: gzip as zlib writes it, zips as libarchive writes them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cz::testkit {

// `bytes` as one gzip member.
std::string gzip(std::string_view bytes);

struct ZipMember {
  std::string name;  // UTF-8, flagged as such in the zip
  std::string bytes;
  bool folder = false;
};

// Writes a zip of `members` to `path`, deflated, or stored as they are.
// Throws std::runtime_error when it cannot.
void write_zip(const std::string& path, const std::vector<ZipMember>& members, bool store = false);

}  // namespace cz::testkit
