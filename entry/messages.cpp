#include "entry/messages.h"

#include <cstdio>

#include "runtime/cp437.h"

namespace cz {
namespace {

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
    const std::size_t at = i;
    const std::optional<char32_t> c = next_code_point(text, i);
    if (!c)
      append_hex_byte(&out, static_cast<unsigned char>(text[at]));
    else if (is_control(*c))
      out += code_point_name(*c);
    else
      out.append(text.substr(at, i - at));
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
