// Fuzz target for decode_key: the input is read as the terminal's reading
// loop reads it, and every answer is checked against the contract in
// runtime/keys/keys.h. A broken rule aborts, which libFuzzer (or the replay
// driver, fuzz_replay.cpp) reports with the input.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runtime/keys/keys.h"

namespace cz {
namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool is_key_code(int code) {
  if (key::is_character(code)) return true;
  if (code >= key::Esc && code <= key::Del) return true;
  switch (code) {
    case key::ShiftEsc:
    case key::ShiftTab:
    case key::CtrlEsc:
    case key::CtrlEnter:
      return true;
    default:
      break;
  }
  return (code >= key::CtrlHome && code <= key::CtrlPgDn) ||
         (code >= key::Ctrl('A') && code <= key::Ctrl('Z')) ||
         (code >= key::Alt('A') && code <= key::Alt('Z')) || (code >= key::F1 && code <= key::F10);
}

bool same(const Decoded& a, const Decoded& b) {
  return a.kind == b.kind && a.key == b.key && a.used == b.used;
}

void check_answer(const Decoded& d, std::size_t size, bool timed_out, Source source) {
  if (d.kind == Decoded::kNeedMore) {
    check(!timed_out && d.used == 0 && d.key == 0);
    check(size < kMaxStringBytes);
    return;
  }
  check(d.used >= 1 && d.used <= size && d.used <= kMaxStringBytes);
  check(d.kind == Decoded::kKey ? is_key_code(d.key) : d.key == 0);
  // A pasted line break is Enter: nothing in a paste's text completes a form
  // or abandons a screen, the two keys whose second bindings are control bytes.
  if (source == Source::kPasted && d.kind == Decoded::kKey && d.used == 1) {
    check(d.key != key::CtrlEnter && d.key != key::CtrlEsc);
  }
}

// More bytes never change an answer: the shortest prefix that gets one gets
// the answer the whole input gets. Prefixes past the bounds cannot wait.
void check_prefixes(std::string_view input, const Decoded& whole, Source source) {
  const std::size_t last = input.size() < kMaxStringBytes ? input.size() : kMaxStringBytes;
  for (std::size_t n = 1; n <= last; ++n) {
    const Decoded d = decode_key(input.substr(0, n), false, source);
    if (d.kind == Decoded::kNeedMore) continue;
    check(same(d, whole));
    return;
  }
  check(whole.kind == Decoded::kNeedMore);
}

// One step of the reading loop from the front of `input`, with every check;
// the answer it goes on with.
Decoded step(std::string_view input, Source source, bool first) {
  Decoded d = decode_key(input, false, source);
  check_answer(d, input.size(), false, source);
  // Any buffer is some input's start, in a paste or out of one: checking
  // the whole input suffices.
  if (first) check_prefixes(input, d, source);
  const Decoded late = decode_key(input, true, source);
  check_answer(late, input.size(), true, source);
  // The timeout only settles what would wait.
  if (d.kind != Decoded::kNeedMore) check(same(d, late));
  return d.kind == Decoded::kNeedMore ? late : d;
}

}  // namespace
}  // namespace cz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using cz::Decoded;
  using cz::Source;
  const std::string_view whole(reinterpret_cast<const char*>(data), size);
  // Read as the loop reads it from the keyboard, and as the text of a paste
  // (between brackets whose opening came in an earlier read).
  for (const Source start : {Source::kTyped, Source::kPasted}) {
    std::string_view input = whole;
    Source source = start;
    std::size_t steps = 0;
    while (!input.empty()) {
      // Every answer uses a byte at least: the loop ends within `size` steps.
      cz::check(++steps <= size);
      const Decoded d = cz::step(input, source, steps == 1);
      if (d.kind == Decoded::kPasteStart) source = Source::kPasted;
      if (d.kind == Decoded::kPasteEnd) source = Source::kTyped;
      input.remove_prefix(d.used);
    }
  }
  return 0;
}
