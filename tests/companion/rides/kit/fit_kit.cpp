/*
 * Builds FIT files in memory. A Writer appends definitions and data messages to one string and
 * keeps the layout of each local type, so a type has to be defined before values are written for
 * it. file() puts the header and check sums around the messages and leaves the Writer as it was.
 * activity_file uses all this to turn session descriptions into records followed by their session
 * message.
 */
#include "tests/companion/rides/kit/fit_kit.h"

#include <cmath>
#include <stdexcept>

namespace cz::testkit::fit {
namespace {

void put(std::string& out, std::uint64_t value, std::size_t size, bool big_endian) {
  for (std::size_t i = 0; i < size; ++i) {
    // 0x1234 in two bytes is 34 12, or 12 34 when big-endian. Fields wider than 8 bytes are filled
    // up with zeros, as a shift by 64 or more is undefined.
    const std::size_t shift = 8 * (big_endian ? size - 1 - i : i);
    out += static_cast<char>(shift < 64 ? value >> shift & 0xFF : 0);
  }
}

}  // namespace

std::uint32_t fit_time(std::int64_t unix_seconds) {
  // Needs a time from kEpoch on; an earlier one would wrap to a large unsigned number.
  return static_cast<std::uint32_t>(unix_seconds - kEpoch);
}

std::int32_t semicircles(double degrees) {
  // 90 degrees give 2^30. 180 itself would give 2^31, one more than an int32 holds.
  return static_cast<std::int32_t>(std::llround(degrees / 180.0 * 2147483648.0));
}

std::uint16_t crc16(std::string_view bytes) {
  std::uint16_t crc = 0;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return crc;
}

void Writer::define(int local, std::uint16_t global, std::vector<Field> fields, bool big_endian,
                    std::vector<std::uint8_t> developer_sizes) {
  const bool developer = !developer_sizes.empty();
  // 0x40 marks a definition and 0x20 announces developer fields: local type 3 with them is 0x63.
  messages_ += static_cast<char>(0x40 | (developer ? 0x20 : 0) | local);
  messages_ += '\0';
  messages_ += static_cast<char>(big_endian ? 1 : 0);
  put(messages_, global, 2, big_endian);
  messages_ += static_cast<char>(fields.size());
  Layout& layout = layouts_[local];
  // Defining a local type again replaces its layout, and later messages follow the new one.
  layout = {big_endian, {}, 0};
  for (const Field& f : fields) {
    messages_ += static_cast<char>(f.number);
    messages_ += static_cast<char>(f.size);
    messages_ += static_cast<char>(f.base);
    layout.sizes.push_back(f.size);
  }
  if (developer) {
    messages_ += static_cast<char>(developer_sizes.size());
    for (std::size_t i = 0; i < developer_sizes.size(); ++i) {
      messages_ += static_cast<char>(i);  // field number
      messages_ += static_cast<char>(developer_sizes[i]);
      messages_ += '\0';  // developer data index
      layout.developer_bytes += developer_sizes[i];
    }
  }
}

void Writer::data(int local, std::initializer_list<std::uint64_t> values) {
  messages_ += static_cast<char>(local);
  content(layouts_[local], values);
}

void Writer::compressed(int local, int offset, std::initializer_list<std::uint64_t> values) {
  // Bit 7 marks the compressed header, with the type in bits 5 and 6: type 1 and offset 5 give
  // 0xA5.
  messages_ += static_cast<char>(0x80 | local << 5 | offset);
  content(layouts_[local], values);
}

void Writer::content(const Layout& layout, std::initializer_list<std::uint64_t> values) {
  if (values.size() != layout.sizes.size()) throw std::logic_error("one value per field");
  std::size_t i = 0;
  for (std::uint64_t v : values) put(messages_, v, layout.sizes[i++], layout.big_endian);
  // Developer data that would read as the invalid values of any type, and
  // as a message header if it were taken for one.
  messages_.append(layout.developer_bytes, '\x41');
}

std::string activity_file(const std::vector<SessionSpec>& sessions) {
  constexpr int kFileIdType = 0, kOutdoorType = 1, kIndoorType = 2, kSessionType = 3;
  constexpr std::uint64_t kInvalid32 = 0xFFFFFFFF;
  constexpr double kMetresPerDegree = 111194.9;  // of latitude, on the mean radius
  Writer w;
  w.define(kFileIdType, kFileId, {{0, 1, kEnum}});
  w.data(kFileIdType, {4});
  w.define(kOutdoorType, kRecord,
           {{kTimestamp, 4, kUint32}, {0, 4, kSint32}, {1, 4, kSint32}, {5, 4, kUint32}});
  w.define(kIndoorType, kRecord, {{kTimestamp, 4, kUint32}, {5, 4, kUint32}});
  w.define(kSessionType, kSession,
           {{kTimestamp, 4, kUint32},
            {2, 4, kUint32},
            {5, 1, kEnum},
            {6, 1, kEnum},
            {7, 4, kUint32},
            {8, 4, kUint32},
            {9, 4, kUint32}});
  for (const SessionSpec& s : sessions) {
    // Both ends are included, so 600 s at a step of 1 make 601 records. The step has to be
    // positive for the loop to end.
    for (int t = 0; t <= s.seconds; t += s.step) {
      const double metres = s.speed * t;
      const auto time = fit_time(s.start + t);
      const auto centimetres = static_cast<std::uint64_t>(std::llround(metres * 100));
      if (s.outdoors) {
        const double lat = 52 + metres / kMetresPerDegree;
        // The casts are needed because a signed value inside the braces would be a narrowing
        // conversion.
        w.data(kOutdoorType, {time, static_cast<std::uint32_t>(semicircles(lat)),
                              static_cast<std::uint32_t>(semicircles(13)), centimetres});
      } else {
        w.data(kIndoorType, {time, centimetres});
      }
    }
    // Elapsed time is in milliseconds, so 600 s are written as 600000.
    w.data(kSessionType,
           {fit_time(s.start + s.seconds), fit_time(s.start), static_cast<std::uint64_t>(s.sport),
            static_cast<std::uint64_t>(s.sub_sport), static_cast<std::uint64_t>(s.seconds) * 1000,
            s.timer_ms.value_or(kInvalid32), s.centimetres.value_or(kInvalid32)});
  }
  return w.file();
}

std::string Writer::file(bool header_crc) const {
  std::string out;
  out += static_cast<char>(header_crc ? 14 : 12);
  out += '\x20';             // protocol 2.0
  put(out, 2132, 2, false);  // profile 21.32
  // The size counts the messages alone, without header or final check sum.
  put(out, messages_.size(), 4, false);
  out += ".FIT";
  // The header's check sum covers the 12 bytes before it; the last one covers the header, that sum
  // and the messages.
  if (header_crc) put(out, crc16(out), 2, false);
  out += messages_;
  put(out, crc16(out), 2, false);
  return out;
}

}  // namespace cz::testkit::fit
