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

// The value of a packed decimal byte's two digits, a damaged digit (a nibble
// above 9) read as 9.
inline constexpr auto kPackedPairValue = [] {
  std::array<unsigned char, 256> value{};
  for (int b = 0; b < 256; ++b)
    value[static_cast<std::size_t>(b)] =
        static_cast<unsigned char>(std::min(b >> 4, 9) * 10 + std::min(b & 0x0F, 9));
  return value;
}();

template <int N, int D>
struct Decimal {
  static_assert(N >= 1 && N <= 18 && D >= 0 && D <= N);
  static constexpr int digits = N;
  static constexpr int decimals = D;
  static constexpr std::size_t size = (N + 2) / 2;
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
  std::int64_t scaled() const {
    // A byte of two digits at a time (every number shown or printed is read
    // here); a pad nibble first for even N, the units beside the sign last.
    std::int64_t v = first_nibble() == 1 ? nibble(1) : 0;
    for (auto i = static_cast<std::size_t>(first_nibble()); i + 1 < size; ++i)
      v = v * 100 + kPackedPairValue[bytes[i]];
    v = v * 10 + nibble(2 * static_cast<int>(size) - 2);
    return (bytes[size - 1] & 0x0F) == 0x0D ? -v : v;
  }
  // Stores v / 10^D; saturates beyond the N digits.
  void set_scaled(std::int64_t v) {
    bool negative = v < 0;
    std::uint64_t m = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    if (m > static_cast<std::uint64_t>(limit)) m = static_cast<std::uint64_t>(limit);
    std::memset(bytes, 0, size);
    bytes[size - 1] = negative && m != 0 ? 0x0D : 0x0C;
    for (int i = N + first_nibble() - 1; i >= first_nibble(); --i) {
      set_nibble(i, static_cast<int>(m % 10));
      m /= 10;
    }
  }
  void clear(int mode = kBlank) {
    set_scaled(mode == kLowest ? -limit : mode == kHighest ? limit : 0);
  }

 private:
  // Nibble 0 is the high nibble of byte 0; the sign is the last nibble.
  static constexpr int first_nibble() { return static_cast<int>(2 * size) - 1 - N; }
  int nibble(int i) const {
    int b = bytes[i / 2];
    int d = i % 2 == 0 ? b >> 4 : b & 0x0F;
    return d > 9 ? 9 : d;  // a damaged digit reads as 9, never out of range
  }
  void set_nibble(int i, int d) {
    unsigned char& b = bytes[i / 2];
    b = static_cast<unsigned char>(i % 2 == 0 ? (b & 0x0F) | d << 4 : (b & 0xF0) | d);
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
