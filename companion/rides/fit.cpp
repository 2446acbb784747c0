#include "companion/rides/fit.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

#include "companion/rides/fit_messages.h"

namespace cz::companion {
namespace {

// ---- the file's frame ---------------------------------------------------------------

constexpr std::size_t kHeaderMin = 12;  // header size, protocol, profile, data size, ".FIT"
constexpr std::size_t kHeaderWithCrc = 14;
constexpr std::size_t kHeaderCrcAt = 12;
constexpr std::size_t kDataSizeAt = 4;
constexpr std::size_t kSignatureAt = 8;
constexpr std::string_view kSignature = ".FIT";
constexpr std::size_t kCrcSize = 2;

// The CRC eight bytes at a time ("slicing by 8"): table k gives the CRC of a
// byte followed by k zero bytes, so that eight lookups that do not wait on
// each other stand for eight steps of the byte-wise loop.
using CrcTables = std::array<std::array<std::uint16_t, 256>, 8>;
constexpr CrcTables crc_tables() {
  CrcTables t{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    std::uint16_t crc = static_cast<std::uint16_t>(byte);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    t[0][byte] = crc;
  }
  for (std::size_t k = 1; k < t.size(); ++k) {
    for (unsigned byte = 0; byte < 256; ++byte) {
      t[k][byte] = static_cast<std::uint16_t>(t[k - 1][byte] >> 8 ^ t[0][t[k - 1][byte] & 0xFF]);
    }
  }
  return t;
}
constexpr CrcTables kCrc = crc_tables();

std::uint16_t crc16(std::uint16_t crc, const std::uint8_t* p, std::size_t n) {
  for (; n >= 8; n -= 8, p += 8) {
    crc ^= static_cast<std::uint16_t>(p[0] | p[1] << 8);
    crc = kCrc[7][crc & 0xFF] ^ kCrc[6][crc >> 8] ^ kCrc[5][p[2]] ^ kCrc[4][p[3]] ^ kCrc[3][p[4]] ^
          kCrc[2][p[5]] ^ kCrc[1][p[6]] ^ kCrc[0][p[7]];
  }
  for (; n > 0; --n, ++p) crc = (crc >> 8) ^ kCrc[0][(crc ^ *p) & 0xFF];
  return crc;
}

std::uint32_t little_endian(const std::uint8_t* p, std::size_t n) {
  std::uint32_t v = 0;
  for (std::size_t i = n; i-- > 0;) v = v << 8 | p[i];
  return v;
}

// ---- record headers and definitions -------------------------------------------------

constexpr std::uint8_t kCompressedTime = 0x80;
constexpr std::uint8_t kDefinition = 0x40;
constexpr std::uint8_t kDeveloperData = 0x20;
constexpr std::uint8_t kLocalType = 0x0F;
constexpr int kCompressedTypeShift = 5;
constexpr std::uint8_t kCompressedType = 0x03;
constexpr std::uint32_t kTimeOffsetMask = 0x1F;
constexpr int kLocalTypes = 16;

constexpr std::size_t kDefinitionFixed = 5;  // reserved, architecture, global (2), field count
constexpr std::size_t kFieldDefinition = 3;
constexpr std::uint8_t kBigEndian = 1;

// The base types by number (the low 5 bits of the base type byte; bit 7
// says only whether the type has an endianness).
enum class Kind : std::uint8_t { kUnsigned, kSigned, kFloat, kOther };
struct BaseType {
  std::uint8_t size;
  Kind kind;
  std::uint64_t invalid;
};
constexpr std::uint8_t kBaseTypeNumber = 0x1F;
constexpr BaseType kBaseTypes[] = {
    {1, Kind::kUnsigned, 0xFF},                 //  0 enum
    {1, Kind::kSigned, 0x7F},                   //  1 sint8
    {1, Kind::kUnsigned, 0xFF},                 //  2 uint8
    {2, Kind::kSigned, 0x7FFF},                 //  3 sint16
    {2, Kind::kUnsigned, 0xFFFF},               //  4 uint16
    {4, Kind::kSigned, 0x7FFFFFFF},             //  5 sint32
    {4, Kind::kUnsigned, 0xFFFFFFFF},           //  6 uint32
    {1, Kind::kOther, 0},                       //  7 string
    {4, Kind::kFloat, 0xFFFFFFFF},              //  8 float32
    {8, Kind::kFloat, ~0ULL},                   //  9 float64
    {1, Kind::kUnsigned, 0},                    // 10 uint8z
    {2, Kind::kUnsigned, 0},                    // 11 uint16z
    {4, Kind::kUnsigned, 0},                    // 12 uint32z
    {1, Kind::kOther, 0xFF},                    // 13 byte
    {8, Kind::kSigned, 0x7FFFFFFFFFFFFFFFULL},  // 14 sint64
    {8, Kind::kUnsigned, ~0ULL},                // 15 uint64
    {8, Kind::kUnsigned, 0},                    // 16 uint64z
};
constexpr std::uint8_t kBaseTypeCount = sizeof kBaseTypes / sizeof kBaseTypes[0];

// A field of a definition that this decoder reads.
struct Extract {
  std::uint32_t offset;  // in the data message's content
  std::uint8_t base;     // index into kBaseTypes
  fit::Slot slot;
};

struct Definition {
  bool defined = false;
  bool big_endian = false;
  std::uint16_t global = 0;
  std::uint32_t size = 0;  // the bytes of a data message's content
  std::vector<Extract> extracts;
};

std::uint64_t raw_value(const std::uint8_t* p, std::size_t size, bool big_endian) {
  std::uint64_t v = 0;
  if (big_endian) {
    for (std::size_t i = 0; i < size; ++i) v = v << 8 | p[i];
  } else {
    for (std::size_t i = size; i-- > 0;) v = v << 8 | p[i];
  }
  return v;
}

// The number a field holds; nothing when it is the type's invalid value.
std::optional<double> field_value(const std::uint8_t* p, const BaseType& type, bool big_endian) {
  const std::uint64_t raw = raw_value(p, type.size, big_endian);
  if (raw == type.invalid) return std::nullopt;
  switch (type.kind) {
    case Kind::kUnsigned:
      return static_cast<double>(raw);
    case Kind::kSigned: {
      const int unused = 64 - 8 * type.size;
      return static_cast<double>(static_cast<std::int64_t>(raw << unused) >> unused);
    }
    case Kind::kFloat: {
      const double v = type.size == 4 ? std::bit_cast<float>(static_cast<std::uint32_t>(raw))
                                      : std::bit_cast<double>(raw);
      if (std::isnan(v)) return std::nullopt;
      return v;
    }
    case Kind::kOther:
      break;
  }
  return std::nullopt;
}

std::string at_byte(std::uint64_t offset) {
  return " (byte " + std::to_string(offset) + ")";
}

// What is wrong with bytes that should begin a FIT file at `offset`: the
// first, or one chained after `files` others.
std::string not_a_fit_file(int files, std::uint64_t offset) {
  if (files == 0) return "not a FIT file: it does not begin with a FIT file header";
  return "damaged: what follows its data is not a FIT file" + at_byte(offset);
}

}  // namespace

// The decoder's states, drawn:
//
//   kHeader --header--> kMessages --data size bytes--> kCheckSum --2 bytes--> kHeader
//      |  (data size 0 goes straight to kCheckSum)
//      +--a zero byte after a file--> kPadding (to the end)
//
// step() moves between them, one header, message or check sum at a time;
// finish() accepts the end only in kHeader (after a file) or kPadding.
struct FitReader::State {
  enum class Phase { kHeader, kMessages, kCheckSum, kPadding };
  Phase phase = Phase::kHeader;
  std::string pending;         // an unfinished header or message, kept between pieces
  std::uint64_t fed = 0;       // bytes fed so far
  std::uint64_t offset = 0;    // bytes taken by step() so far
  std::uint64_t file_end = 0;  // where the current file's check sum ends
  int files = 0;               // FIT files read to their check sum
  std::uint32_t data_left = 0;
  std::uint16_t crc = 0;
  std::array<Definition, kLocalTypes> definitions;
  std::optional<std::uint32_t> last_time;  // the last full or compressed timestamp
  fit::Messages messages;
  std::string error;

  std::size_t run(const std::uint8_t* p, std::size_t n);
  std::size_t step(const std::uint8_t* p, std::size_t n);
  std::size_t header(const std::uint8_t* p, std::size_t n);
  std::size_t message(const std::uint8_t* p, std::size_t n);
  std::size_t check_sum(const std::uint8_t* p, std::size_t n);
  std::size_t padding(const std::uint8_t* p, std::size_t n);
  void define(const std::uint8_t* p, int local, bool developer);
  void data(const Definition& def, const std::uint8_t* content, std::optional<std::uint32_t> time);
  std::string finish_error() const;
};

std::size_t FitReader::State::run(const std::uint8_t* p, std::size_t n) {
  // The messages' check sum is taken over each run of them at once, which
  // is many times faster than message by message: the run so far is added
  // before any other step (the file's check sum compared) and at the end of
  // the bytes. [messages_from, used) is the run not yet added.
  std::size_t used = 0, messages_from = 0;
  const auto add_messages = [&] {
    crc = crc16(crc, p + messages_from, used - messages_from);
    messages_from = used;
  };
  while (used < n && error.empty()) {
    const bool in_messages = phase == Phase::kMessages;
    if (!in_messages) add_messages();
    const std::size_t took = step(p + used, n - used);
    if (took == 0) break;
    used += took;
    offset += took;
    if (!in_messages) messages_from = used;
  }
  add_messages();
  return used;
}

std::size_t FitReader::State::step(const std::uint8_t* p, std::size_t n) {
  switch (phase) {
    case Phase::kHeader:
      return header(p, n);
    case Phase::kMessages:
      return message(p, n);
    case Phase::kCheckSum:
      return check_sum(p, n);
    case Phase::kPadding:
      return padding(p, n);
  }
  return 0;
}

std::size_t FitReader::State::header(const std::uint8_t* p, std::size_t n) {
  if (files > 0 && p[0] == 0) {
    phase = Phase::kPadding;
    return padding(p, n);
  }
  const std::size_t size = p[0];
  if (size < kHeaderMin) {
    error = not_a_fit_file(files, offset);
    return 0;
  }
  if (n < size) return 0;
  if (std::memcmp(p + kSignatureAt, kSignature.data(), kSignature.size()) != 0) {
    error = not_a_fit_file(files, offset);
    return 0;
  }
  if (size >= kHeaderWithCrc) {
    const std::uint32_t stored = little_endian(p + kHeaderCrcAt, kCrcSize);
    if (stored != 0 && stored != crc16(0, p, kHeaderCrcAt)) {
      error = "damaged: its header's check sum does not match" + at_byte(offset);
      return 0;
    }
  }
  data_left = little_endian(p + kDataSizeAt, 4);
  file_end = offset + size + data_left + kCrcSize;
  crc = crc16(0, p, size);
  for (Definition& d : definitions) d.defined = false;
  last_time.reset();
  messages.new_file();
  phase = data_left == 0 ? Phase::kCheckSum : Phase::kMessages;
  return size;
}

std::size_t FitReader::State::message(const std::uint8_t* p, std::size_t n) {
  const std::size_t avail = std::min<std::size_t>(n, data_left);
  // Whether the first `k` bytes of the message are here; a message longer
  // than the data left is damage, not a piece still to come.
  const auto here = [&](std::size_t k) {
    if (k > data_left) {
      error = "damaged: a message runs past the end of the data its header gives" + at_byte(offset);
    }
    return k <= avail;
  };
  const std::uint8_t h = p[0];
  const bool compressed = h & kCompressedTime;
  const bool definition = !compressed && (h & kDefinition);
  const int local = compressed ? h >> kCompressedTypeShift & kCompressedType : h & kLocalType;
  std::size_t size = 1 + kDefinitionFixed;
  if (definition) {
    if (!here(size)) return 0;
    size += kFieldDefinition * p[size - 1];
    if (h & kDeveloperData) {
      if (!here(size + 1)) return 0;
      size += 1 + kFieldDefinition * p[size];
    }
  } else if (!definitions[local].defined) {
    error = "damaged: a data message of local type " + std::to_string(local) +
            " comes before any definition of it" + at_byte(offset);
    return 0;
  } else {
    size = 1 + definitions[local].size;
  }
  if (!here(size)) return 0;

  if (definition) {
    define(p + 1, local, h & kDeveloperData);
  } else {
    std::optional<std::uint32_t> time;
    if (compressed && last_time) {
      const std::uint32_t bits = h & kTimeOffsetMask;
      time = *last_time + ((bits - *last_time) & kTimeOffsetMask);
      last_time = time;
    }
    data(definitions[local], p + 1, time);
  }
  if (!error.empty()) return 0;
  data_left -= static_cast<std::uint32_t>(size);
  if (data_left == 0) phase = Phase::kCheckSum;
  return size;
}

std::size_t FitReader::State::check_sum(const std::uint8_t* p, std::size_t n) {
  if (n < kCrcSize) return 0;
  if (little_endian(p, kCrcSize) != crc) {
    error = "damaged: its check sum does not match";
    return 0;
  }
  ++files;
  phase = Phase::kHeader;
  return kCrcSize;
}

std::size_t FitReader::State::padding(const std::uint8_t* p, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] != 0) {
      error = not_a_fit_file(files, offset + i);
      return 0;
    }
  }
  return n;
}

void FitReader::State::define(const std::uint8_t* p, int local, bool developer) {
  const std::uint8_t architecture = p[1];
  if (architecture > kBigEndian) {
    error = "damaged: a definition of architecture " + std::to_string(architecture) +
            ", neither little- nor big-endian" + at_byte(offset);
    return;
  }
  Definition& def = definitions[local];
  def.defined = true;
  def.big_endian = architecture == kBigEndian;
  def.global = static_cast<std::uint16_t>(def.big_endian ? p[2] << 8 | p[3] : p[3] << 8 | p[2]);
  def.size = 0;
  def.extracts.clear();
  const std::uint8_t fields = p[4];
  const std::uint8_t* field = p + kDefinitionFixed;
  for (int i = 0; i < fields; ++i, field += kFieldDefinition) {
    const std::uint8_t number = field[0], size = field[1];
    const std::uint8_t base = field[2] & kBaseTypeNumber;
    const std::optional<fit::Slot> slot = fit::slot_of(def.global, number);
    if (slot && base < kBaseTypeCount && kBaseTypes[base].kind != Kind::kOther && size > 0 &&
        size % kBaseTypes[base].size == 0) {
      def.extracts.push_back({def.size, base, *slot});
    }
    def.size += size;
  }
  if (developer) {
    const std::uint8_t count = field[0];
    for (int i = 0; i < count; ++i) def.size += field[1 + i * kFieldDefinition + 1];
  }
}

void FitReader::State::data(const Definition& def, const std::uint8_t* content,
                            std::optional<std::uint32_t> time) {
  fit::Values v;
  for (const Extract& x : def.extracts) {
    const std::optional<double> value =
        field_value(content + x.offset, kBaseTypes[x.base], def.big_endian);
    if (value) v.set(x.slot, *value);
  }
  if (v.has(fit::kTimestamp)) {
    last_time = static_cast<std::uint32_t>(v[fit::kTimestamp]);
  } else if (time) {
    v.set(fit::kTimestamp, *time);
  }
  messages.use(def.global, v);
}

std::string FitReader::State::finish_error() const {
  if (!error.empty()) return error;
  if (fed == 0) return "the file is empty";
  if (phase == Phase::kPadding) return {};
  if (phase == Phase::kHeader && pending.empty()) return {};
  if (phase == Phase::kHeader) {
    // Too short to tell: what there is must agree with a FIT header.
    const std::string_view head = pending;
    const std::string_view signature = head.size() > kSignatureAt ? head.substr(kSignatureAt) : "";
    const std::uint8_t size = static_cast<std::uint8_t>(head[0]);
    if ((size == kHeaderMin || size == kHeaderWithCrc) &&
        kSignature.starts_with(signature.substr(0, kSignature.size()))) {
      return "truncated: the file ends inside a FIT file header" + at_byte(offset);
    }
    return not_a_fit_file(files, offset);
  }
  const std::uint64_t missing = file_end - fed;
  return "truncated: the file ends " + std::to_string(missing) +
         (missing == 1 ? " byte" : " bytes") + " before the end its header gives";
}

bool fit_is_cycling(int sport, int sub_sport) {
  constexpr int kEBiking = 21, kFitnessEquipment = 4, kSpin = 5, kIndoorCycling = 6;
  if (sport == kFitSportCycling || sport == kEBiking) return true;
  return sport == kFitnessEquipment && (sub_sport == kSpin || sub_sport == kIndoorCycling);
}

FitReader::FitReader() : state_(std::make_unique<State>()) {}
FitReader::~FitReader() = default;

bool FitReader::feed(std::string_view bytes) {
  State& s = *state_;
  if (!s.error.empty()) return false;
  s.fed += bytes.size();
  if (s.pending.empty()) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::size_t used = s.run(p, bytes.size());
    if (s.error.empty()) s.pending.assign(bytes.substr(used));
  } else {
    s.pending.append(bytes);
    const std::size_t used =
        s.run(reinterpret_cast<const std::uint8_t*>(s.pending.data()), s.pending.size());
    s.pending.erase(0, used);
  }
  return s.error.empty();
}

FitReading FitReader::finish() {
  State& s = *state_;
  FitReading reading;
  if (std::string error = s.finish_error(); !error.empty()) {
    reading.status = Status::failure(std::move(error));
    return reading;
  }
  return s.messages.sessions();
}

FitReading read_fit_bytes(std::string_view bytes) {
  FitReader reader;
  reader.feed(bytes);
  return reader.finish();
}

}  // namespace cz::companion
