// Small things done to ASCII text in many places: blanks cut from its ends,
// letters made small.
#pragma once

#include <string>
#include <string_view>

namespace cz {

// `s` without the characters of `blanks` at either end.
inline std::string_view trimmed(std::string_view s, std::string_view blanks = " ") {
  const std::size_t first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// The ASCII letter as a small one; every other byte as it is.
constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
inline std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

}  // namespace cz
