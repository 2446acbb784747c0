// The value types of records and global variables, with the byte layout of a
// record declaration: every type is a plain byte array (alignment 1), so a
// struct of them has exactly the declared offsets and no padding.
//
//   type           bytes           in memory
//   Str<n>         n               code page 437 bytes, blank padded on the right
//   Long           4               signed 32-bit integer, little-endian
//   Decimal<n,d>   (n+2)/2         packed decimal: n digits (d after the point),
//                                  two per byte, most significant first, then a
//                                  sign nibble (0xC plus, 0xD minus); for even n
//                                  a leading zero nibble pads the first byte
//
// Arithmetic is done in double precision (Decimal and Long convert to double
// and int32_t); storing a double into a Decimal rounds it half up to d
// decimals from its 14-significant-digit text, storing into a Long truncates
// toward zero. A value beyond what the field holds is stored as the largest
// (or smallest) value it holds.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace cz {

// clear() modes: the lowest values, blanks and zeros, the highest values.
enum ClearMode : int { kLowest = -1, kBlank = 0, kHighest = 1 };

// Rounds v half up (away from zero) to `decimals` decimals, working on the
// value's text of 14 significant digits, not on the double: 58.49999999999999
// rounds to 59. Returns v * 10^decimals as an integer, saturated to +-limit.
// NaN gives 0.
std::int64_t round_scaled(double v, int decimals, std::int64_t limit);

// Divides as the procedures' arithmetic does: a division by zero gives 0.
inline double divide(double a, double b) {
  return b == 0 ? 0.0 : a / b;
}

template <std::size_t N>
struct Str {
  static constexpr std::size_t size = N;
  char bytes[N];

  Str() { std::memset(bytes, ' ', N); }
  Str(std::string_view s) { assign(s); }  // NOLINT: assignable from text
  Str(const char* s) { assign(s); }       // NOLINT: assignable from text
  Str& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  Str& operator=(const char* s) {
    assign(s);
    return *this;
  }
  Str& operator=(const std::string& s) {
    assign(s);
    return *this;
  }
  template <std::size_t M>
  Str& operator=(const Str<M>& other) {
    assign(other.view());
    return *this;
  }

  // The whole field, blanks included.
  std::string_view view() const { return {bytes, N}; }
  // The field without its trailing blanks.
  std::string_view trimmed() const {
    std::size_t n = N;
    while (n > 0 && bytes[n - 1] == ' ') --n;
    return {bytes, n};
  }
  std::string str() const { return std::string(view()); }
  bool blank() const { return trimmed().empty(); }

  // Fields compare as blank-padded texts: "ABC" equals "ABC   ".
  friend bool operator==(const Str& a, std::string_view b) {
    if (b.size() > N) return false;
    if (std::memcmp(a.bytes, b.data(), b.size()) != 0) return false;
    for (std::size_t i = b.size(); i < N; ++i)
      if (a.bytes[i] != ' ') return false;
    return true;
  }

  void clear(int mode = kBlank) {
    std::memset(bytes, mode == kLowest ? 0x00 : mode == kHighest ? 0xFF : ' ', N);
  }

 private:
  void assign(std::string_view s) {
    std::size_t n = std::min(N, s.size());
    std::memmove(bytes, s.data(), n);
    std::memset(bytes + n, ' ', N - n);
  }
};

struct Long {
  unsigned char bytes[4];

  Long() { set(0); }
  Long(std::int32_t v) { set(v); }  // NOLINT: a number
  operator std::int32_t() const {   // NOLINT: reads as a number
    std::uint32_t u = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                      std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24;
    return static_cast<std::int32_t>(u);
  }
  template <std::integral I>
  Long& operator=(I v) {
    set(saturate(static_cast<long double>(v)));
    return *this;
  }
  Long& operator=(double v) {
    set(saturate(static_cast<long double>(v)));  // truncates toward zero
    return *this;
  }
  std::int32_t value() const { return *this; }
  void clear(int mode = kBlank) {
    set(mode == kLowest ? INT32_MIN : mode == kHighest ? INT32_MAX : 0);
  }

 private:
  static std::int32_t saturate(long double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0L) return INT32_MAX;
    if (v <= -2147483648.0L) return INT32_MIN;
    return static_cast<std::int32_t>(v);
  }
  void set(std::int32_t v) {
    auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(u >> (8 * i));
  }
};

constexpr std::int64_t pow10(int n) {
  std::int64_t r = 1;
  while (n-- > 0) r *= 10;
  return r;
}

// ---- packed decimal ---------------------------------------------------------
//
// A number of `digits` digits in packed_size(digits) bytes: two digits a
// byte, the units digit and the sign (0xC, 0xD for a negative) in the last,
// a pad nibble of 0 first when `digits` is even. Every number a record holds,
// shows or prints goes through these, so they work a byte of two digits at a
// time.

constexpr std::size_t packed_size(int digits) {
  return static_cast<std::size_t>(digits + 2) / 2;
}

namespace values_detail {

// The value of a byte's two digits, a damaged digit (a nibble above 9) read
// as 9; and the byte of each two-digit value.
inline constexpr auto kPairValue = [] {
  std::array<unsigned char, 256> value{};
  for (int b = 0; b < 256; ++b)
    value[static_cast<std::size_t>(b)] =
        static_cast<unsigned char>(std::min(b >> 4, 9) * 10 + std::min(b & 0x0F, 9));
  return value;
}();
inline constexpr auto kPairByte = [] {
  std::array<unsigned char, 100> packed{};
  for (int d = 0; d < 100; ++d)
    packed[static_cast<std::size_t>(d)] = static_cast<unsigned char>(d / 10 << 4 | d % 10);
  return packed;
}();

// Writes m's digits two to a byte into bytes[0, n), the lowest two in the
// last byte, every byte written (leading pairs as 00): a loop that stopped
// at the leading zeros would leave a fill, which the compiler makes a rep
// stos, whose start costs more than the byte or two it writes.
template <class U>
void put_digit_pairs(unsigned char* bytes, std::size_t n, U m) {
  for (std::size_t i = n; i > 0; m /= 100) bytes[--i] = kPairByte[m % 100];
}

}  // namespace values_detail

// The value the bytes hold; a damaged digit reads as 9, never out of range.
inline std::int64_t packed_scaled(const unsigned char* bytes, int digits) {
  const std::size_t size = packed_size(digits);
  const bool pad = digits % 2 == 0;
  std::int64_t v = pad ? std::min(bytes[0] & 0x0F, 9) : 0;
  for (std::size_t i = pad ? 1 : 0; i + 1 < size; ++i)
    v = v * 100 + values_detail::kPairValue[bytes[i]];
  v = v * 10 + std::min(bytes[size - 1] >> 4, 9);
  return (bytes[size - 1] & 0x0F) == 0x0D ? -v : v;
}

// Stores v. REQUIRES: |v| <= 10^digits - 1.
inline void set_packed_scaled(unsigned char* bytes, int digits, std::int64_t v) {
  const std::size_t size = packed_size(digits);
  const bool negative = v < 0;
  std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  bytes[size - 1] = static_cast<unsigned char>(m % 10 << 4 | (negative && m != 0 ? 0x0D : 0x0C));
  m /= 10;
  // In 32 bits where they hold it, as every field of up to nine digits does:
  // their divisions cost less.
  if (m <= UINT32_MAX)
    values_detail::put_digit_pairs(bytes, size - 1, static_cast<std::uint32_t>(m));
  else
    values_detail::put_digit_pairs(bytes, size - 1, m);
}

template <int N, int D>
struct Decimal {
  static_assert(N >= 1 && N <= 18 && D >= 0 && D <= N);
  static constexpr int digits = N;
  static constexpr int decimals = D;
  static constexpr std::size_t size = packed_size(N);
  static constexpr std::int64_t limit = pow10(N) - 1;  // largest scaled value
  unsigned char bytes[size];

  Decimal() { set_scaled(0); }
  Decimal(double v) { *this = v; }  // NOLINT: a number
  Decimal& operator=(double v) {
    set_scaled(round_scaled(v, D, limit));
    return *this;
  }
  template <std::integral I>
  Decimal& operator=(I v) {
    return *this = static_cast<double>(v);
  }
  template <int N2, int D2>
  Decimal& operator=(const Decimal<N2, D2>& other) {
    return *this = static_cast<double>(other);
  }
  operator double() const {  // NOLINT: reads as a number
    return static_cast<double>(scaled()) / static_cast<double>(pow10(D));
  }

  // The value times 10^D, exactly.
  std::int64_t scaled() const { return packed_scaled(bytes, N); }
  // Stores v / 10^D; saturates beyond the N digits.
  void set_scaled(std::int64_t v) { set_packed_scaled(bytes, N, std::clamp(v, -limit, limit)); }
  void clear(int mode = kBlank) {
    set_scaled(mode == kLowest ? -limit : mode == kHighest ? limit : 0);
  }
};

// ---- what a number field holds ------------------------------------------------
//
// The one rule for whether a value fits a number field, for every way a value
// comes in (a form's entry field, cadenzo import): a field holds the values of
// `decimals` decimals up to `largest` (the value times 10^decimals), and, when
// `negatives`, down to -largest. A value is rounded to the field's decimals as
// storing rounds it before it is judged: -0.001 is 0 and fits anywhere,
// 9.995 is 10.00. Storing a value that does not fit saturates (above), so what
// comes in from a user is judged first and refused, never stored clamped.
struct NumberField {
  int decimals = 0;
  std::int64_t largest = 0;
  bool negatives = false;
};

// A DECIMAL(n,d) field of the records: n digits, d of them decimals, and no
// negative numbers, since every number the five files keep is a distance, a
// time, a count, a size or a weight. REQUIRES: 1 <= n <= 18, 0 <= d <= n.
constexpr NumberField decimal_field(int digits, int decimals) {
  return {decimals, pow10(digits) - 1, false};
}

enum class NumberFit : std::uint8_t {
  kFits,
  kTooLarge,  // more integer digits than the field holds
  kNegative,  // below zero, in a field that holds no negative numbers
};

// Whether an exact value, given times 10^f.decimals, fits the field.
NumberFit fit_scaled(std::int64_t scaled, NumberField f);
// Whether v, rounded to f.decimals decimals as storing rounds it, fits the
// field. NaN is 0; an infinity is too large.
NumberFit fit_number(double v, NumberField f);

// clear() for a field or a local variable of a plain integer type.
template <std::integral I>
void clear(I& v, int mode = kBlank) {
  v = mode == kLowest    ? std::numeric_limits<I>::min()
      : mode == kHighest ? std::numeric_limits<I>::max()
                         : I{0};
}
template <class T>
requires requires(T& t) {
  t.clear(0);
}
void clear(T& v, int mode = kBlank) {
  v.clear(mode);
}

}  // namespace cz
