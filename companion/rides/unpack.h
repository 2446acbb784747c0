// The bytes of one activity file, unpacked as they are read: a source of
// raw bytes (a file, a zip member) and, over it, what a reader gets: the
// bytes as they are or, when they begin with gzip's signature, what zlib
// unpacks of them, never more than a limit. For companion/rides/sources.cpp
// alone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/owned.h"
#include "runtime/status.h"

namespace cz::companion {

inline constexpr std::size_t kUnpackChunk = 64 * 1024;

// A source of raw bytes.
class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // The next bytes into *piece, valid until the next call; empty at the
  // end. Not ok when the bytes cannot be read ("cannot be read:
  // Input/output error", "damaged: ZIP bad CRC ..."), *piece then empty.
  virtual Status read(std::string_view* piece) = 0;
};

// The bytes of an open file, read from where it stands.
std::unique_ptr<ByteStream> file_stream(UniqueFd fd);

// What is wrong with a file that passes `limit`.
std::string refused_text(std::uint64_t limit);

// What a reader gets of a raw source.
class Unpacked {
 public:
  // REQUIRES: `raw` outlives this object.
  Unpacked(ByteStream& raw, std::uint64_t limit);
  ~Unpacked();
  Unpacked(const Unpacked&) = delete;
  Unpacked& operator=(const Unpacked&) = delete;

  // The next piece, valid until the next call; empty at the end, or when
  // the bytes cannot be read or unpacked or pass the limit: status() then
  // says which.
  std::string_view read();
  const Status& status() const { return status_; }

 private:
  bool fetch();
  std::string_view read_gzip();
  bool start_member();
  std::string_view fail(Status why);

  ByteStream& raw_;
  std::uint64_t limit_;
  std::uint64_t raw_total_ = 0, out_total_ = 0;
  std::string_view input_;  // raw bytes not yet used
  std::string head_;        // the first bytes, when the first piece is too short to tell
  bool sniffed_ = false, gzip_ = false, raw_end_ = false, done_ = false;
  struct Inflate;
  std::unique_ptr<Inflate> inflate_;
  Status status_;
};

}  // namespace cz::companion
