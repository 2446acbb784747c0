#include "tests/records/small_screens.h"

namespace cz::testkit {
namespace {

enum Tag { kMessage = 1 };

constexpr Item kFormItems[] = {
    string(1, 2, 30).named(kMessage),
    catcher(1, 35).field(kSmallFirst),
    entry(3, 2, Picture::S(10), var(PER.NAME), kLeftJustify).field(kSmallName),
    entry(4, 2, Picture::N(9, 2), var(PER.PREVMILE), kInsertMode).field(kSmallMile),
    catcher(5, 2).field(kSmallCompletion),
    pause(5, 2, "").field(kSmallCompletion + 1),
};
static_assert(is_form_screen(kFormItems, kSmallCompletion));
const ScreenDesc kFormScreen{6, 40, 14, 30, 0x1E, kFormItems};

}  // namespace

const FormVariant kSmallForm{kFormScreen, PERSON, "PERSON", kMessage, kSmallCompletion};

void SMALLFORM() {
  update_form(kSmallForm);
}

std::ostream& operator<<(std::ostream& o, const Corner& c) {
  return o << c.row << "," << c.col;
}

Corner help_corner(const ScreenHarness& h) {
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c)
      if (h.attr(r, c) == 0x5E && h.ch(r, c) == 0xC9) return {r, c};  // yellow on magenta, ╔
  return {0, 0};
}

void type(ScreenHarness& h, const std::vector<Stroke>& strokes) {
  for (const Stroke& s : strokes) {
    if (const int* code = std::get_if<int>(&s)) {
      h.keys.type(*code);
    } else {
      h.keys.type_text(std::get<const char*>(s));
    }
  }
}

}  // namespace cz::testkit
