// What the calculators' tests share: the data directory with all five files,
// and the main menu as the way into a calculator.
#pragma once

#include <string>
#include <string_view>

#include "tests/records/records_kit.h"
#include "tests/testkit/screen_kit.h"

namespace cz::testkit {

// DataFiles, with GEAR and CALORIE created beside PERSON and BIKE and
// their buffers cleared; closed again at the end.
class CalculatorFiles {
 public:
  CalculatorFiles();
  ~CalculatorFiles();
  std::string path(const std::string& name) const { return files_.path(name); }

 private:
  DataFiles files_;
};

// Menu entries, as the number of Down presses from "Personal Information".
enum MenuEntry { kGearing = 3, kHeart = 4, kCalories = 5 };

// Types the keys that choose `entry` in the main menu as it opens.
void choose(ScreenHarness& h, MenuEntry entry);

// Runs the main menu (its own window under the calculator's) until the keys
// run out.
Ending run_menu(ScreenHarness& h);

// True when some row of the shown screen holds `text` (UTF-8).
bool on_screen(const ScreenHarness& h, std::string_view text);

}  // namespace cz::testkit
