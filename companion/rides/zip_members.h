// The members of a zip, read with libarchive one after the other. For
// companion/rides/sources.cpp alone.
//
// libarchive reads a zip by its central directory, which says where each
// member begins: a member whose data is damaged does not end the reading,
// but a damaged local header (or a zip cut short) ends it there.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "companion/rides/unpack.h"
#include "runtime/owned.h"
#include "runtime/status.h"

struct archive;

namespace cz::companion {

class ZipMembers {
 public:
  explicit ZipMembers(std::string path);
  // The zip in `file`, which it owns: a zip that was a member of another,
  // unpacked into a file without a name.
  explicit ZipMembers(UniqueFd file);
  ~ZipMembers();
  ZipMembers(const ZipMembers&) = delete;
  ZipMembers& operator=(const ZipMembers&) = delete;

  // Opens the zip; not ok when libarchive cannot read it.
  Status open();
  // Moves to the next member that is a file: *found, its path (in UTF-8;
  // "(member 3)" when libarchive can read no name of it) and the size its
  // entry gives, when it gives one. *found is false at the end, and when the
  // rest of the zip cannot be read, which the status then says.
  Status next(bool* found, std::string* path, std::optional<std::uint64_t>* size);
  // The current member's bytes (unpacked from the zip's own compression).
  ByteStream& content();

 private:
  class Content;
  std::string path_;
  UniqueFd file_;
  archive* a_ = nullptr;
  std::unique_ptr<Content> content_;
  std::size_t entries_ = 0;  // entries passed, of any kind
  std::string last_;         // the last member's path, for messages
};

}  // namespace cz::companion
