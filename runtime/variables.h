// Variables named by reference, for the static tables that read and store
// them without knowing their types: screen descriptions
// (runtime/screen/description.h) and report descriptions
// (runtime/report/report.h).
//
// A VarRef names a global (var(PER.NAME), var(GL.REQUEST)) with the
// operations of its type, or a local by its slot (local(0)), which whoever
// holds the table binds to a variable of its own: open_screen binds a
// screen's locals in the order it is given them.
//
//   type           numeric   get / set                    text / set_text
//   Str<n>         no        -                            its n bytes; assigned blank-padded
//   Decimal<n,d>   yes       as double; stored rounded    -
//   Long           yes       as double; stored truncated  -
//   double         yes       as is                        -
//   integers       yes       stored truncated, within     -
//                            the type's range
//
// The exact ones (all but double) also give their value as a whole number of
// 10^-d (VarOps::scaled), which a report shows without the double.
//
// A numeric variable also says what it holds (VarOps::holds, the NumberField
// of runtime/values.h that fit_number judges a value by): a Decimal<n,d> its
// n digits with d decimals and no negative number (decimal_field), a Long its
// 32 bits, an integer its type's range, a double 18 digits; the last three
// with their negatives. Storing through set() saturates whatever it is given;
// whoever takes a value from a user asks fit_number first.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>

#include "runtime/values.h"

namespace cz {

struct VarOps {
  bool numeric;
  std::size_t length;                       // text variables: their length
  std::size_t size;                         // bytes the variable occupies
  double (*get)(const void* p);             // numeric
  void (*set)(void* p, double v);           // numeric; rounds or truncates as the type does
  std::string_view (*text)(const void* p);  // text
  void (*set_text)(void* p, std::string_view text);  // text
  NumberField holds{};                               // numeric: the values it keeps as they are
  // An exact numeric variable (a Decimal<n,d>, a Long, an integer): its value
  // times 10^holds.decimals, for showing it without a double; null for a
  // double.
  std::int64_t (*scaled)(const void* p) = nullptr;
};

template <class T>
struct VarOpsFor;

template <std::size_t N>
struct VarOpsFor<Str<N>> {
  static constexpr VarOps ops{false,
                              N,
                              sizeof(Str<N>),
                              nullptr,
                              nullptr,
                              [](const void* p) { return static_cast<const Str<N>*>(p)->view(); },
                              [](void* p, std::string_view t) { *static_cast<Str<N>*>(p) = t; }};
};

template <class T, NumberField Holds, std::int64_t (*Scaled)(const void*) = nullptr>
struct NumericOps {
  static constexpr VarOps ops{
      true,
      0,
      sizeof(T),
      [](const void* p) { return static_cast<double>(*static_cast<const T*>(p)); },
      [](void* p, double v) { *static_cast<T*>(p) = v; },
      nullptr,
      nullptr,
      Holds,
      Scaled};
};

// VarOps::scaled of the exact types; an integer beyond int64_t has none and
// is shown through the double.
template <int N, int D>
std::int64_t decimal_scaled_of(const void* p) {
  return static_cast<const Decimal<N, D>*>(p)->scaled();
}
inline std::int64_t long_scaled_of(const void* p) {
  return static_cast<const Long*>(p)->value();
}
template <class I>
constexpr std::int64_t (*integer_scaled())(const void*) {
  if constexpr (std::is_signed_v<I> || sizeof(I) < sizeof(std::int64_t))
    return [](const void* p) { return static_cast<std::int64_t>(*static_cast<const I*>(p)); };
  else
    return nullptr;
}

template <int N, int D>
struct VarOpsFor<Decimal<N, D>>
    : NumericOps<Decimal<N, D>, decimal_field(N, D), &decimal_scaled_of<N, D>> {};
template <>
struct VarOpsFor<Long> : NumericOps<Long, NumberField{0, INT32_MAX, true}, &long_scaled_of> {};
template <>
struct VarOpsFor<double> : NumericOps<double, NumberField{0, pow10(18) - 1, true}> {};

template <class I>
requires std::is_integral_v<I>
struct VarOpsFor<I> {
  static constexpr VarOps ops{
      true,
      0,
      sizeof(I),
      [](const void* p) { return static_cast<double>(*static_cast<const I*>(p)); },
      [](void* p, double v) {
        // Storing into an integer truncates toward zero, within the type's range.
        double lo = static_cast<double>(std::numeric_limits<I>::min());
        double hi = static_cast<double>(std::numeric_limits<I>::max());
        *static_cast<I*>(p) = static_cast<I>(v != v ? 0 : v < lo ? lo : v > hi ? hi : v);
      },
      nullptr,
      nullptr,
      NumberField{0,
                  static_cast<std::int64_t>(std::min<std::uint64_t>(
                      std::numeric_limits<I>::max(), std::numeric_limits<std::int64_t>::max())),
                  std::is_signed_v<I>},
      integer_scaled<I>()};
};

struct VarRef {
  const VarOps* ops = nullptr;  // nullptr: none, or a local when slot >= 0
  void* ptr = nullptr;
  int slot = -1;  // a local, bound by whoever holds the table
  bool bound() const { return ops != nullptr; }
};

template <class T>
constexpr VarRef var(T& v) {
  return {&VarOpsFor<T>::ops, &v, -1};
}
constexpr VarRef local(int slot) {
  return {nullptr, nullptr, slot};
}

}  // namespace cz
