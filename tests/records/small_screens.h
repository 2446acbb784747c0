// What the tests of the browses and forms share on the screen: a form of two
// fields over PERSON, typing scripts of keys and texts, and where the help
// window opened.
#pragma once

#include <ostream>
#include <variant>
#include <vector>

#include "records/form.h"
#include "tests/testkit/screen_kit.h"

namespace cz::testkit {

// The form: 6 x 40 at row 14, column 30; the message line on row 14 from
// column 31, the name (S10) on row 16 and the mileage (N9.2) on row 17, both
// from column 31.
enum SmallFormField { kSmallFirst = kFormFirst, kSmallName, kSmallMile, kSmallCompletion };
inline constexpr int kSmallMessageRow = 14, kSmallNameRow = 16, kSmallMileRow = 17;
extern const FormVariant kSmallForm;

// update_form(kSmallForm), the form the tests' own browse calls.
void SMALLFORM();

// The top-left corner of the help window on the shown screen; {0, 0} when
// the help is not there.
struct Corner {
  int row, col;
  friend bool operator==(const Corner&, const Corner&) = default;
};
std::ostream& operator<<(std::ostream& o, const Corner& c);
Corner help_corner(const ScreenHarness& h);

// A key, or a text typed character by character.
using Stroke = std::variant<int, const char*>;
void type(ScreenHarness& h, const std::vector<Stroke>& strokes);

}  // namespace cz::testkit
