// A small FIT encoder for the tests: definitions and data messages (normal
// and compressed-timestamp headers, either byte order, developer fields),
// framed with a header and check sums. Written from the protocol, apart from
// the decoder, so that the decoder is checked against another reading of it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cz::testkit::fit {

// Base type bytes.
inline constexpr std::uint8_t kEnum = 0x00, kUint8 = 0x02, kUint16 = 0x84, kSint32 = 0x85,
                              kUint32 = 0x86, kString = 0x07, kByte = 0x0D;

// Global message numbers and their fields.
inline constexpr std::uint16_t kFileId = 0, kSport = 12, kSession = 18, kLap = 19, kRecord = 20,
                               kEvent = 21, kActivity = 34;
inline constexpr std::uint8_t kTimestamp = 253;

// FIT times: seconds since 1989-12-31 00:00 UTC.
inline constexpr std::int64_t kEpoch = 631065600;  // that day in seconds since 1970
std::uint32_t fit_time(std::int64_t unix_seconds);
// Degrees as semicircles (2^31 to 180 degrees), rounded.
std::int32_t semicircles(double degrees);

// The CRC-16 of FIT, bit by bit (polynomial 0x8005 reflected, starting at 0).
std::uint16_t crc16(std::string_view bytes);

struct Field {
  std::uint8_t number;
  std::uint8_t size;
  std::uint8_t base;
};

class Writer {
 public:
  // Defines local message type `local` (0-15) as `global` with `fields`,
  // and developer fields of `developer_sizes` bytes each.
  void define(int local, std::uint16_t global, std::vector<Field> fields, bool big_endian = false,
              std::vector<std::uint8_t> developer_sizes = {});
  // A data message of type `local`: one value per field of its definition,
  // each written in the field's size and the definition's byte order; the
  // developer fields follow, every byte 0x41 (which would read as a
  // definition's record header, were they not passed over).
  void data(int local, std::initializer_list<std::uint64_t> values);
  // The same with a compressed timestamp header: `local` 0-3, `offset` the
  // time's 5 low bits.
  void compressed(int local, int offset, std::initializer_list<std::uint64_t> values);
  // Bytes as they are, to make a message that cannot be.
  void raw(std::string_view bytes) { messages_ += bytes; }

  // The file: a header (14 bytes with its check sum, or the 12 of old
  // writers), the messages, the file's check sum.
  std::string file(bool header_crc = true) const;

 private:
  struct Layout {
    bool big_endian = false;
    std::vector<std::uint8_t> sizes;
    std::size_t developer_bytes = 0;
  };
  void content(const Layout& layout, std::initializer_list<std::uint64_t> values);

  Layout layouts_[16];
  std::string messages_;
};

// A session of an activity as a bike computer or watch records it: a
// record every `step` seconds going north from 52 N 13 E at `speed`, each
// with its time, the distance so far and, outdoors, its position; the
// session's totals as given (missing ones written as invalid values).
struct SessionSpec {
  std::int64_t start = 0;  // seconds since 1970
  int seconds = 600;
  int sport = 2, sub_sport = 0;  // cycling, generic
  double speed = 8;              // metres per second
  bool outdoors = true;
  std::optional<std::uint32_t> timer_ms = {}, centimetres = {};
  int step = 1;
};

// An activity file of those sessions, one after the other, each one's
// records before its session message.
std::string activity_file(const std::vector<SessionSpec>& sessions);

}  // namespace cz::testkit::fit
