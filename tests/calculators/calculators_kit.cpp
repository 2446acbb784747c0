#include "tests/calculators/calculators_kit.h"

#include "frame/menu.h"
#include "runtime/keys/keys.h"

namespace cz::testkit {

CalculatorFiles::CalculatorFiles() {
  for (File* f : {&GEAR, &CALORIE}) create(*f);
  clear(GEAR);
  clear(CALORIE);
}

CalculatorFiles::~CalculatorFiles() {
  for (File* f : {&GEAR, &CALORIE}) close(*f);
  clear(GEAR);
  clear(CALORIE);
}

void choose(ScreenHarness& h, MenuEntry entry) {
  for (int i = 0; i < entry; ++i) h.keys.type(key::Down);
  h.keys.type(key::Enter);
}

Ending run_menu(ScreenHarness& h) {
  return h.run([] { MAIN(); });
}

bool on_screen(const ScreenHarness& h, std::string_view text) {
  for (int r = 1; r <= kRows; ++r)
    if (h.row(r).find(text) != std::string::npos) return true;
  return false;
}

}  // namespace cz::testkit
