/*
 * Turns a source of raw bytes into pieces of output, handed on unchanged or inflated from gzip,
 * and holds both sides to one limit. Unpacked::read() chooses between the two once, from the first
 * bytes; after that fetch() refills input_, the raw bytes not yet used, whenever a step has
 * emptied it. Every ending goes through fail(), the normal one too, which then carries an ok
 * status.
 */
#include "companion/rides/unpack.h"

#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "runtime/numbers.h"

namespace cz::companion {
namespace {

class FileStream : public ByteStream {
 public:
  explicit FileStream(UniqueFd fd) : fd_(std::move(fd)), buffer_(kUnpackChunk) {}

  Status read(std::string_view* piece) override {
    *piece = {};
    for (;;) {
      const ssize_t n = ::read(fd_.get(), buffer_.data(), buffer_.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return Status::from_errno(errno, "cannot be read");
      *piece = {buffer_.data(), static_cast<std::size_t>(n)};
      return {};
    }
  }

 private:
  UniqueFd fd_;
  std::vector<char> buffer_;
};

constexpr std::string_view kGzipSignature = "\x1F\x8B";

}  // namespace

std::unique_ptr<ByteStream> file_stream(UniqueFd fd) {
  return std::make_unique<FileStream>(std::move(fd));
}

std::string refused_text(std::uint64_t limit) {
  return "refused: it unpacks to more than " + size_text(limit);
}

// zlib's inflater over the gzip members of the file, one after the other.
struct Unpacked::Inflate {
  z_stream z{};
  bool begun = false;      // inflateInit2() has made z
  bool in_member = false;  // a member is under way
  int members = 0;         // members begun
  std::uint64_t member_out = 0;
  std::vector<char> out = std::vector<char>(kUnpackChunk);
  ~Inflate() {
    if (begun) inflateEnd(&z);
  }
};

Unpacked::Unpacked(ByteStream& raw, std::uint64_t limit) : raw_(raw), limit_(limit) {}
Unpacked::~Unpacked() = default;

// Replaces input_, so callers use it up or copy it first. False with an ok status_ is the end of
// the source; after an error status_ stays as it was, so a later call still finds the reason.
bool Unpacked::fetch() {
  if (raw_end_) return false;
  std::string_view piece;
  status_ = raw_.read(&piece);
  if (!status_.ok() || piece.empty()) {
    raw_end_ = true;
    return false;
  }
  raw_total_ += piece.size();
  if (raw_total_ > limit_) {
    raw_end_ = true;
    status_ = Status::failure(refused_text(limit_));
    return false;
  }
  input_ = piece;
  return true;
}

std::string_view Unpacked::fail(Status why) {
  status_ = std::move(why);
  done_ = true;
  return {};
}

std::string_view Unpacked::read() {
  if (done_) return {};
  if (!sniffed_) {
    sniffed_ = true;
    // A first piece of one byte cannot show the two of the signature.
    if (fetch() && input_.size() < kGzipSignature.size()) {
      // Copied, because the next fetch() ends the life of the piece input_ points into. An error
      // met here surfaces on a later read(), once these bytes are used.
      std::string head(input_);
      while (head.size() < kGzipSignature.size() && fetch()) head += input_;
      head_ = std::move(head);
      input_ = head_;
    }
    gzip_ = input_.starts_with(kGzipSignature);
  }
  if (gzip_) return read_gzip();
  if (input_.empty() && !fetch()) return fail(status_);
  return std::exchange(input_, {});
}

// Between members: the next one, the zeros some writers pad a file with, or
// the end.
bool Unpacked::start_member() {
  Inflate& f = *inflate_;
  for (;;) {
    if (f.members > 0) {
      while (!input_.empty() && input_[0] == '\0') input_.remove_prefix(1);
    }
    if (!input_.empty()) break;
    // Running out between members is a normal end if status_ is ok; inside a member read_gzip()
    // calls it truncated.
    if (!fetch()) {
      fail(status_);
      return false;
    }
  }
  inflateReset(&f.z);
  f.in_member = true;
  ++f.members;
  f.member_out = 0;
  return true;
}

std::string_view Unpacked::read_gzip() {
  if (!inflate_) {
    inflate_ = std::make_unique<Inflate>();
    // Adding 16 to the window bits makes zlib accept only the gzip wrapper and check its trailer.
    if (inflateInit2(&inflate_->z, MAX_WBITS + 16) != Z_OK) {
      return fail(Status::failure("cannot be unpacked: zlib has no memory for it"));
    }
    inflate_->begun = true;
  }
  Inflate& f = *inflate_;
  for (;;) {
    if (!f.in_member && !start_member()) return {};
    if (input_.empty() && !fetch()) {
      return fail(status_.ok()
                      ? Status::failure("truncated: its gzip data ends before its stream does")
                      : status_);
    }
    f.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input_.data()));
    f.z.avail_in = static_cast<uInt>(input_.size());
    f.z.next_out = reinterpret_cast<Bytef*>(f.out.data());
    f.z.avail_out = static_cast<uInt>(f.out.size());
    const int r = inflate(&f.z, Z_NO_FLUSH);
    // zlib may stop early: of 100 bytes with avail_in left at 30, 70 are dropped, and the rest
    // serves the next call or the next member.
    input_.remove_prefix(input_.size() - f.z.avail_in);
    const std::size_t made = f.out.size() - f.z.avail_out;
    if (r == Z_STREAM_END) {
      f.in_member = false;
    } else if (r != Z_OK && r != Z_BUF_ERROR) {
      if (f.members > 1 && f.member_out == 0 && made == 0) {
        return fail(Status::failure("damaged: what follows its gzip data is not gzip"));
      }
      return fail(Status::failure(std::string("damaged: its gzip data cannot be unpacked: ") +
                                  (f.z.msg ? f.z.msg : zError(r))));
    }
    f.member_out += made;
    // An empty piece would tell the caller the file has ended, so a round that made nothing, such
    // as one that only read a header, goes on.
    if (made > 0) {
      out_total_ += made;
      if (out_total_ > limit_) return fail(Status::failure(refused_text(limit_)));
      return {f.out.data(), made};
    }
  }
}

}  // namespace cz::companion
