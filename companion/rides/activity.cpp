#include "companion/rides/activity.h"

#include <algorithm>

#include "runtime/text.h"

namespace cz::companion {

const char* activity_word(ActivityKind kind) {
  switch (kind) {
    case ActivityKind::kTrack:
      return "track";
    case ActivityKind::kActivity:
      return "activity";
    case ActivityKind::kSession:
      return "session";
  }
  return "activity";
}

std::string_view trim_blanks(std::string_view s) {
  return trimmed(s, " \t\r\n");
}

std::string quoted(std::string_view text) {
  text = trim_blanks(text);
  std::string shown = "\"";
  std::size_t n = std::min<std::size_t>(text.size(), 40);
  while (n < text.size() && n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  for (char c : text.substr(0, n)) {
    const auto u = static_cast<unsigned char>(c);
    shown += u < 0x20 || u == 0x7F ? ' ' : c;
  }
  if (n < text.size()) shown += "...";
  return shown + "\"";
}

std::string activity_label(const Activity& a) {
  std::string label = activity_word(a.kind);
  label += ' ';
  label += std::to_string(a.position);
  // Appended piece by piece: GCC 12 takes `" " + quoted(...)` at -O3 for
  // copies that overlap.
  if (!trim_blanks(a.name).empty()) {
    label += ' ';
    label += quoted(a.name);
  }
  return label;
}

Sport sport_of_word(std::string_view word) {
  std::string folded;
  for (char c : word) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    folded += ascii_lower(c);
  }
  if (std::all_of(folded.begin(), folded.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return Sport::kUnknown;
  if (folded.find("motor") != std::string::npos) return Sport::kOther;
  constexpr std::string_view kCycling[] = {"bik", "cycl", "ride", "velomobile"};
  for (std::string_view part : kCycling) {
    if (folded.find(part) != std::string::npos) return Sport::kCycling;
  }
  return Sport::kOther;
}

}  // namespace cz::companion
