#include "entry/messages.h"

#include <cstdio>

#include "runtime/cp437.h"

namespace cz {
namespace {

// The length of the UTF-8 character `lead` begins; 0 for a byte that begins none.
std::size_t utf8_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool is_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

void append_hex_byte(std::string* out, unsigned char b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  *out += "\\x";
  *out += kDigits[b >> 4];
  *out += kDigits[b & 0xF];
}

std::string named(std::string_view command) {
  return command.empty() ? "cadenzo" : "cadenzo " + std::string(command);
}

}  // namespace

std::string shown(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t n = utf8_length(lead);
    if (n == 0 || i + n > text.size() || !valid_utf8(text.substr(i, n))) {
      append_hex_byte(&out, lead);
      ++i;
      continue;
    }
    // Only U+0000 .. U+009F are controls: all of them one or two bytes.
    const char32_t c = n == 1 ? lead : n == 2 ? ((lead & 0x1F) << 6) | (text[i + 1] & 0x3F) : 0xA0;
    if (is_control(c))
      out += code_point_name(c);
    else
      out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

int fail_with(int exit_code, std::string_view why) {
  std::fprintf(stderr, "cadenzo: %s\n", shown(why).c_str());
  return exit_code;
}

void say(std::string_view command, std::string_view what) {
  std::fprintf(stderr, "%s: %s\n", named(command).c_str(), shown(what).c_str());
}

std::string usage_report(std::string_view command, std::string_view why) {
  return named(command) + ": " + shown(why) + "\nTry '" + named(command) + " --help'.\n";
}

}  // namespace cz
