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

}  // namespace cz::testkit
