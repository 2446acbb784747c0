// How fast the main menu handles keys, in-process: 100,000 menu keys through
// the real field loop and menu, against a memory display. The yardstick is a
// fast typist, ten keys a second; the target is at least 50 times faster.
#include <chrono>
#include <cstdio>

#include "frame/menu.h"
#include "runtime/console.h"
#include "runtime/keys/keys.h"

namespace {

class NullDisplay : public cz::Display {
 public:
  void present(const cz::CellGrid& cells, const cz::Cursor&) override { last = cells.at(1, 1).ch; }
  void beep() override {}
  unsigned char last = 0;
};

// Cycles through keys that move the highlight every way the menu allows,
// then ends the menu with Esc.
class MenuKeys : public cz::Keyboard {
 public:
  explicit MenuKeys(long count) : left_(count) {}
  int read_key() override {
    static const int kCycle[] = {
        cz::key::Down, cz::key::Right, 'p',          cz::key::Up,       cz::key::Tab,
        'c',           cz::key::Left,  cz::key::End, cz::key::ShiftTab, 'r'};
    if (left_-- <= 0) return cz::key::Esc;
    return kCycle[next_++ % 10];
  }
  std::optional<int> poll_key() override { return std::nullopt; }

 private:
  long left_;
  unsigned next_ = 0;
};

}  // namespace

int main() {
  constexpr long kKeys = 100000;
  constexpr double kTypistSecondsPerKey = 0.1;
  constexpr double kTarget = 50;
  NullDisplay display;
  MenuKeys keys(kKeys);
  cz::install_devices(&display, &keys);
  auto start = std::chrono::steady_clock::now();
  cz::MAIN();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double per_key = seconds / kKeys;
  double ratio = kTypistSecondsPerKey / per_key;
  std::printf("menu keys: %ld keys in %.3f s, %.2f us a key\n", kKeys, seconds, per_key * 1e6);
  std::printf("menu keys: a typist's 100 ms a key / time a key = %.0f (target >= %.0f): %s\n",
              ratio, kTarget, ratio >= kTarget ? "met" : "NOT MET");
  return ratio >= kTarget ? 0 : 1;
}
