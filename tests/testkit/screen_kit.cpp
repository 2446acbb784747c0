#include "tests/testkit/screen_kit.h"

#include "runtime/cp437.h"
#include "runtime/program.h"
#include "runtime/screen/screen.h"

namespace cz::testkit {

void ScriptedKeyboard::type_text(std::string_view cp437) {
  for (char c : cp437) type(static_cast<unsigned char>(c));
}

std::optional<int> ScriptedKeyboard::next() {
  while (!keys_.empty()) {
    Step step = std::move(keys_.front());
    keys_.pop_front();
    if (!step.action) return step.key;
    step.action();
  }
  return std::nullopt;
}

int ScriptedKeyboard::read_key() {
  if (auto k = next()) return *k;
  throw KeysRanOut{};
}

std::optional<int> ScriptedKeyboard::poll_key() {
  return next();
}

ScreenHarness::ScreenHarness() {
  reset_screen_state();
  install_devices(&display, &keys);
}

ScreenHarness::~ScreenHarness() {
  install_devices(nullptr, nullptr);
  reset_screen_state();
}

Ending ScreenHarness::run(const std::function<void()>& procedure) {
  try {
    procedure();
    return {Ending::kReturned, 0, ""};
  } catch (const KeysRanOut&) {
    return {Ending::kKeysRanOut, 0, ""};
  } catch (const ProgramEnd& end) {
    return {Ending::kProgramEnded, end.code, end.report};
  }
}

std::string ScreenHarness::text(int r, int c, int n) const {
  std::string out;
  for (int i = 0; i < n && c + i <= kCols; ++i) {
    unsigned char b = display.shown.at(r, c + i).ch;
    append_utf8(out, b == 0 ? U' ' : cp437_to_unicode(b));
  }
  return out;
}

std::string ScreenHarness::row(int r) const {
  return text(r, 1, kCols);
}

}  // namespace cz::testkit
